// The crash-safe replace of a file, as the settings file's save makes it: a new file never
// made through a link or over a file already there, a temporary file of its own beside the
// target (locked while it is written, so that the next save clears only what a killed one
// left), its contents synced to the disk, and the rename into place with its folder synced.
// Apart from streams.cpp because none of it is reading or writing lines: it only hands out
// file streams (stream_types.h) and works on the file system around them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/stream_types.h"

using plat::FileStream;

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
