// The hung-child watch (tests/support/hung_child_watch.cpp) ends a test's child that hangs,
// whatever that child's standard error is: its message never waits, so a full pipe or a
// filled terminal that nobody reads costs the message, never the end.  Each case runs in a
// death test's child, which sets a limit of 1 s for the child it makes to hang; should the
// watch fail to end that one, the death test's own child is ended by its own watch (its
// standard error is the test's capture, a file), and the case fails.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "stalled_readers.h"
#include "support/hung_child_watch.h"

namespace {

using namespace stalled;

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
            int status = 0;
            if (hung < 0 || ::waitpid(hung, &status, 0) != hung) std::_Exit(30);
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
