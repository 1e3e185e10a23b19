// The file pieces of a safe save: temporary files of their own, held while written, and the
// copy of a whole file that keeps its zeros as holes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Folder {
    fs::path path = fs::temp_directory_path() / ("quillfen-files-" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

// Data, holes and written zeros in every order, chunk edges not falling on the copy's own
// blocks: the copy is byte for byte the file, from its start wherever the reader stands.
TEST(FileCopy, CopiesEveryByteAndLeavesZerosAsHoles) {
    Folder dir;
    const fs::path from = dir.path / "from.dat", to = dir.path / "to.dat";
    {
        std::ofstream f(from, std::ios::binary);
        f << "head";
        f.seekp(3 << 20);  // a hole
        std::string data(70001, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251 + 1);
        f << data << std::string(300000, '\0') << "tail";
    }
    ASSERT_EQ(::truncate(from.c_str(), (8 << 20) + 3), 0);  // ends in a hole
    TStream* in = ReadFile(from.string());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadLine(in).substr(0, 4), "head");  // the copy starts from the start regardless
    TStream* out = CreateNewFile(to.string());
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(CopyFileContents(in, out));
    Flush(out);
    EXPECT_FALSE(StreamFailed(out));
    FreeStream(out);
    FreeStream(in);
    EXPECT_EQ(Slurp(to), Slurp(from));
    struct stat st {};
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_LT(st.st_blocks * 512, 2 << 20) << "the zeros were written out";

    // Only files copy.
    TStream* memory = OpenMemoryStream("bytes");
    out = CreateNewFile((dir.path / "other.dat").string());
    EXPECT_FALSE(CopyFileContents(memory, out));
    FreeStream(out);
    FreeStream(memory);
}

// Each temporary file has a name of its own, and is locked for as long as its stream lives.
TEST(FileCopy, TemporaryFilesAreUniqueAndHeldWhileWritten) {
    Folder dir;
    const std::string target = (dir.path / "Settings.dat").string();
    std::string first, second;
    TStream* a = CreateTempFileBeside(target, 0640, first);
    TStream* b = CreateTempFileBeside(target, -1, second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(first, second);
    const std::regex pattern(".*/Settings\\.dat\\.tmp\\.[A-Za-z0-9]{6}");
    EXPECT_TRUE(std::regex_match(first, pattern)) << first;
    EXPECT_TRUE(std::regex_match(second, pattern)) << second;
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    auto held = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        return locked;
    };
    EXPECT_TRUE(held(first));
    WriteLine(a, "written");
    Flush(a);
    // A third save clears no file that is being written.
    std::string third;
    TStream* c = CreateTempFileBeside(target, -1, third);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Slurp(first), "written\r\n");
    EXPECT_TRUE(fs::exists(second));
    FreeStream(a);
    EXPECT_FALSE(held(first));
    // Once its writer is gone, the file is a leftover, and the next save clears it.
    FreeStream(c);
    c = CreateTempFileBeside(target, -1, third);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    FreeStream(b);
    FreeStream(c);
    EXPECT_EQ(CreateTempFileBeside((dir.path / "no-such-folder" / "x.dat").string(), -1, third), nullptr);
}

}  // namespace
