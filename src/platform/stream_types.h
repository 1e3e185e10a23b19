// The line-stream type behind the TStream handles of platform.h, and its file stream, as the
// platform's stream files share them: streams.cpp reads and writes lines on any stream and
// opens files, file_replace.cpp makes the settings file's save a file stream on a descriptor
// of its own and copies between two of them, network.cpp puts a stream over a socket.  The
// game sees TStream only as the handle platform.h declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

struct TStream {
    bool failed = false;
    size_t lineLimit = 0;  // 0: lines of any length
    virtual ~TStream() = default;
    virtual int GetByte() = 0;  // -1 at the end or on an error
    virtual void PutBytes(const char* data, size_t n) = 0;
    virtual bool AtEnd() = 0;
    virtual void FlushOut() {}
    virtual void Close() {}
    // Streams that read in blocks lend what they hold: Peek gives the bytes read ahead (it
    // reads the next block when none are; n is 0 at the end or on an error) and Consume
    // takes n of them as read.  False from Peek: this stream has no blocks (byte by byte).
    virtual bool Peek(const char*& /*data*/, size_t& /*n*/) { return false; }
    virtual void Consume(size_t /*n*/) {}
    // How many bytes are left to read, when the stream can tell; -1 when it cannot.
    virtual int64_t Remaining() { return -1; }
};

namespace plat {

// A stream over an open file, which it closes (streams.cpp).  It reads in blocks straight
// from the descriptor, and its FlushOut puts what was written on the disk.  A stream either
// reads or writes, never both.
struct FileStream : TStream {
    FILE* file = nullptr;
    explicit FileStream(FILE* f) : file(f) {}
    ~FileStream() override { Close(); }
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::unique_ptr<char[]> block;
    size_t blockPos = 0, blockEnd = 0;
    bool endSeen = false;
    bool FillBlock();
    int GetByte() override;
    bool Peek(const char*& data, size_t& n) override;
    void Consume(size_t n) override;
    int64_t Remaining() override;
    void PutBytes(const char* data, size_t n) override;
    bool AtEnd() override;
    void FlushOut() override;
    void Close() override;
};

}  // namespace plat
