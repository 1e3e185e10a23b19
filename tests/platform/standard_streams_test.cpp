// The standard descriptors and streams as a launcher may hand them over: closed, or a pipe
// that nobody reads and that is full.  Each case runs in a child of its own, as it changes
// the process's descriptors and streams for good.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"

namespace {

// A pipe whose write end (blocking, as a launcher's is) sits full: returns its read end.
int FullPipeOn(int fd) {
    int p[2];
    if (::pipe(p) != 0) std::_Exit(20);
    ::fcntl(p[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(p[1], block.data(), block.size()) > 0) {
    }
    if (errno != EAGAIN) std::_Exit(21);
    ::fcntl(p[1], F_SETFL, 0);
    ::dup2(p[1], fd);
    ::close(p[1]);
    return p[0];
}

// What the pipe holds now, read without waiting.
std::string Drain(int readEnd) {
    ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(readEnd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
    return all;
}

bool IsDevNull(int fd) {
    char path[64], target[64] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::readlink(path, target, sizeof target - 1) > 0 && std::string(target) == "/dev/null";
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

// A message that a full pipe cannot take is given up, never waited for; once the reader
// makes room, the next one arrives whole, in order, as the program wrote it.
TEST(StandardStreamsDeathTest, AFullPipeGivesUpWhatItCannotTakeAndTakesTheNextWhole) {
    for (int fd : {1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(fd));
        auto child = [fd] {
            const int readEnd = FullPipeOn(fd);
            plat::SecureStandardStreams();
            FILE* stream = fd == 1 ? stdout : stderr;
            const std::string big(100000, 'b');
            std::fputs("lost\n", stream);
            std::fputs(big.c_str(), stream);
            std::fflush(stream);
            Drain(readEnd);  // the reader catches up
            std::fputs("kept line\n", stream);
            std::fflush(stream);
            std::_Exit(Drain(readEnd) == "kept line\n" ? 0 : 30);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }
}

// An error that ends the program says so if it can and ends all the same.
TEST(StandardStreamsDeathTest, AnErrorEndsTheProgramWithAFullStandardError) {
    auto child = [] {
        FullPipeOn(2);
        FullPipeOn(1);
        std::_Exit(RunApplication([]() -> int { RuntimeError("Could not load gfx\\level.png"); }));
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(255), "");
}

}  // namespace
