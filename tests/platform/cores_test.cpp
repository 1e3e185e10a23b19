// The decode workers follow the processors the process may run on, not the machine's count.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/internal.h"

namespace {

// In a forked child held to the first `cores` processors of the test's own mask: what the
// platform counts there, as the child's exit status (0 to 100), or -1 when it cannot be set.
int CountedUnderMask(int cores, int (*count)()) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t held;
        CPU_ZERO(&held);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &mine)) {
                CPU_SET(cpu, &held);
                ++taken;
            }
        if (sched_setaffinity(0, sizeof held, &held) != 0) _exit(255);
        _exit(std::min(count(), 100));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

TEST(Cores, DecodeWorkersFollowTheAffinityMask) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    const int available = CPU_COUNT(&mine);
    EXPECT_EQ(plat::UsableCores(), available);
    EXPECT_LE(plat::DecodeWorkerLimit(), available);
    EXPECT_GE(plat::DecodeWorkerLimit(), 1);
    for (int cores : {1, 2}) {
        if (cores > available) continue;
        SCOPED_TRACE(testing::Message() << "held to " << cores << " of " << available << " cores, machine has "
                                        << std::thread::hardware_concurrency());
        EXPECT_EQ(CountedUnderMask(cores, plat::UsableCores), cores);
        const int workers = CountedUnderMask(cores, plat::DecodeWorkerLimit);
        EXPECT_GE(workers, 1);
        EXPECT_LE(workers, cores);
    }
}

}  // namespace
