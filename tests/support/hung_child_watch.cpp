// A child process of a test that hangs ends with a message instead of holding the whole run.
// EXPECT_EXIT and EXPECT_DEATH wait for their child with no time limit, and so does a test's
// own waitpid: a child stuck for good (a thread that never comes back, a leave watch that was
// never started in it) would hold the test program for ever when it runs whole, by hand, under
// gdb or with --gtest_repeat (CTest's time limit per case only covers CTest's own runs).
//
// Every child forked while a test program runs, and the child gtest starts afresh for a death
// test in its "threadsafe" style, gets a timer of kLimitSeconds.  Should the child still be
// there when it fires, the child writes to standard error which test it belongs to and where
// its first thread stands (a backtrace), and ends with kHungStatus: a death test then fails
// with that text as the child's output, and a test that waits for its own child sees a status
// it does not expect.  The limit bounds a hang, not the speed: a test's child takes a few
// seconds at most, tens under the sanitizers on a busy machine.  A child that starts another
// program loses the timer there (a POSIX timer does not outlive exec).
//
// Linked into every test program as an object of its own (a library's unreferenced object
// would be left out, and with it the set-up below).
#include <execinfo.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kLimitSeconds = 120;
constexpr int kHungStatus = 124;  // what timeout(1) ends a command that ran out with

// What a child that hangs says first, naming the test that runs, written before any child
// is made (the child is a copy of its parent, taken in the middle of that test), so that the
// signal handler only writes it.
char hungLine[800] = "";

void KeepHungLine(const char* test) {
    std::snprintf(hungLine, sizeof hungLine,
                  "\n*** A child process of %s was still running after %d s: ended as hung "
                  "(status %d). Its first thread stood at:\n",
                  test, kLimitSeconds, kHungStatus);
}

int WatchSignal() { return SIGRTMIN + 4; }

void Say(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

extern "C" void EndHungChild(int) {
    Say(hungLine);
    void* frames[48];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 48), STDERR_FILENO);
    Say("*** (c++filt reads the names; addr2line -f -C -e <test program> <+offset> places a frame)\n");
    ::_exit(kHungStatus);
}

// Starts the child's timer, aimed at the calling thread: the one that forked, which is where
// the test's own code goes on in the child.
void ArmInThisChild() {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = WatchSignal();
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    timer_t timer;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
    itimerspec when{};
    when.it_value.tv_sec = kLimitSeconds;
    ::timer_settime(timer, 0, &when, nullptr);
}

class KeepsTheRunningTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        KeepHungLine((std::string(test.test_suite_name()) + "." + test.name()).c_str());
        // A death test's child in the "threadsafe" style is this program started again for
        // that one test, not a fork: it is armed here.
        if (::testing::internal::InDeathTestChild()) ArmInThisChild();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { KeepHungLine("(between tests)"); }
};

const bool watching = [] {
    KeepHungLine("(before the first test)");
    struct sigaction act {};
    act.sa_handler = EndHungChild;
    sigemptyset(&act.sa_mask);
    ::sigaction(WatchSignal(), &act, nullptr);
    // The unwinder is loaded now, not first inside the handler.
    void* frame[1];
    ::backtrace(frame, 1);
    ::pthread_atfork(nullptr, nullptr, ArmInThisChild);
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepsTheRunningTest);
    return true;
}();

}  // namespace
