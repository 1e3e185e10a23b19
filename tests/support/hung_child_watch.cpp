// A child process of a test that hangs ends with a message instead of holding the whole run.
// EXPECT_EXIT and EXPECT_DEATH wait for their child with no time limit, and so does a test's
// own waitpid: a child stuck for good (a thread that never comes back, a leave watch that was
// never started in it) would hold the test program for ever when it runs whole, by hand, under
// gdb or with --gtest_repeat (CTest's time limit per case only covers CTest's own runs).
//
// Every child forked while a test program runs, and the child gtest starts afresh for a death
// test in its "threadsafe" style, gets a timer of kLimitSeconds, half of CTest's limit of a
// case (a test of the watch itself sets a shorter one, hung_child_watch.h): the report comes
// while CTest still listens, not after its bare "Timeout".  Should the child still be there when it fires,
// the child writes to standard error which test it belongs to and where its first thread
// stands (a backtrace), and ends with kHungStatus: a death test then fails
// with that text as the child's output, and a test that waits for its own child sees a status
// it does not expect.  The limit bounds a hang, not the speed: a test's child takes a few
// seconds at most, tens under the sanitizers on a busy machine.  A child that starts another
// program loses the timer there (a POSIX timer does not outlive exec).
//
// The message never waits: a child's standard error may be a pipe or a terminal that nobody
// reads and that is full (a test of the standard streams makes one), and a message written
// there the usual way would hold the child for good, the watch with it.  So it is written on
// a description of its own that never waits (or on the file itself, which never waits for a
// reader), and what cannot go at once is given up; a socket is told nothing.
//
// Linked into every test program as an object of its own (a library's unreferenced object
// would be left out, and with it the set-up below).
#include "support/hung_child_watch.h"

#include <execinfo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// CTest's limit of a case (QUILLFEN_UNIT_TEST_TIMEOUT, passed by the build).
#ifndef QUILLFEN_CASE_LIMIT_SECONDS
#error "the build passes CTest's limit of a case as QUILLFEN_CASE_LIMIT_SECONDS"
#endif
constexpr int kLimitSeconds = QUILLFEN_CASE_LIMIT_SECONDS / 2;
static_assert(kLimitSeconds >= 10, "a child's limit must leave room for a slow machine");
constexpr int kHungStatus = 124;  // what timeout(1) ends a command that ran out with

// The limit the next child gets: kLimitSeconds, unless a test of the watch set another; and
// the limit this process was given, when it is such a child.
int limitSeconds = kLimitSeconds;
int armedSeconds = 0;

// What a child that hangs says first, naming the test that runs, up to its limit: written
// before any child is made (the child is a copy of its parent, taken in the middle of that
// test), so that the signal handler only writes it.
char hungLine[800] = "";

void KeepHungLine(const char* test) {
    std::snprintf(hungLine, sizeof hungLine, "\n*** A child process of %s was still running after ", test);
}

int WatchSignal() { return SIGRTMIN + 4; }

// Standard error as the handler may write it without waiting: itself when it is a file (which
// never waits for a reader), else a description of its own opened anew with O_NONBLOCK (open
// is safe in a signal handler); -1 when there is none (a socket), and nothing is said.
int NeverWaitingStandardError() {
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0) return -1;
    if (S_ISREG(st.st_mode)) return STDERR_FILENO;
    return ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void Say(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // full: the rest is given up
        text += n;
        left -= size_t(n);
    }
}

// The limit in decimal, as a signal handler may write it (no stdio).
void SayNumber(int fd, int n) {
    char digits[12];
    int at = sizeof digits;
    digits[--at] = '\0';
    do digits[--at] = char('0' + n % 10); while ((n /= 10) > 0 && at > 0);
    Say(fd, digits + at);
}

extern "C" void EndHungChild(int) {
    const int fd = NeverWaitingStandardError();
    if (fd >= 0) {
        Say(fd, hungLine);
        SayNumber(fd, armedSeconds);
        Say(fd, " s: ended as hung (status ");
        SayNumber(fd, kHungStatus);
        Say(fd, "). Its first thread stood at:\n");
        void* frames[48];
        ::backtrace_symbols_fd(frames, ::backtrace(frames, 48), fd);
        Say(fd, "*** (c++filt reads the names; addr2line -f -C -e <test program> <+offset> places a frame)\n");
    }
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
    armedSeconds = limitSeconds;
    when.it_value.tv_sec = limitSeconds;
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

void testsupport::SetHungChildLimit(int seconds) { limitSeconds = seconds; }
