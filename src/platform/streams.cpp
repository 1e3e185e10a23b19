// The line-stream type: files, bytes in memory and streams read through a decoder behind one
// handle, and the line and integer reads and writes on any of them.  The crash-safe replace of
// the settings file (its temporary file, locks and rename) is in file_replace.cpp, and the
// stream over a TCP connection, with the sockets and the waits that take the window's events
// in, is in network.cpp: each is a concern of its own that only meets this one at the stream
// type (stream_types.h).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "platform/stream_types.h"

namespace plat {

// Reading goes past stdio, straight from the descriptor in blocks: a settings file whose
// name is hundreds of megabytes loads at the speed of the disk, not a call per byte.
// (A stream either reads or writes, never both.)
bool FileStream::FillBlock() {
    if (blockPos < blockEnd) return true;
    if (!file || endSeen) return false;
    if (!block) block.reset(new char[kBlockBytes]);
    for (;;) {
        const ssize_t n = ::read(fileno(file), block.get(), kBlockBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) failed = true;
            endSeen = true;
            return false;
        }
        blockPos = 0;
        blockEnd = static_cast<size_t>(n);
        return true;
    }
}

int FileStream::GetByte() {
    if (!FillBlock()) return -1;
    return static_cast<unsigned char>(block[blockPos++]);
}

bool FileStream::Peek(const char*& data, size_t& n) {
    n = FillBlock() ? blockEnd - blockPos : 0;
    data = n ? block.get() + blockPos : nullptr;
    return true;
}

void FileStream::Consume(size_t n) { blockPos += std::min(n, blockEnd - blockPos); }

int64_t FileStream::Remaining() {
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const off_t at = lseek(fileno(file), 0, SEEK_CUR);
    if (at < 0) return -1;
    return std::max<int64_t>(0, int64_t(st.st_size) - int64_t(at)) + int64_t(blockEnd - blockPos);
}

void FileStream::PutBytes(const char* data, size_t n) {
    if (!file || failed) {
        failed = true;
        return;
    }
    if (n && std::fwrite(data, 1, n, file) != n) failed = true;
}

bool FileStream::AtEnd() { return !FillBlock(); }

void FileStream::FlushOut() {
    if (!file) return;
    // Flushed and on the disk: a full disk shows here, not after the rename.
    if (std::fflush(file) != 0) failed = true;
    else if (fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) failed = true;
}

void FileStream::Close() {
    if (!file) return;
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
}

}  // namespace plat

using plat::FileStream;

// ---------------------------------------------------------------------------------------
// Files.  Paths go to the file system as they are: a backslash in a folder's name is part of
// that name.

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TStream* ReadFile(const std::string& path) {
    if (!IsRegularFile(path)) return nullptr;
    FILE* f = std::fopen(path.c_str(), "rbe");  // e: not handed to other programs
    return f ? new FileStream(f) : nullptr;
}

TStream* WriteFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wbe");
    return f ? new FileStream(f) : nullptr;
}

int ReadInt(TStream* s) {
    if (!s) RuntimeError("Error reading from stream");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = s->GetByte();
        if (c < 0) RuntimeError("Error reading from stream");
        v |= static_cast<uint32_t>(c) << (8 * i);
    }
    return static_cast<int>(v);
}

void WriteInt(TStream* s, int value) {
    if (!s) return;
    const uint32_t v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    s->PutBytes(bytes, 4);
}

namespace {

// Appends the bytes of [p, p + n) but the CRs to line.
void AppendWithoutCr(std::string& line, const char* p, size_t n) {
    const char* const end = p + n;
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
        const char* stop = cr ? cr : end;
        line.append(p, static_cast<size_t>(stop - p));
        p = cr ? cr + 1 : end;
    }
}

// A line longer than this is given room for the rest of the stream at once (when the stream
// knows how much is left), so that a huge line is held once, not in ever doubled copies.
constexpr size_t kLongLineBytes = 1 << 20;

}  // namespace

std::string ReadLine(TStream* s) {
    std::string line;
    if (!s) return line;
    // Every byte of the line counts toward its limit, the CRs dropped from it too: a peer
    // that never ends its line cannot make us read (or hold) all it sends.
    size_t bytes = 0;
    bool roomMade = false;
    for (;;) {
        const char* p = nullptr;
        size_t n = 0;
        if (!s->Peek(p, n)) {
            // Byte by byte.
            const int c = s->GetByte();
            if (c < 0 || c == '\n' || c == 0) break;  // a NUL ends the line too
            if (s->lineLimit && ++bytes > s->lineLimit) {
                s->failed = true;
                break;
            }
            if (c != '\r') line.push_back(static_cast<char>(c));
            continue;
        }
        if (n == 0) break;  // the end (or an error)
        // The block up to the line's end (a LF, or a NUL), by the same rules.
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
        const char* nul = static_cast<const char*>(std::memchr(p, 0, lf ? static_cast<size_t>(lf - p) : n));
        const char* stop = nul ? nul : lf;
        const size_t content = stop ? static_cast<size_t>(stop - p) : n;
        if (s->lineLimit && bytes + content > s->lineLimit) {
            // The byte past the limit is read and the line ends there, failed.
            const size_t allowed = s->lineLimit - bytes;
            AppendWithoutCr(line, p, allowed);
            s->Consume(allowed + 1);
            s->failed = true;
            break;
        }
        if (s->lineLimit) bytes += content;
        if (!roomMade && line.size() + content >= kLongLineBytes) {
            roomMade = true;
            const int64_t left = s->Remaining();
            if (left > 0) {
                size_t want = line.size() + static_cast<size_t>(left);
                if (s->lineLimit) want = std::min(want, s->lineLimit);
                line.reserve(want);
            }
        }
        AppendWithoutCr(line, p, content);
        if (stop) {
            s->Consume(content + 1);  // the LF or NUL that ended it is read too
            break;
        }
        s->Consume(n);
    }
    // Room made for more than came (the line ended well before the stream did) is given back.
    if (roomMade && line.capacity() - line.size() > line.size() / 4 + kLongLineBytes) line.shrink_to_fit();
    return line;
}

void SetStreamLineLimit(TStream* s, size_t maxBytes) {
    if (s) s->lineLimit = maxBytes;
}

namespace {
struct MemoryStream : TStream {
    std::string data;
    size_t pos = 0;
    explicit MemoryStream(std::string bytes) : data(std::move(bytes)) {}
    int GetByte() override { return pos < data.size() ? static_cast<unsigned char>(data[pos++]) : -1; }
    bool Peek(const char*& p, size_t& n) override {
        n = data.size() - pos;
        p = data.data() + pos;
        return true;
    }
    void Consume(size_t n) override { pos += std::min(n, data.size() - pos); }
    int64_t Remaining() override { return static_cast<int64_t>(data.size() - pos); }
    void PutBytes(const char* bytes, size_t n) override { data.append(bytes, n); }
    bool AtEnd() override { return pos >= data.size(); }
    void Close() override {
        std::string().swap(data);
        pos = 0;
    }
};
}  // namespace

TStream* OpenMemoryStream(const std::string& bytes) { return new MemoryStream(bytes); }

void WriteLine(TStream* s, const std::string& line) {
    if (!s) return;
    s->PutBytes(line.data(), line.size());
    s->PutBytes("\r\n", 2);
}

void WriteBytes(TStream* s, const std::string& bytes) {
    if (s) s->PutBytes(bytes.data(), bytes.size());
}

int Eof(TStream* s) { return !s || s->AtEnd() ? 1 : 0; }

void Flush(TStream* s) {
    if (s) s->FlushOut();
}

bool StreamFailed(TStream* s) { return !s || s->failed; }

void CloseFile(TStream* s) { CloseStream(s); }

// A closed stream keeps its (small) object, so that closing it again, or reading from it,
// does nothing harmful.
void CloseStream(TStream* s) {
    if (s) s->Close();
}

void FreeStream(TStream* s) {
    if (!s) return;
    s->Close();
    delete s;
}

// ---------------------------------------------------------------------------------------
// Streams read through a decoder.

int ReadByte(TStream* s) { return s ? s->GetByte() : -1; }

namespace {

// Reads its bytes through a decoder that pulls them from the source stream, and looks one
// byte ahead only when asked whether it is at its end.
struct DecodedStream : TStream {
    TStream* source;
    StreamDecoder decode;
    int ahead = -1;  // a byte read to answer AtEnd, or -1
    bool ended = false;

    DecodedStream(TStream* s, StreamDecoder d) : source(s), decode(std::move(d)) {}
    ~DecodedStream() override { FreeStream(source); }

    int Next() {
        if (ended) return -1;
        const int c = decode(source);
        if (c >= 0) return c & 0xFF;
        ended = true;
        if (c == kDecodedBroken) failed = true;
        return -1;
    }
    int GetByte() override {
        if (ahead >= 0) {
            const int c = ahead;
            ahead = -1;
            return c;
        }
        return Next();
    }
    void PutBytes(const char*, size_t) override { failed = true; }  // read only
    bool AtEnd() override {
        if (ahead < 0) ahead = Next();
        return ahead < 0;
    }
    void Close() override {
        ended = true;
        ahead = -1;
        CloseStream(source);
    }
};

}  // namespace

TStream* CreateDecodedStream(TStream* source, StreamDecoder decoder) {
    if (!source) return nullptr;
    return new DecodedStream(source, std::move(decoder));
}
