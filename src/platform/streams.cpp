// Files and TCP connections behind one line-stream type.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/backend.h"
#include "platform/internal.h"

struct TSocket {
    int fd = -1;
    int waitTimeoutMs = 5000;      // the longest any one read or write waits for the peer
    int64_t deadline = INT64_MAX;  // steady-clock ms by which every wait on it ends
};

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

namespace {

struct FileStream : TStream {
    FILE* file = nullptr;
    explicit FileStream(FILE* f) : file(f) {}
    ~FileStream() override { Close(); }
    // Reading goes past stdio, straight from the descriptor in blocks: a settings file whose
    // name is hundreds of megabytes loads at the speed of the disk, not a call per byte.
    // (A stream either reads or writes, never both.)
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::unique_ptr<char[]> block;
    size_t blockPos = 0, blockEnd = 0;
    bool endSeen = false;
    bool FillBlock() {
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
    int GetByte() override {
        if (!FillBlock()) return -1;
        return static_cast<unsigned char>(block[blockPos++]);
    }
    bool Peek(const char*& data, size_t& n) override {
        n = FillBlock() ? blockEnd - blockPos : 0;
        data = n ? block.get() + blockPos : nullptr;
        return true;
    }
    void Consume(size_t n) override { blockPos += std::min(n, blockEnd - blockPos); }
    int64_t Remaining() override {
        struct stat st;
        if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        const off_t at = lseek(fileno(file), 0, SEEK_CUR);
        if (at < 0) return -1;
        return std::max<int64_t>(0, int64_t(st.st_size) - int64_t(at)) + int64_t(blockEnd - blockPos);
    }
    void PutBytes(const char* data, size_t n) override {
        if (!file || failed) {
            failed = true;
            return;
        }
        if (n && std::fwrite(data, 1, n, file) != n) failed = true;
    }
    bool AtEnd() override { return !FillBlock(); }
    void FlushOut() override {
        if (!file) return;
        // Flushed and on the disk: a full disk shows here, not after the rename.
        if (std::fflush(file) != 0) failed = true;
        else if (fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) failed = true;
    }
    void Close() override {
        if (!file) return;
        if (std::fclose(file) != 0) failed = true;
        file = nullptr;
    }
};

// A wait on the network takes in the window's events this often, so that the window keeps
// answering the window system (and a close request is kept) while the game waits.
constexpr int kEventSliceMs = 20;

// When the window's events were last taken in during network work (steady-clock ms).
int64_t lastIntakeMs = 0;

void TakeInEvents() {
    lastIntakeMs = plat::SteadyMs();
    plat::ActiveBackend().WaitingOnNetwork();  // what a test injects here comes in now
    PollSystem();
}


}  // namespace

// Between two pieces of network work that did not have to wait, such as slices of a long
// request going out as fast as the peer reads them: the events are still taken in on time.
void TakeInEventsWhenDue() {
    if (plat::SteadyMs() - lastIntakeMs >= kEventSliceMs) TakeInEvents();
}

namespace {

// Waits until fd is ready for events, timeoutMs pass or the deadline comes, whichever is
// first; false on time-out or error.  Past the deadline it is false even when fd is ready:
// a peer that always has bytes waiting (or always takes them) is held to the deadline as
// one that sends nothing.
bool WaitFor(int fd, short events, int timeoutMs, int64_t deadline) {
    const int64_t end = std::min(plat::SteadyMs() + std::max(timeoutMs, 0), deadline);
    for (;;) {
        TakeInEventsWhenDue();
        if (plat::SteadyMs() >= deadline) return false;
        pollfd p{fd, events, 0};
        const int64_t left = end - plat::SteadyMs();
        const int r = poll(&p, 1, static_cast<int>(std::clamp<int64_t>(left, 0, kEventSliceMs)));
        if (r > 0) return plat::SteadyMs() < deadline;
        if (r < 0 && errno != EINTR) return false;
        if (plat::SteadyMs() >= end) return false;
        TakeInEvents();
    }
}

// The most one send hands to the connection, so that a long request goes out in slices with
// the events taken in between.
constexpr size_t kSendSliceBytes = 64 * 1024;

struct SocketStream : TStream {
    TSocket* socket;
    bool owns;
    bool closed = false;
    bool closedByPeer = false;
    std::string in;
    size_t inPos = 0;
    std::string out;

    SocketStream(TSocket* s, bool autoClose) : socket(s), owns(autoClose) {}
    // An owning stream's socket is freed with it; a borrowed one stays the caller's.
    ~SocketStream() override {
        Close();
        if (owns) delete socket;
    }

    int fd() const { return closed ? -1 : socket->fd; }

    // Reads more bytes into the buffer; false at the end, on a time-out or an error.  The
    // socket never blocks: every wait is a bounded poll.
    bool Fill() {
        if (closedByPeer || failed || fd() < 0) return false;
        SendPending();
        char buf[4096];
        for (;;) {
            if (failed || !WaitFor(fd(), POLLIN, socket->waitTimeoutMs, socket->deadline)) {
                failed = true;  // no answer in time
                return false;
            }
            const ssize_t n = recv(fd(), buf, sizeof buf, 0);
            if (n > 0) {
                if (inPos > 0 && inPos == in.size()) {
                    in.clear();
                    inPos = 0;
                }
                in.append(buf, static_cast<size_t>(n));
                return true;
            }
            if (n == 0) {
                closedByPeer = true;
                return false;
            }
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            failed = true;
            return false;
        }
    }
    // Hands what was written to the connection, a slice at a time, each wait for room bounded
    // like a read; a peer that stops reading makes the stream fail instead of holding it.
    void SendPending() {
        size_t sent = 0;
        while (sent < out.size() && !failed) {
            TakeInEventsWhenDue();
            // A peer that takes every byte at once is held to the deadline all the same.
            if (plat::SteadyMs() >= socket->deadline) {
                failed = true;
                break;
            }
            const size_t slice = std::min(out.size() - sent, kSendSliceBytes);
            const ssize_t n = send(fd(), out.data() + sent, slice, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!WaitFor(fd(), POLLOUT, socket->waitTimeoutMs, socket->deadline)) failed = true;
                continue;
            }
            failed = true;
        }
        std::string().swap(out);
    }
    int GetByte() override {
        if (inPos >= in.size() && !Fill()) return -1;
        return static_cast<unsigned char>(in[inPos++]);
    }
    void PutBytes(const char* data, size_t n) override {
        if (fd() < 0) failed = true;
        if (failed) return;  // nothing more goes out on a failed connection
        out.append(data, n);
        if (out.size() >= 65536) SendPending();
    }
    bool AtEnd() override { return inPos >= in.size() && !Fill(); }
    void FlushOut() override {
        if (fd() >= 0) SendPending();
    }
    void Close() override {
        if (closed) return;
        if (fd() >= 0) SendPending();
        if (owns) CloseSocket(socket);
        closed = true;
        closedByPeer = true;
        std::string().swap(in);
        std::string().swap(out);
        inPos = 0;
    }
};

}  // namespace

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

namespace {

// A stream over a file descriptor opened for writing; the descriptor is the stream's.
TStream* WriteStreamOn(int fd, int permissions) {
    if (permissions >= 0) fchmod(fd, static_cast<mode_t>(permissions & 07777));
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    return new FileStream(f);
}

int OpenNew(const std::string& path) {
    // Never through a link or a file that is already there, whoever put it there.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary files of a save: "<file>.tmp." and six letters or digits, unique per save.
constexpr char kTempInfix[] = ".tmp.";
constexpr int kTempSuffixLength = 6;
// A leftover that cannot be told apart from a save in progress by its lock (a file system
// without locks, or the fixed temporary name of earlier versions, which never locked it) is
// taken for abandoned only when it has not been written to for this long.
constexpr int kAbandonedSeconds = 10 * 60;

bool IsTempName(const std::string& name, const std::string& file) {
    const std::string prefix = file + kTempInfix;
    if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool OldEnough(const struct stat& st) { return std::time(nullptr) - st.st_mtime >= kAbandonedSeconds; }

// Removes one leftover temporary file in folder dir, unless a save may still be writing it.
// A save holds a lock on its file from the moment it has made it until it has renamed or
// removed it, so a file whose lock can be taken belongs to a save that has ended (one that
// was killed, most likely); the name is checked again under the lock, so that what goes is
// the file that was tested.
void ClearLeftover(int dir, const std::string& name, bool locksKnown) {
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        unlinkat(dir, name.c_str(), 0);  // no save makes a link: something planted; its target stays
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    bool abandoned = false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) abandoned = locksKnown || OldEnough(st);
    else if (errno != EWOULDBLOCK) abandoned = OldEnough(st);  // no locks here: age alone decides
    struct stat opened, now;
    if (abandoned && fstat(fd, &opened) == 0 && fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(opened, now))
        unlinkat(dir, name.c_str(), 0);
    ::close(fd);
}

void ClearLeftovers(const std::string& folder, const std::string& file) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    const int listing = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        ::close(dir);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (IsTempName(name, file) || name == file + ".tmp") found.push_back(name);
    }
    closedir(d);
    for (const std::string& name : found) ClearLeftover(dir, name, name != file + ".tmp");
    ::close(dir);
}

// Six letters and digits no other save is likely to pick; the game's own random generator is
// left alone (its sequence belongs to the game).  The process and the moment are mixed into
// every pick, so that copies forked from one process do not pick alike.
std::string TempSuffix() {
    static uint64_t state = static_cast<uint64_t>(std::time(nullptr));
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t z = (state += 0x9E3779B97F4A7C15ull) ^ now ^ (static_cast<uint64_t>(::getpid()) << 40);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::string suffix;
    for (int i = 0; i < kTempSuffixLength; ++i, z /= 62) suffix += kAlphabet[z % 62];
    return suffix;
}

}  // namespace

TStream* CreateNewFile(const std::string& path, int permissions) {
    const int fd = OpenNew(path);
    return fd < 0 ? nullptr : WriteStreamOn(fd, permissions);
}

TStream* CreateTempFileBeside(const std::string& target, int permissions, std::string& tempPath) {
    const std::string folder = FolderOf(target);
    const std::string file = NameOf(target);
    ClearLeftovers(folder, file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/" + file + kTempInfix + TempSuffix();
        const int fd = OpenNew(path);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // another save's name: pick again
            return nullptr;
        }
        // Held until the stream is freed: the lock tells every other save that this file is
        // being written.  A save that cleared the name in the moment before the lock was
        // taken has left this file nameless: it is dropped and another name is picked.
        int locked;
        do locked = flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat mine, named;
        if (fstat(fd, &mine) != 0 || stat(path.c_str(), &named) != 0 || !SameFile(mine, named)) {
            ::close(fd);
            continue;
        }
        TStream* s = WriteStreamOn(fd, permissions);
        if (!s) {
            ::unlink(path.c_str());
            return nullptr;
        }
        tempPath = path;
        return s;
    }
    return nullptr;
}

bool CopyFileContents(TStream* from, TStream* to) {
    auto* in = dynamic_cast<FileStream*>(from);
    auto* out = dynamic_cast<FileStream*>(to);
    if (!in || !out || !in->file || !out->file || out->failed || std::fflush(out->file) != 0) return false;
    const int src = fileno(in->file), dst = fileno(out->file);
    struct stat st;
    if (fstat(src, &st) != 0) return false;
    const off_t size = st.st_size;
    // Runs of zeros are left as holes, so that a large file of zeros costs no disk space
    // (and no time where the file system can say where its data lies).
    std::vector<char> buf(1 << 16);
    off_t pos = 0;
    while (pos < size) {
        off_t data = lseek(src, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // nothing but a hole up to the end
            data = pos;                 // the file system cannot tell: read it all
        }
        off_t hole = lseek(src, data, SEEK_HOLE);
        if (hole < 0 || hole <= data) hole = size;
        for (pos = data; pos < hole;) {
            const ssize_t n = pread(src, buf.data(), static_cast<size_t>(std::min<off_t>(hole - pos, off_t(buf.size()))), pos);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) return false;
                pos = hole;
                break;
            }
            const bool zeros = std::all_of(buf.begin(), buf.begin() + n, [](char c) { return c == 0; });
            for (ssize_t done = 0; !zeros && done < n;) {
                const ssize_t w = pwrite(dst, buf.data() + done, static_cast<size_t>(n - done), pos + done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    out->failed = true;
                    return false;
                }
                done += w;
            }
            pos += n;
        }
    }
    if (ftruncate(dst, size) != 0) {
        out->failed = true;
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename itself is on the disk only once its folder is.
    const int dir = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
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

// ---------------------------------------------------------------------------------------
// Sockets.

TSocket* CreateTCPSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto* s = new TSocket;
    s->fd = fd;
    return s;
}

int HostIp(const std::string& host) {
    if (host.empty()) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return 0;
    const auto* addr = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    const uint32_t ip = ntohl(addr->sin_addr.s_addr);
    freeaddrinfo(res);
    return static_cast<int>(ip);
}

int HostIp(const std::string& host, int timeoutMs) {
    in_addr numeric{};
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) return static_cast<int>(ntohl(numeric.s_addr));
    // The system's look-up has no time limit of its own: it runs on a helper thread that is
    // left to finish by itself when the time runs out.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int ip = 0;
    };
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host] {
            const int ip = HostIp(host);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->ip = ip;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return 0;
    }
    const int64_t end = plat::SteadyMs() + std::max(timeoutMs, 0);
    std::unique_lock<std::mutex> lock(lookup->mutex);
    for (;;) {
        const int64_t left = end - plat::SteadyMs();
        lookup->done.wait_for(lock, std::chrono::milliseconds(std::clamp<int64_t>(left, 0, kEventSliceMs)),
                              [&] { return lookup->finished; });
        if (lookup->finished) return lookup->ip;
        if (plat::SteadyMs() >= end) return 0;
        lock.unlock();
        TakeInEvents();
        lock.lock();
    }
}

void WaitTakingEvents(int milliseconds) {
    for (int done = 0; done < milliseconds; done += kEventSliceMs) {
        Delay(std::min(kEventSliceMs, milliseconds - done));
        TakeInEvents();
    }
}

int ConnectSocket(TSocket* socket, int ip, int port, int timeoutMs) {
    if (!socket || socket->fd < 0 || port <= 0 || port > 65535) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(static_cast<uint32_t>(ip));
    const int flags = fcntl(socket->fd, F_GETFL, 0);
    fcntl(socket->fd, F_SETFL, flags | O_NONBLOCK);
    int r = connect(socket->fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    bool ok = r == 0;
    if (!ok && errno == EINPROGRESS && WaitFor(socket->fd, POLLOUT, timeoutMs, socket->deadline)) {
        int err = 0;
        socklen_t len = sizeof err;
        ok = getsockopt(socket->fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    // The socket stays non-blocking: every later read and write waits by poll, so none of
    // them can outlast its time-out or the deadline.
    if (!ok) fcntl(socket->fd, F_SETFL, flags);
    if (ok) {
        const int one = 1;
        setsockopt(socket->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return ok ? 1 : 0;
}

void SetSocketTimeout(TSocket* socket, int waitTimeoutMs) {
    if (socket) socket->waitTimeoutMs = waitTimeoutMs < 0 ? 0 : waitTimeoutMs;
}

void SetSocketDeadline(TSocket* socket, int msFromNow) {
    if (socket) socket->deadline = plat::SteadyMs() + std::max(msFromNow, 0);
}

TStream* CreateSocketStream(TSocket* socket, int autoClose) {
    if (!socket || socket->fd < 0) return nullptr;
    return new SocketStream(socket, autoClose != 0);
}

// Like streams, a closed socket keeps its object: a second close does nothing.
void CloseSocket(TSocket* socket) {
    if (!socket || socket->fd < 0) return;
    ::close(socket->fd);
    socket->fd = -1;
}

void FreeStream(TStream* s) {
    if (!s) return;
    s->Close();
    delete s;
}

void FreeSocket(TSocket* socket) {
    CloseSocket(socket);
    delete socket;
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
