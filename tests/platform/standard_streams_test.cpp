// The standard descriptors and streams as a launcher, a terminal or a service manager may hand
// them over: closed, or a pipe, a terminal or a socket that nobody reads.  Each case runs in a
// child of its own, as it changes the process's descriptors and streams for good.  A write
// that waits holds its child, which the hung-child watch then ends (status 124): the case
// fails, whatever the machine's speed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"
#include "stalled_readers.h"

namespace fs = std::filesystem;
using namespace stalled;

namespace {

// No descriptor can be opened from now on: every number below the limit is taken.
void NoMoreDescriptors() {
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    const rlimit none{rlim_t(lowestFree), rlim_t(lowestFree)};
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) std::_Exit(26);
}

bool IsDevNull(int fd) {
    char path[64], target[64] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::readlink(path, target, sizeof target - 1) > 0 && std::string(target) == "/dev/null";
}

// What a child found wrong, for its test to print: the child's own standard streams are what
// is tried, so it writes to a file, opened first (before a case takes every descriptor).
fs::path Report() {
    static const fs::path path =
        fs::temp_directory_path() / ("quillfen-streams-" + std::to_string(::getpid()) + ".txt");
    return path;
}

int reportFd = -1;

void StartReport() { reportFd = ::open(Report().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

[[noreturn]] void Fail(const std::string& why) {
    const std::string line = why + "\n";
    if (::write(reportFd, line.data(), line.size()) < 0) {}  // the status tells all the same
    std::_Exit(1);
}

std::string ReportText() {
    std::ifstream in(Report());
    std::string text(std::istreambuf_iterator<char>(in), {});
    fs::remove(Report());
    return text;
}

std::string Shown(const std::string& bytes) {
    return bytes.size() <= 80 ? "'" + bytes + "'" : std::to_string(bytes.size()) + " bytes";
}

TEST(StandardStreamsDeathTest, ClosedStandardDescriptorsAreOpenedOnDevNullBeforeAnythingElse) {
    for (const auto& closed : {std::string("01"), std::string("12"), std::string("012"), std::string("2")}) {
        SCOPED_TRACE("closed: " + closed);
        auto child = [&] {
            for (char c : closed) ::close(c - '0');
            plat::SecureStandardStreams();
            for (char c : closed)
                if (!IsDevNull(c - '0')) std::_Exit(10 + (c - '0'));
            // So the next descriptor the program opens takes no standard number.
            int p[2];
            if (::pipe(p) != 0 || p[0] < 3 || p[1] < 3) std::_Exit(13);
            // Printing there goes nowhere and harms nothing.
            std::printf("audio driver\n");
            std::fflush(stdout);
            std::fprintf(stderr, "Warning: a damaged settings file\n");
            std::_Exit(0);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }
}

// No write waits, whatever standard output or error is and however long the message: what
// cannot go at once is given up, and what goes is the message's start, in order.  Once the
// reader catches up, the next line arrives whole.  A pipe with a page of room takes a page
// (a write held to PIPE_BUF there, when the pipe cannot be given a description of its own,
// and none that waits for the rest); a filled terminal takes what room it reports and no
// more; a full journal socket takes nothing.  A terminal that cannot be given a description
// of its own (one of another user's, here no descriptor left) is given nothing: how much it
// takes without waiting is not known.
TEST(StandardStreamsDeathTest, NoWriteWaitsWhateverTheDescriptorAndTheNextLineGoesWholeOnceTheReaderCatchesUp) {
    enum Kind { kFullPipe, kPipeWithAPage, kFilledTerminal, kFullSocket };
    struct Case {
        const char* what;
        Kind kind;
        bool reopenable;   // a description of its own can be had
        bool someGoes;     // the start of the long message goes
        const char* next;  // how the next line arrives once the reader caught up
    };
    const Case cases[] = {
        {"a full pipe", kFullPipe, true, false, "kept line\n"},
        {"a pipe with a page of room", kPipeWithAPage, true, true, "kept line\n"},
        {"a pipe with a page of room, no descriptor left", kPipeWithAPage, false, true, "kept line\n"},
        {"a filled terminal", kFilledTerminal, true, true, "kept line\r\n"},
        {"a filled terminal, no descriptor left", kFilledTerminal, false, false, ""},
        {"a full socket", kFullSocket, true, false, "kept line\n"},
    };
    std::string message;
    while (message.size() < 100000) message += "0123456789";
    for (const Case& c : cases) {
        for (int fd : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + " on descriptor " + std::to_string(fd));
            auto child = [&] {
                StartReport();
                int reader = -1;
                switch (c.kind) {
                case kFullPipe: reader = PipeOn(fd, Pipe::kFull); break;
                case kPipeWithAPage: reader = PipeOn(fd, Pipe::kAPageOfRoom); break;
                case kFilledTerminal: reader = TerminalOn(fd, true); break;
                case kFullSocket: reader = FullSocketOn(fd); break;
                }
                if (!c.reopenable) NoMoreDescriptors();
                plat::SecureStandardStreams();
                FILE* stream = fd == 1 ? stdout : stderr;
                std::fputs(message.c_str(), stream);
                std::fflush(stream);
                const std::string went = Drain(reader);
                const size_t start = went.find_first_not_of('x');
                const std::string ofMessage = start == std::string::npos ? "" : went.substr(start);
                if (message.compare(0, ofMessage.size(), ofMessage) != 0)
                    Fail("what went of the long message is not its start: " + Shown(ofMessage));
                if (c.someGoes == ofMessage.empty())
                    Fail(std::string(c.someGoes ? "nothing" : "something") + " of the long message went: " +
                         Shown(ofMessage));
                std::fputs("kept line\n", stream);
                std::fflush(stream);
                const std::string next = Drain(reader);
                if (next != c.next) Fail("the next line arrived as " + Shown(next) + ", not " + Shown(c.next));
                std::_Exit(0);
            };
            EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << ReportText();
        }
    }
}

// While the reader keeps up, the streams write the bytes stdio hands them, buffered as stdio
// buffers them by default: standard output by lines on a terminal and in blocks elsewhere,
// standard error not at all.  The description the shell handed over is left as it was (not
// made non-blocking under the shell and the other programs that share it), and a file is
// written on it, at the offset it shares with the shell.
TEST(StandardStreamsDeathTest, TheBytesAndTheirBufferingAreStdiosAndTheShellsDescriptionIsLeftAsItWas) {
    enum Kind { kPipe, kTerminal, kFile };
    struct Case {
        const char* what;
        Kind kind;
        const char* newline;  // how a line's end arrives
    };
    const Case cases[] = {{"a pipe", kPipe, "\n"}, {"a terminal", kTerminal, "\r\n"}, {"a file", kFile, "\n"}};
    const fs::path file = fs::temp_directory_path() / ("quillfen-streams-file-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        for (int fd : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + " on descriptor " + std::to_string(fd));
            auto child = [&] {
                StartReport();
                int reader = -1;
                switch (c.kind) {
                case kPipe: reader = PipeOn(fd, Pipe::kEmpty); break;
                case kTerminal: reader = TerminalOn(fd, false); break;
                case kFile: {
                    const int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                    ::dup2(f, fd);
                    ::close(f);
                    reader = ::open(file.c_str(), O_RDONLY);
                    if (::write(fd, "before\n", 7) != 7) std::_Exit(28);
                    break;
                }
                }
                const int shells = ::dup(fd);
                const std::string before = Drain(reader);
                plat::SecureStandardStreams();
                FILE* stream = fd == 1 ? stdout : stderr;
                const std::string nl = c.newline;
                std::fputs("line one\nhalf", stream);
                const bool byLines = fd == 1 && c.kind == kTerminal, unbuffered = fd == 2;
                const std::string expected = unbuffered ? "line one" + nl + "half" : byLines ? "line one" + nl : "";
                const std::string first = Drain(reader);
                if (first != expected) Fail("unflushed, " + Shown(first) + " arrived, not " + Shown(expected));
                std::fflush(stream);
                const std::string rest = first + Drain(reader);
                if (rest != "line one" + nl + "half") Fail("flushed, " + Shown(rest) + " arrived");
                if (c.kind == kFile) {
                    if (::write(shells, "after\n", 6) != 6) std::_Exit(29);
                    const std::string whole = before + rest + Drain(reader);
                    if (whole != "before\nline one\nhalfafter\n")
                        Fail("the file holds " + Shown(whole) + ": its offset was not the shell's");
                } else if (::fcntl(shells, F_GETFL) & O_NONBLOCK) {
                    Fail("the shell's description was made non-blocking");
                }
                std::_Exit(0);
            };
            EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << ReportText();
        }
    }
    fs::remove(file);
}

// An error that ends the program says so if it can and ends all the same, with standard
// output and error full pipes or a filled terminal that nobody reads.
TEST(StandardStreamsDeathTest, AnErrorEndsTheProgramWithAFullStandardError) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "a filled terminal" : "full pipes");
        auto child = [terminal] {
            if (terminal) {
                TerminalOn(1, true);
                ::dup2(1, 2);
            } else {
                PipeOn(2, Pipe::kFull);
                PipeOn(1, Pipe::kFull);
            }
            std::_Exit(RunApplication([]() -> int { RuntimeError("Could not load gfx\\" + std::string(20000, 'e') + ".png"); }));
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(255), "");
    }
}

}  // namespace
