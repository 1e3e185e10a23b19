// Freeing stream and socket handles: what a stream held is written out and its connection
// closed, whether or not it was closed first.  (That nothing is left behind is checked by
// the sanitizer build's fuzzers, which run with the leak checker on.)
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "loopback_listener.h"
#include "platform/platform.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tests' own end of a connection.
struct Listener : LoopbackListener {
    Listener() : LoopbackListener(4) {}
};

// Everything the peer sends until it closes the connection.
std::string ReadToEnd(int fd) {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
    return got;
}

TEST(StreamRelease, FreeingAFileStreamWritesItOutWhetherClosedOrNot) {
    // The process's own name: two test runs at once on one machine never share the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillfen-release-" + std::to_string(::getpid()) + ".dat")).string();
    for (bool closeFirst : {false, true}) {
        TStream* out = WriteFile(path);
        ASSERT_NE(out, nullptr);
        WriteLine(out, "kept");
        if (closeFirst) CloseFile(out);
        FreeStream(out);
        EXPECT_EQ(Slurp(path), "kept\r\n") << "closed first: " << closeFirst;
    }
    FreeStream(nullptr);
    FreeSocket(nullptr);
    std::filesystem::remove(path);
}

TEST(StreamRelease, FreeingAnOwningSocketStreamSendsWhatIsPendingAndHangsUp) {
    Listener server;
    for (bool closeFirst : {false, true}) {
        TSocket* s = CreateTCPSocket();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(ConnectSocket(s, 0x7F000001, server.port, 2000), 1);
        const int peer = server.Accept();
        TStream* st = CreateSocketStream(s, 1);
        WriteLine(st, "bye");  // still buffered: freeing must send it
        if (closeFirst) CloseStream(st);
        FreeStream(st);  // frees the socket too
        EXPECT_EQ(ReadToEnd(peer), "bye\r\n") << "closed first: " << closeFirst;
        close(peer);
    }
}

TEST(StreamRelease, ABorrowedSocketOutlivesItsStream) {
    Listener server;
    TSocket* s = CreateTCPSocket();
    ASSERT_EQ(ConnectSocket(s, 0x7F000001, server.port, 2000), 1);
    const int peer = server.Accept();
    TStream* first = CreateSocketStream(s, 0);
    WriteLine(first, "one");
    FreeStream(first);
    TStream* second = CreateSocketStream(s, 0);  // the socket is still open and usable
    WriteLine(second, "two");
    FreeStream(second);
    FreeSocket(s);
    EXPECT_EQ(ReadToEnd(peer), "one\r\ntwo\r\n");
    close(peer);
}

}  // namespace
