// The hung-child watch (tests/support/hung_child_watch.cpp) ends a test's child that hangs,
// whatever that child's standard error is: its message never waits, so a full pipe or a
// filled terminal that nobody reads costs the message, never the end.  Each case runs in a
// death test's child, which sets a limit of 1 s for the child it makes to hang and waits for
// it 30 s at most; should the watch not have ended it by then (its message held by a reader
// that does not read), the death test's child says so and fails the case.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stalled_readers.h"
#include "support/hung_child_watch.h"

namespace {

using namespace stalled;

// How long a case waits for its hung child to be ended (its limit is 1 s): far above what
// the watch takes on any machine, far below CTest's limit of the case.
constexpr int kEndedWithinSeconds = 30;

// The hung child's status once it has ended, waiting kEndedWithinSeconds at most; -1 when it
// is still there then (and it is killed).
int StatusWithin(pid_t child) {
    for (int tenths = 0; tenths < kEndedWithinSeconds * 10; ++tenths) {
        int status = 0;
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == child) return status;
        if (got < 0) return -2;
        ::usleep(100 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

TEST(HungChildWatchDeathTest, AChildThatHangsIsEndedWhateverItsStandardErrorIs) {
    enum Kind { kPipeWithRoom, kFullPipe, kFilledTerminal };
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {{"a pipe with room", kPipeWithRoom}, {"a full pipe", kFullPipe}, {"a filled terminal", kFilledTerminal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto child = [&c] {
            testsupport::SetHungChildLimit(1);
            const int saved = ::dup(2);
            const int reader = c.kind == kFilledTerminal ? TerminalOn(2, true)
                                                         : PipeOn(2, c.kind == kFullPipe ? Pipe::kFull : Pipe::kEmpty);
            const pid_t hung = ::fork();
            if (hung == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a case that failed
                for (;;) ::pause();
            }
            ::dup2(saved, 2);  // the pipe's last writer is the hung child
            if (hung < 0) std::_Exit(30);
            const int status = StatusWithin(hung);
            if (status == -1) {
                std::fprintf(stderr,
                             "the watch did not end the hung child within %d s of its 1 s limit, its standard error "
                             "%s: its message waits for a reader that does not read\n",
                             kEndedWithinSeconds, c.what);
                std::_Exit(33);
            }
            if (status < 0) std::_Exit(30);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 124) std::_Exit(31);
            if (c.kind == kPipeWithRoom) {
                const std::string said = Drain(reader);
                if (said.find("A child process of HungChildWatchDeathTest.AChildThatHangsIsEndedWhateverItsStandardErrorIs "
                              "was still running after 1 s: ended as hung (status 124)") == std::string::npos ||
                    said.find("*** (c++filt reads the names") == std::string::npos)
                    std::_Exit(32);
            }
            std::_Exit(0);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
