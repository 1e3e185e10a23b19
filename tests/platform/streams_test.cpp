// Files byte for byte, and line streams over TCP with bounded waits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "loopback_listener.h"
#include "platform/platform.h"
#include "support/network_clock.h"

namespace {

// A file of the process's own: two test runs at once on one machine never share it.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("quillfen-platform-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, SettingsStylePrimitivesByteForByte) {
    const std::string path = TempPath("primitives.dat");
    TStream* out = WriteFile(path);
    ASSERT_NE(out, nullptr);
    WriteInt(out, 37);
    WriteInt(out, -2);
    WriteInt(out, 0x01020304);
    WriteLine(out, "player1");
    WriteLine(out, "");
    WriteBytes(out, "x");
    Flush(out);
    EXPECT_FALSE(StreamFailed(out));
    CloseFile(out);
    FreeStream(out);
    const std::string expected("\x25\0\0\0\xFE\xFF\xFF\xFF\x04\x03\x02\x01player1\r\n\r\nx", 24);
    EXPECT_EQ(Slurp(path), expected);

    TStream* in = ReadFile(path);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadInt(in), 37);
    EXPECT_EQ(ReadInt(in), -2);
    EXPECT_EQ(ReadInt(in), 0x01020304);
    EXPECT_EQ(ReadLine(in), "player1");
    EXPECT_EQ(ReadLine(in), "");
    EXPECT_EQ(Eof(in), 0);
    EXPECT_EQ(ReadLine(in), "x");  // a last line without an end
    EXPECT_EQ(Eof(in), 1);
    EXPECT_EQ(ReadLine(in), "");
    EXPECT_THROW(ReadInt(in), GameError);
    CloseFile(in);
    FreeStream(in);
    std::filesystem::remove(path);
}

TEST(Files, LinesEndAtLineFeedsWithCarriageReturnsDropped) {
    const std::string path = TempPath("lines.txt");
    {
        std::ofstream f(path, std::ios::binary);
        f << std::string("unix\nwin\rdows\r\n\r\nnul\0after\nend", 30);
    }
    TStream* in = ReadFile(path);
    ASSERT_NE(in, nullptr);
    for (const char* want : {"unix", "windows", "", "nul", "after", "end"}) EXPECT_EQ(ReadLine(in), want);
    EXPECT_EQ(Eof(in), 1);
    CloseFile(in);
    CloseFile(in);  // closing twice does nothing
    EXPECT_EQ(ReadLine(in), "");
    FreeStream(in);
    // Short integers at the end are an error, not a made-up value.
    {
        std::ofstream f(path, std::ios::binary);
        f << "ab";
    }
    in = ReadFile(path);
    EXPECT_THROW(ReadInt(in), GameError);
    FreeStream(in);
    EXPECT_TRUE(IsRegularFile(path));
    EXPECT_FALSE(IsRegularFile(std::filesystem::temp_directory_path().string()));
    EXPECT_EQ(ReadFile(std::filesystem::temp_directory_path().string()), nullptr);
    EXPECT_EQ(ReadFile(TempPath("does-not-exist")), nullptr);
    EXPECT_EQ(WriteFile("/nonexistent-folder/x.dat"), nullptr);
    std::filesystem::remove(path);
}

// A one-connection loopback server that runs a script against the accepted socket.
// How long a peer that never answers, never reads or never stops sending keeps at it: so far
// beyond every time-out and deadline under test that a read or write that ends while the
// peer still holds was ended by its own bound, however busy the machine.  How close to the
// bound it ends is a figure for benchmarks, not a test.
constexpr int kPeerHoldsMs = 60000;

// The network's clock held by the test: it stands still until the test moves it, so that a
// time-out or a deadline runs out when the test says, never because a loaded machine ran the
// exchange (or the peer's thread) slowly.
class HeldNetworkClock {
public:
    HeldNetworkClock() {
        now_ = 0;
        testsupport::SetNetworkClockForTests([] { return now_.load(); });
    }
    ~HeldNetworkClock() { testsupport::SetNetworkClockForTests(nullptr); }
    HeldNetworkClock(const HeldNetworkClock&) = delete;
    HeldNetworkClock& operator=(const HeldNetworkClock&) = delete;
    void MoveTo(int64_t ms) { now_ = ms; }

private:
    static inline std::atomic<int64_t> now_{0};
};

struct Server {
    LoopbackListener listener{1};
    int port = listener.port;
    std::thread thread;
    explicit Server(std::function<void(int)> script) {
        thread = std::thread([this, script] {
            const int c = listener.Accept();
            if (c >= 0) {
                script(c);
                close(c);
            }
        });
    }
    ~Server() { thread.join(); }
};

TEST(Sockets, ALineStreamReadsASlowAnswerAndWritesLines) {
    // The network's clock stands still: however late a loaded machine lets the peer answer,
    // the socket's time-out never runs out before it does.
    const HeldNetworkClock clock;
    std::string received;
    Server server([&](int c) {
        char buf[256];
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n > 0) received.assign(buf, static_cast<size_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const char reply[] = "HTTP/1.0 200 OK\r\nsecond\n";
        send(c, reply, sizeof reply - 1, 0);
    });
    TSocket* s = CreateTCPSocket();
    ASSERT_NE(s, nullptr);
    const int ip = HostIp("127.0.0.1");
    EXPECT_EQ(static_cast<uint32_t>(ip), 0x7F000001u);
    ASSERT_EQ(ConnectSocket(s, ip, server.port, 2000), 1);
    SetSocketTimeout(s, 2000);
    TStream* st = CreateSocketStream(s, 1);
    WriteLine(st, "GET / HTTP/1.0");
    Flush(st);
    EXPECT_EQ(ReadLine(st), "HTTP/1.0 200 OK");
    EXPECT_EQ(ReadLine(st), "second");
    EXPECT_EQ(Eof(st), 1);  // the server closed
    EXPECT_FALSE(StreamFailed(st));
    FreeStream(st);
    EXPECT_EQ(received, "GET / HTTP/1.0\r\n");
}

TEST(Sockets, AServerThatNeverAnswersEndsInATimeOut) {
    std::atomic<bool> done{false}, peerGaveUp{false};
    Server server([&](int) {
        for (int i = 0; i < kPeerHoldsMs / 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        peerGaveUp = !done;
    });
    TSocket* s = CreateTCPSocket();
    ASSERT_EQ(ConnectSocket(s, HostIp("localhost"), server.port, 2000), 1);
    SetSocketTimeout(s, 300);
    TStream* st = CreateSocketStream(s, 1);
    WriteLine(st, "hello");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadLine(st), "");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(StreamFailed(st));
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_FALSE(peerGaveUp);  // the time-out ended the read, not the peer's close
    FreeStream(st);
    done = true;
}

// A peer that accepts and never reads: a write of megabytes, more than the buffers on both
// sides hold, fails after the socket's time-out, or by its deadline, instead of waiting for
// as long as the peer holds the connection.
TEST(Sockets, AWriteToAPeerThatNeverReadsEndsInTime) {
    // Made before the peer starts holding: on a loaded machine making it takes seconds.
    const std::string megabytes(64u << 20, 'n');
    for (const bool byDeadline : {false, true}) {
        SCOPED_TRACE(byDeadline ? "deadline" : "time-out");
        std::atomic<bool> done{false}, peerGaveUp{false};
        Server server([&](int) {
            for (int i = 0; i < kPeerHoldsMs / 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            peerGaveUp = !done;
        });
        TSocket* s = CreateTCPSocket();
        ASSERT_EQ(ConnectSocket(s, 0x7F000001, server.port, 2000), 1);
        SetSocketTimeout(s, byDeadline ? 5000 : 300);
        if (byDeadline) SetSocketDeadline(s, 300);
        TStream* st = CreateSocketStream(s, 1);
        const auto start = std::chrono::steady_clock::now();
        WriteBytes(st, megabytes);
        Flush(st);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(StreamFailed(st));
        EXPECT_GE(waited, std::chrono::milliseconds(250));
        EXPECT_FALSE(peerGaveUp);  // the time-out or the deadline ended the write, not the peer's close
        FreeStream(st);
        done = true;
    }
}

// A peer that never stops sending, and one that takes every byte at once, are held to the
// socket's deadline as a silent one is: a read loop over a flood fails by the deadline, and so
// does a long write to a peer that reads as fast as it can.  The network's clock is the test's:
// it stands still while a megabyte of the flood is read (or four go out), however long a
// loaded machine takes for them, and then reaches the deadline with bytes still coming.
TEST(Sockets, APeerThatNeverStopsSendingOrAlwaysTakesIsHeldToTheDeadline) {
    constexpr int kDeadlineMs = 300;
    {
        SCOPED_TRACE("flooding peer");
        HeldNetworkClock clock;
        std::atomic<bool> done{false}, peerGaveUp{false};
        Server server([&](int c) {
            const std::string block(1 << 16, '\r');
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerHoldsMs);
            while (!done && std::chrono::steady_clock::now() < until)
                if (send(c, block.data(), block.size(), MSG_NOSIGNAL) <= 0) break;
            peerGaveUp = !done && std::chrono::steady_clock::now() >= until;
        });
        TSocket* s = CreateTCPSocket();
        ASSERT_EQ(ConnectSocket(s, 0x7F000001, server.port, 2000), 1);
        SetSocketTimeout(s, 5000);
        SetSocketDeadline(s, kDeadlineMs);
        TStream* st = CreateSocketStream(s, 1);
        // Read more slowly than the peer sends, as a parser does: bytes are always waiting.
        constexpr size_t kBeforeDeadline = 1u << 20;
        size_t bytes = 0;
        while (ReadByte(st) >= 0) {
            if (++bytes == kBeforeDeadline) clock.MoveTo(kDeadlineMs);
            if (bytes % 65536 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(StreamFailed(st));
        EXPECT_GE(bytes, kBeforeDeadline) << "ended before the deadline";
        // What one read took in before the deadline came is read out; the next read fails.
        EXPECT_LT(bytes, kBeforeDeadline + 4096) << "read on past the deadline";
        EXPECT_FALSE(peerGaveUp);  // the deadline ended the read, not the end of the flood
        FreeStream(st);
        done = true;
    }
    {
        SCOPED_TRACE("peer reading at full speed");
        HeldNetworkClock clock;
        std::atomic<size_t> taken{0};
        Server server([&](int c) {
            std::vector<char> buf(1 << 20);
            for (ssize_t n; (n = recv(c, buf.data(), buf.size(), 0)) > 0;) taken += size_t(n);
        });
        TSocket* s = CreateTCPSocket();
        ASSERT_EQ(ConnectSocket(s, 0x7F000001, server.port, 2000), 1);
        SetSocketTimeout(s, 5000);
        SetSocketDeadline(s, 50);
        TStream* st = CreateSocketStream(s, 1);
        // Written more slowly than the peer reads, as a long name is while it is encoded: there
        // is always room for the next piece.
        const std::string piece(256u << 10, 'n');
        constexpr int kPieces = 2048;        // 512 MB: more than any machine sends before the test ends
        constexpr int kBeforeDeadline = 16;  // 4 MB
        int written = 0;
        for (; written < kPieces && !StreamFailed(st); ++written) {
            if (written == kBeforeDeadline) clock.MoveTo(50);
            WriteBytes(st, piece);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Flush(st);
        EXPECT_TRUE(StreamFailed(st));
        // Every piece before the deadline went out; the first one after it failed.
        EXPECT_EQ(written, kBeforeDeadline + 1);
        FreeStream(st);
    }
    // Every byte of a line counts toward its limit, the CRs dropped from it too.
    for (const std::string& line : {std::string(5000, '\r'), std::string(2500, 'a') + std::string(2500, '\r')}) {
        TStream* m = OpenMemoryStream(line + "\nnext\n");
        SetStreamLineLimit(m, 4096);
        ReadLine(m);
        EXPECT_TRUE(StreamFailed(m));
        FreeStream(m);
    }
    TStream* m = OpenMemoryStream(std::string(4000, '\r') + "ok\n");
    SetStreamLineLimit(m, 4096);
    EXPECT_EQ(ReadLine(m), "ok");
    EXPECT_FALSE(StreamFailed(m));
    FreeStream(m);
}

TEST(Sockets, AConnectThatIsNeverAnsweredTimesOut) {
    // A listener whose queue is full drops further connection requests unanswered.
    const LoopbackListener listener(0);
    ASSERT_TRUE(listener.listening);
    std::vector<TSocket*> sockets;
    bool timedOut = false;
    for (int i = 0; i < 8 && !timedOut; ++i) {
        TSocket* s = CreateTCPSocket();
        sockets.push_back(s);
        const auto start = std::chrono::steady_clock::now();
        const int ok = ConnectSocket(s, 0x7F000001, listener.port, 300);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (!ok) {
            timedOut = true;
            EXPECT_GE(waited, std::chrono::milliseconds(250));
            EXPECT_LT(waited, std::chrono::milliseconds(kPeerHoldsMs));  // bounded, not forever
        }
    }
    EXPECT_TRUE(timedOut);
    for (TSocket* s : sockets) FreeSocket(s);
}

TEST(Sockets, RefusedConnectionsAndUnknownHostsFailCleanly) {
    int port = 0;
    {
        // A port that was just free: nobody listens there any more.
        Server probe([](int) {});
        port = probe.port;
        TSocket* s = CreateTCPSocket();
        ConnectSocket(s, 0x7F000001, port, 1000);
        FreeSocket(s);
    }
    TSocket* s = CreateTCPSocket();
    EXPECT_EQ(ConnectSocket(s, 0x7F000001, port, 1000), 0);
    EXPECT_EQ(ConnectSocket(s, 0x7F000001, 0, 1000), 0);
    CloseSocket(s);
    FreeSocket(s);
    EXPECT_EQ(HostIp("no-such-host.invalid"), 0);
    EXPECT_EQ(HostIp(""), 0);
}

}  // namespace
