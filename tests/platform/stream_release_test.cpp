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

#include "platform/platform.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A listening loopback socket; Accept returns the server side of the next connection.
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 4);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
    int Accept() { return accept(fd, nullptr, nullptr); }
};

// Everything the peer sends until it closes the connection.
std::string ReadToEnd(int fd) {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
    return got;
}

TEST(StreamRelease, FreeingAFileStreamWritesItOutWhetherClosedOrNot) {
    const std::string path = (std::filesystem::temp_directory_path() / "quillfen-release.dat").string();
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
