// The standard descriptors and streams as a launcher, a terminal or a service manager may hand
// them over: closed, or a pipe, a terminal, a socket or a file, read by a reader that keeps up
// or by one that stopped.  Each case runs in a child of its own, as it changes the process's
// descriptors and streams for good.  Every wait of a child is bounded by kWaitSeconds of its
// own (Awaiting): a write that waits for good, or bytes that never come, fail the case with
// what the child waited for, long before CTest's limit and whatever the machine's speed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "platform/internal.h"
#include "platform/platform.h"
#include "stalled_readers.h"

namespace fs = std::filesystem;
using namespace stalled;

namespace {

// The streams made as where standard output and error cannot be opened anew (a terminal of
// another user's, no /proc): with no descriptor left while they are made, every number below
// the limit taken.  The limit is given back after, for the test's own threads and the
// sanitizers' runtime (which asks a pipe whether memory can be read).
void SecureStreams(bool reopenable) {
    rlimit was{};
    if (::getrlimit(RLIMIT_NOFILE, &was) != 0) std::_Exit(26);
    if (!reopenable) {
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        const rlimit none{rlim_t(lowestFree), was.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &none) != 0) std::_Exit(26);
    }
    plat::SecureStandardStreams();
    if (::setrlimit(RLIMIT_NOFILE, &was) != 0) std::_Exit(26);
}

bool IsDevNull(int fd) {
    char path[64], target[64] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::readlink(path, target, sizeof target - 1) > 0 && std::string(target) == "/dev/null";
}

// What a child found wrong, for its test to print: the child's own standard streams are what
// is tried, so it writes to a file, opened first (before a case takes every descriptor).
// Named in the test program itself, before any child is made, so that every child writes
// where its test reads.
const fs::path reportPath =
    fs::temp_directory_path() / ("quillfen-streams-" + std::to_string(::getpid()) + ".txt");
fs::path Report() { return reportPath; }

int reportFd = -1;

void StartReport() { reportFd = ::open(Report().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

[[noreturn]] void Fail(const std::string& why) {
    const std::string line = why + "\n";
    if (::write(reportFd, line.data(), line.size()) < 0) {}  // the status tells all the same
    std::_Exit(1);
}

// How long a child waits for anything (a write to return, bytes to arrive) before it fails:
// far above the streams' own bounds (half a second a message, two seconds a run) and what a
// busy machine adds to them, well below CTest's limit of a case.
constexpr int kWaitSeconds = 20;

char waitingFor[600];

extern "C" void WaitedTooLong(int) {
    if (::write(reportFd, waitingFor, std::strlen(waitingFor)) < 0) {}  // the status tells all the same
    ::_exit(3);
}

// From now on the child waits at most kWaitSeconds for what: past that it fails, saying so.
void Awaiting(const std::string& what) {
    std::snprintf(waitingFor, sizeof waitingFor, "still waiting after %d s for %s\n", kWaitSeconds, what.c_str());
    std::signal(SIGALRM, WaitedTooLong);
    ::alarm(kWaitSeconds);
}

std::string ReportText() {
    std::ifstream in(Report());
    std::string text(std::istreambuf_iterator<char>(in), {});
    fs::remove(Report());
    return text;
}

// A row that waited out its bound stops its table: the rows after it would wait as long, and
// CTest's limit of a case would end them without a word.
bool WaitedOut(const std::string& said) {
    if (said.find("still waiting after") == std::string::npos) return false;
    ADD_FAILURE() << "the rows after this one were not run: each would wait out its bound too";
    return true;
}

// Runs child in a process of its own, which must exit with status: false once it waited out
// its bound, and its table is to stop.
bool ChildExits(const std::function<void()>& child, int status = 0) {
    std::string said;
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(status), "") << (said = ReportText());
    return !WaitedOut(said);
}

std::string Shown(const std::string& bytes) {
    return bytes.size() <= 80 ? "'" + bytes + "'" : std::to_string(bytes.size()) + " bytes";
}

TEST(StandardStreamsDeathTest, ClosedStandardDescriptorsAreOpenedOnDevNullBeforeAnythingElse) {
    for (const auto& closed : {std::string("01"), std::string("12"), std::string("012"), std::string("2")}) {
        SCOPED_TRACE("closed: " + closed);
        auto child = [&] {
            StartReport();
            Awaiting("closed " + closed + ": the streams made and written to");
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
        if (!ChildExits(child)) return;
    }
}

// A long message as the game may print one (a warning naming a path of thousands of bytes),
// in numbered lines, so that a byte out of order shows; and how it arrives where the line
// ends become nl (a terminal's "\r\n").
std::string Lines(size_t size) {
    std::string text;
    for (size_t line = 0; text.size() < size; ++line) {
        char head[16];
        std::snprintf(head, sizeof head, "%07zu ", line);
        text += head + std::string(91, 'y') + "\n";
    }
    return text;
}

std::string Arriving(const std::string& text, const std::string& nl) {
    std::string wire;
    for (char c : text) wire += c == '\n' ? nl : std::string(1, c);
    return wire;
}

// How what arrived differs from what was to.
std::string Difference(const std::string& got, const std::string& want) {
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return std::to_string(got.size()) + " of " + std::to_string(want.size()) + " bytes arrived, the first " +
           std::to_string(at) + " right";
}

enum Kind { kPipe, kTerminal, kSocket, kFile };

// A reader that stopped, as it may leave standard descriptor fd: what reads it.
enum Stopped { kFullPipe, kPipeWithAPage, kFilledTerminal, kFullSocket };
int StoppedOn(int fd, Stopped kind) {
    switch (kind) {
    case kFullPipe: return PipeOn(fd, Pipe::kFull);
    case kPipeWithAPage: return PipeOn(fd, Pipe::kAPageOfRoom);
    case kFilledTerminal: return TerminalOn(fd, true);
    case kFullSocket: break;
    }
    return SocketOn(fd, true);
}

// The reader of a standard descriptor fd of kind (a file: one opened for reading), empty.
int EmptyOn(int fd, Kind kind, const fs::path& file) {
    switch (kind) {
    case kPipe: return PipeOn(fd, Pipe::kEmpty);
    case kTerminal: return TerminalOn(fd, false);
    case kSocket: return SocketOn(fd, false);
    case kFile: break;
    }
    const int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(f, fd);
    ::close(f);
    return ::open(file.c_str(), O_RDONLY);
}

// A reader that keeps up gets every byte, in order, whatever the descriptor and however long
// the message: a short line, and 100 KB (far more than a pipe or a terminal holds at once),
// on standard output and error.  A pipe or a terminal that cannot be opened anew (a terminal
// of another user's, where the game runs with runuser or sudo; no /proc; here no descriptor
// left) is written on the shell's blocking description, each write cut short by a timer.
TEST(StandardStreamsDeathTest, AReaderThatKeepsUpGetsEveryByteInOrderWhateverTheDescriptorAndTheLength) {
    struct Case {
        const char* what;
        Kind kind;
        bool reopenable;  // a description of its own can be had
        const char* newline;
    };
    const Case cases[] = {
        {"a pipe", kPipe, true, "\n"},
        {"a pipe, no descriptor left", kPipe, false, "\n"},
        {"a terminal", kTerminal, true, "\r\n"},
        {"a terminal that cannot be opened anew (no descriptor left)", kTerminal, false, "\r\n"},
        {"a socket", kSocket, true, "\n"},
        {"a file", kFile, true, "\n"},
    };
    const fs::path file = fs::temp_directory_path() / ("quillfen-streams-kept-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        for (const std::string& message : {std::string("Warning: a short line\n"), Lines(100000)}) {
            for (int fd : {1, 2}) {
                const std::string row = std::string(c.what) + ", a message of " + std::to_string(message.size()) +
                                        " bytes on descriptor " + std::to_string(fd);
                SCOPED_TRACE(row);
                auto child = [&] {
                    StartReport();
                    const int reader = EmptyOn(fd, c.kind, file);
                    SecureStreams(c.reopenable);
                    const std::string want = Arriving(message, c.newline);
                    Awaiting(row + " to be written to a reader that keeps up");
                    std::string got;
                    if (c.kind == kFile) {
                        std::fputs(message.c_str(), fd == 1 ? stdout : stderr);
                        std::fflush(fd == 1 ? stdout : stderr);
                        got = Drain(reader);
                    } else {
                        Reading reading(reader);
                        std::fputs(message.c_str(), fd == 1 ? stdout : stderr);
                        std::fflush(fd == 1 ? stdout : stderr);
                        got = reading.Await(want.size(), 3);
                    }
                    if (got != want) Fail(row + ": " + Difference(got, want));
                    std::_Exit(0);
                };
                if (!ChildExits(child)) return;
            }
        }
    }
    fs::remove(file);
}

// A reader that stopped holds a message no longer than the streams' bound for one, whatever
// the descriptor and however long the message: what cannot go is given up, and what goes is
// the message's start, in order.  Once the reader catches up, the next line arrives whole;
// and once it reads again, so does the next long message, in full: the one given up did not
// spend the run's waits.  A pipe with a page of room takes a page, a filled terminal takes
// what room it has (its write cut short by the timer where it cannot be opened anew), a full
// pipe and a full journal socket take nothing.
TEST(StandardStreamsDeathTest, AStoppedReaderCostsAMessageItsBoundAndTheNextGoesWholeOnceItReads) {
    struct Case {
        const char* what;
        Stopped kind;
        bool reopenable;  // a description of its own can be had
        bool someGoes;    // the start of the long message goes
        const char* newline;
    };
    const Case cases[] = {
        {"a full pipe", kFullPipe, true, false, "\n"},
        {"a full pipe, no descriptor left", kFullPipe, false, false, "\n"},
        {"a pipe with a page of room", kPipeWithAPage, true, true, "\n"},
        {"a pipe with a page of room, no descriptor left", kPipeWithAPage, false, true, "\n"},
        {"a filled terminal", kFilledTerminal, true, true, "\r\n"},
        {"a filled terminal, no descriptor left", kFilledTerminal, false, true, "\r\n"},
        {"a full socket", kFullSocket, true, false, "\n"},
    };
    const std::string message = Lines(100000);
    for (const Case& c : cases) {
        for (int fd : {1, 2}) {
            const std::string row = std::string(c.what) + " on descriptor " + std::to_string(fd);
            SCOPED_TRACE(row);
            auto child = [&] {
                StartReport();
                const int reader = StoppedOn(fd, c.kind);
                SecureStreams(c.reopenable);
                FILE* stream = fd == 1 ? stdout : stderr;
                const std::string nl = c.newline, wire = Arriving(message, nl);
                Awaiting(row + ": the long message to the reader that stopped to be given up");
                std::fputs(message.c_str(), stream);
                std::fflush(stream);
                const std::string went = Drain(reader);
                const size_t start = went.find_first_not_of('x');
                const std::string ofMessage = start == std::string::npos ? "" : went.substr(start);
                if (wire.compare(0, ofMessage.size(), ofMessage) != 0)
                    Fail("what went of the long message is not its start: " + Shown(ofMessage));
                if (c.someGoes == ofMessage.empty())
                    Fail(std::string(c.someGoes ? "nothing" : "something") + " of the long message went: " +
                         Shown(ofMessage));
                Awaiting(row + ": the next line, the reader caught up");
                std::fputs("kept line\n", stream);
                std::fflush(stream);
                const std::string next = Drain(reader);
                if (next != "kept line" + nl) Fail("the next line arrived as " + Shown(next));
                Awaiting(row + ": the next long message, the reader reading again");
                Reading reading(reader);
                std::fputs(message.c_str(), stream);
                std::fflush(stream);
                const std::string again = reading.Await(wire.size(), 3);
                if (again != wire) Fail("the next long message, the reader reading again: " + Difference(again, wire));
                std::_Exit(0);
            };
            if (!ChildExits(child)) return;
        }
    }
}

// All of a run's waits are bounded together: a reader that reads a little now and then, and
// so costs each long message its bound anew, holds a hundred of them in about the run's two
// seconds, not a hundred times a message's half second (which the child's own bound stops).
// After that a write takes only what goes at once: once the reader caught up the next line
// goes whole, but to a terminal that cannot be opened anew, whose room cannot be known,
// nothing.
TEST(StandardStreamsDeathTest, ARunWaitsForSlowReadersOnlySoLongInAllAndThenWritesWhatGoesAtOnce) {
    struct Case {
        const char* what;
        Stopped kind;
        bool reopenable;
        const char* next;  // how the next line arrives once the reader caught up
    };
    const Case cases[] = {
        {"a full pipe", kFullPipe, true, "kept line\n"},
        {"a full pipe, no descriptor left", kFullPipe, false, "kept line\n"},
        {"a filled terminal", kFilledTerminal, true, "kept line\r\n"},
        {"a filled terminal, no descriptor left", kFilledTerminal, false, ""},
        {"a full socket", kFullSocket, true, "kept line\n"},
    };
    const std::string message = Lines(100000);
    for (const Case& c : cases) {
        const std::string row = std::string(c.what) + " on standard error";
        SCOPED_TRACE(row);
        auto child = [&] {
            StartReport();
            const int reader = StoppedOn(2, c.kind);
            SecureStreams(c.reopenable);
            Awaiting(row + ": 100 long messages to a reader that reads some of each, which the run's bound of waits ends");
            for (int i = 0; i < 100; ++i) {
                std::fputs(message.c_str(), stderr);
                Drain(reader);
            }
            Awaiting(row + ": the next line, the reader caught up");
            std::fputs("kept line\n", stderr);
            const std::string next = Drain(reader);
            if (next != c.next) Fail("the next line arrived as " + Shown(next) + ", not " + Shown(c.next));
            std::_Exit(0);
        };
        if (!ChildExits(child)) return;
    }
}

// Standard output and error written at once, from two threads, one of them with every signal
// blocked (as the leave watch, which saves and ends the game when a display hangs, has them),
// on two terminals that cannot be opened anew, where every write is cut short by the writing
// thread's own timer: to readers that keep up, each gets every byte in order; to readers that
// stopped, both threads go on after the bound.
TEST(StandardStreamsDeathTest, TwoThreadsWriteAtOnceOneWithEverySignalBlockedAndEachWriteIsBoundedByItsOwnTimer) {
    const std::string message = Lines(100000), wire = Arriving(message, "\r\n");
    for (const bool stopped : {false, true}) {
        const std::string row = stopped ? "readers that stopped" : "readers that keep up";
        SCOPED_TRACE(row);
        auto child = [&] {
            StartReport();
            const int outReader = TerminalOn(1, stopped), errReader = TerminalOn(2, stopped);
            SecureStreams(false);
            Awaiting(row + ": both threads' messages written");
            std::string out, err;
            {
                std::optional<Reading> outReading, errReading;
                if (!stopped) {
                    outReading.emplace(outReader);
                    errReading.emplace(errReader);
                }
                std::thread blocked([&] {
                    sigset_t all;
                    sigfillset(&all);
                    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
                    std::fputs(message.c_str(), stderr);
                });
                std::thread other([&] {
                    std::fputs(message.c_str(), stdout);
                    std::fflush(stdout);
                });
                blocked.join();
                other.join();
                if (stopped) std::_Exit(0);
                out = outReading->Await(wire.size(), 3);
                err = errReading->Await(wire.size(), 3);
            }
            if (out != wire) Fail("standard output: " + Difference(out, wire));
            if (err != wire) Fail("standard error, from the thread with every signal blocked: " + Difference(err, wire));
            std::_Exit(0);
        };
        if (!ChildExits(child)) return;
    }
}

// Whether the thread whose /proc/self/task/<id>/syscall task names sleeps in a write or a
// poll: the game waiting for room.
bool SleepsWritingOrPolling(int task) {
    char text[128] = {};
    if (::pread(task, text, sizeof text - 1, 0) <= 0) return false;
    char* end = nullptr;
    const long call = std::strtol(text, &end, 10);
    if (end == text) return false;  // "running"
    return call == SYS_write || call == SYS_ppoll
#ifdef SYS_poll
           || call == SYS_poll
#endif
        ;
}

// On a pipe no write is of more than PIPE_BUF bytes, which a pipe takes whole or not at all:
// another writer's bytes (another program's on the same log pipe) come between the game's only
// at a multiple of PIPE_BUF from where the message began.  The pipe holds two pages, one full
// and one with another writer's line in it, where a longer write would add the first part of
// the message at once (what fits in that page, the write's size past a multiple of the page);
// the other writer's next line comes while the game waits for room (or once it gave up), and
// only then is the pipe read.
TEST(StandardStreamsDeathTest, OnAPipeAnotherWritersLinesComeBetweenOursOnlyAtMultiplesOfPipeBuf) {
    if (::sysconf(_SC_PAGESIZE) != PIPE_BUF) GTEST_SKIP() << "a pipe's page is not PIPE_BUF bytes here";
    for (const bool reopenable : {true, false}) {
        for (int fd : {1, 2}) {
            const std::string row = std::string(reopenable ? "a pipe" : "a pipe, no descriptor left") +
                                    " on descriptor " + std::to_string(fd);
            SCOPED_TRACE(row);
            auto child = [&] {
                StartReport();
                int p[2];
                if (::pipe(p) != 0 || ::fcntl(p[1], F_SETPIPE_SZ, 2 * PIPE_BUF) != 2 * PIPE_BUF) std::_Exit(27);
                const std::string page(PIPE_BUF, 'x'), line(100, 'B'), next(100, 'C'), message(6000, 'm');
                if (::write(p[1], page.data(), page.size()) != PIPE_BUF || ::write(p[1], line.data(), 100) != 100)
                    std::_Exit(28);
                const int other = ::dup(p[1]);
                ::dup2(p[1], fd);
                ::close(p[1]);
                const std::string taskPath = "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/syscall";
                const int task = ::open(taskPath.c_str(), O_RDONLY);
                if (other < 0 || task < 0) std::_Exit(29);
                SecureStreams(reopenable);
                Awaiting(row + ": the message written, the other writer's line come between and the pipe read");
                std::atomic<bool> returned{false};
                std::string got;
                std::thread otherWriter([&] {
                    while (!returned && !SleepsWritingOrPolling(task)) ::poll(nullptr, 0, 1);
                    if (::write(other, next.data(), next.size()) != 100) std::_Exit(30);
                    for (;;) {
                        const bool last = returned;
                        got += Drain(p[0]);
                        int held = 0;
                        if (last && ::ioctl(p[0], FIONREAD, &held) == 0 && held == 0) break;
                        ::poll(nullptr, 0, 1);
                    }
                });
                std::fputs(message.c_str(), fd == 1 ? stdout : stderr);
                std::fflush(fd == 1 ? stdout : stderr);
                returned = true;
                otherWriter.join();
                if (got.find(next) == std::string::npos) Fail("the other writer's line never came: " + Shown(got));
                size_t ours = 0;
                for (size_t at = 0; at < got.size(); ++at) {
                    if (got[at] == 'm') {
                        ++ours;
                    } else if (at > 0 && got[at - 1] == 'm' && ours % PIPE_BUF != 0) {
                        Fail("another writer's bytes came " + std::to_string(ours) +
                             " bytes into the message, not at a multiple of PIPE_BUF: a write of more than PIPE_BUF bytes");
                    }
                }
                std::_Exit(0);
            };
            if (!ChildExits(child)) return;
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
            if (!ChildExits(child)) return;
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
            StartReport();
            Awaiting(std::string(terminal ? "a filled terminal" : "full pipes") + ": the program's end after its error");
            if (terminal) {
                TerminalOn(1, true);
                ::dup2(1, 2);
            } else {
                PipeOn(2, Pipe::kFull);
                PipeOn(1, Pipe::kFull);
            }
            std::_Exit(RunApplication([]() -> int { RuntimeError("Could not load gfx\\" + std::string(20000, 'e') + ".png"); }));
        };
        if (!ChildExits(child, 255)) return;
    }
}

}  // namespace
