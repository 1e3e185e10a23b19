#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "scores/scores.h"
#include "startup/data.h"
#include "startup/startup.h"

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    fs::path home;
    void SetUp() override {
        home = fs::temp_directory_path() / ("quillfen-settings-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home / "Documents");
        HomeFolder = home.string();
        BlankScoreTable();
        ApplyDefaultSettings();
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path File() const { return home / "Documents" / "QuillfenSettings.dat"; }
    std::string Bytes() const {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& bytes) const {
        std::ofstream out(File(), std::ios::binary);
        out << bytes;
    }
    // Names in Documents other than the settings file and its damaged copy: what saves left.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(home / "Documents")) {
            const std::string name = e.path().filename().string();
            if (name != "QuillfenSettings.dat" && name != "QuillfenSettings.dat.damaged") names.push_back(name);
        }
        return names;
    }
};

std::string Le(int v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((unsigned(v) >> (8 * i)) & 0xFF);
    return s;
}

TEST_F(SettingsFile, PathUsesForwardSlashes) {
    EXPECT_EQ(SettingsPath(), home.string() + "/Documents/QuillfenSettings.dat");
}

// The home folder is taken as it stands: a backslash in its name stays, and the file is found
// and saved there.
TEST_F(SettingsFile, AHomeFolderWithABackslashIsUsedAsItStands) {
    const fs::path odd = home / "snow\\drift";
    fs::create_directories(odd / "Documents");
    HomeFolder = odd.string();
    EXPECT_EQ(SettingsPath(), odd.string() + "/Documents/QuillfenSettings.dat");
    LoadSettings();
    Playername = "Drifter";
    testing::internal::CaptureStderr();
    SaveSettings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(fs::exists(odd / "Documents" / "QuillfenSettings.dat"));
    EXPECT_FALSE(fs::exists(home / "snow"));
    Playername = "x";
    LoadSettings();
    EXPECT_EQ(Playername, "Drifter");
}

TEST_F(SettingsFile, DefaultsAreSavedByteForByte) {
    LoadSettings();  // no file: defaults, nothing created
    EXPECT_FALSE(fs::exists(File()));
    SaveSettings();
    std::string expected = Le(37) + Le(39) + Le(38) + Le(40) + Le(162) + Le(1) + Le(1) + Le(0) + Le(0) + "player1\r\n";
    for (int i = 0; i < 10; ++i) expected += "..........\r\n-\r\n-\r\n \r\n";
    EXPECT_EQ(Bytes().size(), 255u);
    EXPECT_EQ(Bytes(), expected);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFile, EveryFieldSurvivesARoundTrip) {
    leftkey = 65, rightkey = 68, upkey = 87, downkey = 83, firekey = 32;
    SoundON = 0, MusicON = 0, Fullscreen = 1, PersonalHighScore = -1;
    Playername = std::string("Snow \xE9 fox");
    for (int i = 0; i < 10; ++i) {
        HighscoreNames[i] = "name" + std::to_string(i);
        HighscoreScores[i] = std::to_string(1000 - i);
        HighscoreLevels[i] = std::to_string(i + 1);
        HighscoreDifficulty[i] = i % 2 ? "x" : " ";
    }
    SaveSettings();
    EXPECT_EQ(Bytes().substr(32, 4), Le(-1));
    leftkey = rightkey = upkey = downkey = firekey = SoundON = MusicON = Fullscreen = PersonalHighScore = 0;
    Playername.clear();
    for (int i = 0; i < 10; ++i) HighscoreNames[i] = HighscoreScores[i] = HighscoreLevels[i] = HighscoreDifficulty[i] = "";
    LoadSettings();
    EXPECT_EQ(leftkey, 65);
    EXPECT_EQ(rightkey, 68);
    EXPECT_EQ(upkey, 87);
    EXPECT_EQ(downkey, 83);
    EXPECT_EQ(firekey, 32);
    EXPECT_EQ(SoundON, 0);
    EXPECT_EQ(MusicON, 0);
    EXPECT_EQ(Fullscreen, 1);
    EXPECT_EQ(PersonalHighScore, -1);
    EXPECT_EQ(Playername, std::string("Snow \xE9 fox"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(HighscoreNames[i], "name" + std::to_string(i));
        EXPECT_EQ(HighscoreScores[i], std::to_string(1000 - i));
        EXPECT_EQ(HighscoreLevels[i], std::to_string(i + 1));
        EXPECT_EQ(HighscoreDifficulty[i], i % 2 ? "x" : " ");
    }
}

TEST_F(SettingsFile, LineEndingsAndStrayCarriageReturns) {
    std::string ints = Le(37) + Le(39) + Le(38) + Le(40) + Le(162) + Le(1) + Le(1) + Le(0) + Le(123456);
    Write(ints + "Ho\rlly\nAnna\r\n950\n3");  // LF only, a CR inside a line, a last line without LF
    LoadSettings();
    EXPECT_EQ(PersonalHighScore, 123456);
    EXPECT_EQ(Playername, "Holly");
    EXPECT_EQ(HighscoreNames[0], "Anna");
    EXPECT_EQ(HighscoreScores[0], "950");
    EXPECT_EQ(HighscoreLevels[0], "3");
    EXPECT_EQ(HighscoreDifficulty[0], "");
    EXPECT_EQ(HighscoreNames[9], "");
}

// The file is read in blocks: a line's end (LF, NUL, CR LF) and a stray CR read alike at
// every place about a block's seam, and what follows the line is read from the right place.
TEST_F(SettingsFile, LinesReadAlikeAcrossTheReadingBlocks) {
    const std::string ints = Le(37) + Le(39) + Le(38) + Le(40) + Le(162) + Le(1) + Le(1) + Le(0) + Le(7);
    struct Mark {
        const char* what;
        std::string bytes;
    };
    const Mark marks[] = {{"LF", "\n"}, {"NUL", std::string(1, '\0')}, {"CR LF", "\r\n"}, {"stray CR", "\r"}};
    for (const size_t block : {size_t(64) << 10, size_t(128) << 10}) {
        for (const Mark& mark : marks) {
            for (size_t at = block - 36 - 2; at <= block - 36 + 2; ++at) {
                SCOPED_TRACE(std::string(mark.what) + " at name byte " + std::to_string(at));
                const std::string head(at, 'n');
                Write(ints + head + mark.bytes + "tail\nAnna\n950\n");
                LoadSettings();
                if (mark.bytes == "\r") {
                    EXPECT_EQ(Playername, head + "tail");
                    EXPECT_EQ(HighscoreNames[0], "Anna");
                } else {
                    EXPECT_EQ(Playername, head);
                    EXPECT_EQ(HighscoreNames[0], "tail");
                    EXPECT_EQ(HighscoreScores[0], "Anna");
                }
            }
        }
    }
}

// A name of N bytes loads in one copy of it: the loading's peak memory, measured in a child
// process, grows by little more than N (by 2 N and more when the line was read byte by byte
// into a string that doubled as it grew).  The time it takes is measured by the benchmark.
TEST_F(SettingsFile, AHugeNameLoadsInAboutItsOwnSize) {
    constexpr size_t kName = size_t(96) << 20;
    {
        std::ofstream out(File(), std::ios::binary);
        out << Le(37) + Le(39) + Le(38) + Le(40) + Le(162) + Le(1) + Le(1) + Le(0) + Le(7);
        const std::string slice(size_t(1) << 20, 'q');
        for (size_t done = 0; done < kName; done += slice.size()) out << slice;
        out << "\r\nAnna\r\n950\r\n";
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        Playername.clear();
        Playername.shrink_to_fit();
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        const long before = u.ru_maxrss;
        LoadSettings();
        ::getrusage(RUSAGE_SELF, &u);
        const long report[3] = {before, u.ru_maxrss,
                                Playername.size() == kName && Playername.back() == 'q' && HighscoreNames[0] == "Anna"};
        if (::write(pipeFds[1], report, sizeof report) != sizeof report) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    long report[3] = {0, 0, 0};
    const bool got = ::read(pipeFds[0], report, sizeof report) == sizeof report;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report[2], 1) << "the whole name, and the table after it";
    const long grewKb = report[1] - report[0];
    EXPECT_LT(grewKb, long(kName / 1024 * 13 / 10)) << "the peak grew by " << grewKb << " kB for a name of "
                                                     << kName / 1024 << " kB";
}

TEST_F(SettingsFile, ShortOrStrangeFilesGiveDefaults) {
    // 36 bytes: the numbers load, every text is empty.
    Write(Le(65) + Le(68) + Le(87) + Le(83) + Le(32) + Le(0) + Le(0) + Le(1) + Le(7));
    LoadSettings();
    EXPECT_EQ(leftkey, 65);
    EXPECT_EQ(PersonalHighScore, 7);
    EXPECT_EQ(Playername, "");

    // Cut inside the numbers: defaults, the program goes on, and the file is left untouched.
    const std::string cut = Le(65) + Le(66) + "\x01\x02";
    Write(cut);
    LoadSettings();
    EXPECT_EQ(leftkey, 37);
    EXPECT_EQ(firekey, 162);
    EXPECT_EQ(Playername, "player1");
    EXPECT_EQ(Bytes(), cut);

    // A folder where the file should be: defaults.
    fs::remove(File());
    fs::create_directories(File());
    leftkey = 1;
    LoadSettings();
    EXPECT_EQ(leftkey, 37);
}

// Every name under root (links not followed), with the bytes of each file and the target of
// each link: what a save that makes nothing must leave as it was.
std::vector<std::string> TreeOf(const fs::path& root) {
    std::vector<std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string entry = e.path().string();
        if (e.is_symlink()) {
            entry += " -> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            entry += ": " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        tree.push_back(entry);
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

// The Documents folder is never made: with none there (or something else in its place) a save
// writes nothing, anywhere, and says so once on standard error, naming the folder.
TEST_F(SettingsFile, NoDocumentsFolderMeansNothingSavedAndAWarningNamingIt) {
    const fs::path docs = home / "Documents";
    const fs::path elsewhere = home / "elsewhere";
    const std::string noFolder = "Warning: the settings were not saved: there is no folder " + docs.string();
    struct Case {
        const char* what;
        std::function<void()> make;  // what stands where the folder should be
        std::string said;
    };
    const Case cases[] = {
        {"no folder", [] {}, noFolder + "\n"},
        {"a link to nothing", [&] { fs::create_symlink(elsewhere, docs); }, noFolder + "\n"},
        {"a file", [&] { std::ofstream(docs) << "mine"; },
         noFolder + " (something that is not a folder has its name)\n"},
        {"a loop of links", [&] { fs::create_symlink(docs, docs); },
         "Warning: could not save the settings to " + File().string() + " (Too many levels of symbolic links)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(docs);
        c.make();
        const std::vector<std::string> before = TreeOf(home);
        Playername = "Lost";
        testing::internal::CaptureStderr();
        SaveSettings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(TreeOf(home), before) << "the save made or changed something";
        EXPECT_FALSE(fs::exists(elsewhere));
    }
}

TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile) {
    Playername = "Keeper";
    SaveSettings();
    const std::string before = Bytes();
    // A read-only folder: the temporary file cannot be made, so nothing is replaced.  Root
    // ignores folder permissions: for root the writing fails instead, at a file size limit.
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit before_limit = limit;
    void (*before_signal)(int) = SIG_DFL;
    if (::geteuid() == 0) {
        before_signal = std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    } else {
        fs::permissions(home / "Documents", fs::perms::owner_read | fs::perms::owner_exec);
    }
    Playername = "Lost";
    testing::internal::CaptureStderr();
    SaveSettings();
    std::string err = testing::internal::GetCapturedStderr();
    if (::geteuid() == 0) {
        ::setrlimit(RLIMIT_FSIZE, &before_limit);
        std::signal(SIGXFSZ, before_signal);
    }
    fs::permissions(home / "Documents", fs::perms::owner_all);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Bytes(), before);
    EXPECT_NE(err.find("could not save"), std::string::npos);
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets a file's (or a link's own) modification time back by age.
void AgeBy(const fs::path& p, std::chrono::seconds age) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= age.count();
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// What the save does with what it finds where the settings go: nothing that was there is
// lost, nothing outside the settings file is written through, the file keeps its mode.
TEST_F(SettingsFile, SavingKeepsWhatWasThere) {
    int heldOpen = -1;
    const std::string good = Le(65) + Le(68) + Le(87) + Le(83) + Le(32) + Le(1) + Le(0) + Le(0) + Le(4242) + "Old\r\n";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::function<void(const std::string& loadErr, const std::string& saveErr)> check;
    };
    const fs::path elsewhere = home / "elsewhere";
    const std::vector<Case> cases = {
        {"read-only file",
         [&] {
             Write(good);
             fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(Mode(File()), 0444u);
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
         }},
        {"private file",
         [&] {
             Write(good);
             fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
         },
         [&](const std::string&, const std::string&) { EXPECT_EQ(Mode(File()), 0600u); }},
        {"file that is a link",
         [&] {
             fs::create_directories(elsewhere);
             std::ofstream(elsewhere / "real.dat", std::ios::binary) << good;
             fs::permissions(elsewhere / "real.dat", fs::perms::owner_read | fs::perms::owner_write);
             fs::create_symlink("../elsewhere/real.dat", File());
         },
         [&](const std::string&, const std::string&) {
             EXPECT_TRUE(fs::is_symlink(File()));
             EXPECT_EQ(ReadAll(elsewhere / "real.dat").substr(36, 7), "Saved\r\n");
             EXPECT_EQ(Mode(elsewhere / "real.dat"), 0600u);
             EXPECT_FALSE(fs::exists(elsewhere / "real.dat.tmp"));
             EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
             EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
             EXPECT_TRUE(Leftovers().empty());
         }},
        {"damaged file",
         [&] { Write(std::string("\x25\x00\x00\x00\x27\x00", 6)); },
         [&](const std::string& loadErr, const std::string&) {
             EXPECT_NE(loadErr.find("damaged"), std::string::npos) << loadErr;
             EXPECT_EQ(ReadAll(File().string() + ".damaged"), std::string("\x25\x00\x00\x00\x27\x00", 6));
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
         }},
        {"planted temporary link",
         [&] {
             Write(good);
             fs::create_directories(elsewhere);
             std::ofstream(elsewhere / "victim", std::ios::binary) << "precious";
             fs::create_symlink(elsewhere / "victim", File().string() + ".tmp");
         },
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(ReadAll(elsewhere / "victim"), "precious");
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
             EXPECT_FALSE(fs::exists(fs::symlink_status(File().string() + ".tmp")));
         }},
        {"stale temporary file of an earlier version",
         [&] {
             Write(good);
             std::ofstream(File().string() + ".tmp", std::ios::binary) << "half a save";
             AgeBy(File().string() + ".tmp", std::chrono::hours(1));
         },
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
             EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
         }},
        {"fresh temporary file of an earlier version",
         [&] {
             Write(good);
             std::ofstream(File().string() + ".tmp", std::ios::binary) << "being written";
         },
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
             EXPECT_EQ(ReadAll(File().string() + ".tmp"), "being written");
         }},
        {"leftovers of killed saves",
         [&] {
             Write(good);
             std::ofstream(File().string() + ".tmp.k1LLed", std::ios::binary) << "half a save";
             std::ofstream(File().string() + ".tmp.0ldone", std::ios::binary) << "half a save";
             AgeBy(File().string() + ".tmp.0ldone", std::chrono::hours(24));
             fs::create_directories(elsewhere);
             std::ofstream(elsewhere / "victim", std::ios::binary) << "precious";
             fs::create_symlink(elsewhere / "victim", File().string() + ".tmp.pl4nt3");
         },
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
             EXPECT_TRUE(Leftovers().empty());
             EXPECT_EQ(ReadAll(elsewhere / "victim"), "precious");
         }},
        {"temporary file another save is writing",
         [&] {
             Write(good);
             const std::string other = File().string() + ".tmp.Other1";
             std::ofstream(other, std::ios::binary) << "another copy's save";
             heldOpen = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(::flock(heldOpen, LOCK_EX), 0);
         },
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
             EXPECT_EQ(ReadAll(File().string() + ".tmp.Other1"), "another copy's save");
             EXPECT_EQ(Leftovers(), std::vector<std::string>{"QuillfenSettings.dat.tmp.Other1"});
             ::close(heldOpen);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.plant();
        testing::internal::CaptureStderr();
        LoadSettings();
        const std::string loadErr = testing::internal::GetCapturedStderr();
        Playername = "Saved";
        testing::internal::CaptureStderr();
        SaveSettings();
        const std::string saveErr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(saveErr, "");
        c.check(loadErr, saveErr);
    }
}

// A file that is there but cannot be read gives the defaults with a warning, and this run
// never writes over it.  Root reads every file, so the check runs in a child that has given
// up root (or as the user the tests run as).
TEST_F(SettingsFile, AnUnreadableFileIsNeverWrittenOver) {
    const std::string good = Le(65) + Le(68) + Le(87) + Le(83) + Le(32) + Le(1) + Le(0) + Le(0) + Le(4242) + "Old\r\n";
    Write(good);
    fs::permissions(File(), fs::perms::owner_write);  // 0200: not even its owner may read it
    // A folder anybody may write to, so that only the settings code can keep the file.
    fs::permissions(home / "Documents", fs::perms::all);
    fs::permissions(home, fs::perms::all);
    const fs::path errFile = home / "stderr.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 2);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        leftkey = 1;
        Playername = "x";
        LoadSettings();
        if (leftkey != 37 || Playername != "player1") ::_exit(11);
        Playername = "Overwriter";
        SaveSettings();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10: could not give up root, 11: not the defaults";
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Bytes(), good);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
    const std::string err = ReadAll(errFile);
    // One warning when loading and one when the save leaves the file alone, both naming it.
    const size_t first = err.find(File().string());
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find(File().string(), first + 1), std::string::npos) << err;
    EXPECT_NE(err.find("not saved"), std::string::npos) << err;
}

// A damaged file whose ".damaged" name is taken by something that is not a file (a folder,
// a pipe; and further names taken too, one by a link): the damaged bytes still go beside it,
// to the first free name ".damaged.1", ".2" ..., never through a link and never over what is
// there (a second run keeps its own copy too), a warning names where they went, and the new
// settings are saved on every run.
TEST_F(SettingsFile, ADamagedNameTakenByAFolderKeepsTheCopyAtAFreshName) {
    const std::string damaged("\x25\x00\x00\x00\x27\x00", 6);
    const std::string plain = File().string() + ".damaged";
    const fs::path elsewhere = home / "elsewhere";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::vector<std::string> copies;  // where the damaged bytes are after each of two runs
    };
    const std::vector<Case> cases = {
        {"a folder",
         [&] {
             fs::create_directories(plain + "/inside");
             std::ofstream(plain + "/inside/kept", std::ios::binary) << "the player's";
         },
         {plain + ".1", plain + ".2"}},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(plain.c_str(), 0600), 0); }, {plain + ".1", plain + ".2"}},
        {"a folder, and the next names a folder and a link",
         [&] {
             fs::create_directories(plain);
             fs::create_directories(plain + ".1");
             fs::create_directories(elsewhere);
             std::ofstream(elsewhere / "victim", std::ios::binary) << "precious";
             fs::create_symlink(elsewhere / "victim", plain + ".2");
         },
         {plain + ".3", plain + ".4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.plant();
        const fs::file_type planted = fs::symlink_status(plain).type();
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "first run" : "second run");
            Write(damaged);
            testing::internal::CaptureStderr();
            LoadSettings();
            const std::string loadErr = testing::internal::GetCapturedStderr();
            EXPECT_NE(loadErr.find("damaged"), std::string::npos) << loadErr;
            Playername = "Saved" + std::to_string(run);
            testing::internal::CaptureStderr();
            SaveSettings();
            const std::string saveErr = testing::internal::GetCapturedStderr();
            const std::string& copy = c.copies[size_t(run)];
            EXPECT_EQ(ReadAll(copy), damaged);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
            EXPECT_NE(saveErr.find(copy), std::string::npos) << saveErr;
            EXPECT_EQ(saveErr.find("could not save"), std::string::npos) << saveErr;
            EXPECT_EQ(Bytes().substr(36, 7), "Saved" + std::to_string(run) + "\r");
        }
        EXPECT_EQ(ReadAll(c.copies[0]), damaged);  // the second run made a copy of its own
        EXPECT_EQ(fs::symlink_status(plain).type(), planted);
        if (fs::exists(plain + "/inside/kept")) {
            EXPECT_EQ(ReadAll(plain + "/inside/kept"), "the player's");
        }
        if (fs::exists(elsewhere / "victim")) {
            EXPECT_EQ(ReadAll(elsewhere / "victim"), "precious");
            EXPECT_TRUE(fs::is_symlink(plain + ".2"));
        }
    }
}

}  // namespace

namespace {

std::string Ints(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += Le(v);
    return s;
}

// Which files are settings and which are damaged: a file whose key bindings are no keys of
// the game (all zeros above all, what a crash can leave) gives the defaults with a warning and
// is kept aside when saving, as a file too short to hold the numbers is; any file of keys the
// game knows loads as it stands, however odd its other values.
TEST_F(SettingsFile, KeyBindingsThatAreNoKeysMakeAFileDamaged) {
    const std::string texts = "Odd\xE9\r\n";
    struct Case {
        const char* what;
        std::string bytes;     // the file; empty: made by grow instead
        off_t grow;            // a sparse file of zeros of this size
        bool damaged;
        int left, fire, sound;  // what loads when not damaged
    };
    const Case cases[] = {
        {"zeros, small", std::string(255, '\0'), 0, true, 0, 0, 0},
        {"zeros, 1 GB sparse", "", off_t(1) << 30, true, 0, 0, 0},
        {"left key 0", Ints({0, 39, 38, 40, 162, 1, 1, 0, 0}) + texts, 0, true, 0, 0, 0},
        {"fire key 1000", Ints({37, 39, 38, 40, 1000, 1, 1, 0, 0}) + texts, 0, true, 0, 0, 0},
        {"down key -40", Ints({37, 39, 38, -40, 162, 1, 1, 0, 0}) + texts, 0, true, 0, 0, 0},
        {"up key 58, between the digits and the letters", Ints({37, 39, 58, 40, 162, 1, 1, 0, 0}) + texts, 0,
         true, 0, 0, 0},
        {"right key 255, the table's end row", Ints({37, 255, 38, 40, 162, 1, 1, 0, 0}) + texts, 0, true, 0, 0, 0},
        {"odd keys the game knows", Ints({8, 226, 13, 191, 163, 1, 0, 1, 99}) + texts, 0, false, 8, 163, 1},
        {"odd switches and score", Ints({65, 68, 87, 83, 32, 7, -1, 2, INT32_MIN}) + texts, 0, false, 65, 32, 7},
        {"keys only, nothing after", Ints({192, 189, 187, 219, 221, 0, 0, 0, 0}), 0, false, 192, 221, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.grow) {
            std::ofstream(File(), std::ios::binary).close();
            ASSERT_EQ(::truncate(File().c_str(), c.grow), 0);
        } else {
            Write(c.bytes);
        }
        HighscoreNames[0] = "Kept";
        testing::internal::CaptureStderr();
        LoadSettings();
        const std::string loadErr = testing::internal::GetCapturedStderr();
        if (c.damaged) {
            EXPECT_NE(loadErr.find("damaged"), std::string::npos) << loadErr;
            EXPECT_EQ(leftkey, 37);
            EXPECT_EQ(firekey, 162);
            EXPECT_EQ(SoundON, 1);
            EXPECT_EQ(Playername, "player1");
            EXPECT_EQ(HighscoreNames[0], "Kept");  // the table keeps start-up's rows
        } else {
            EXPECT_EQ(loadErr, "");
            EXPECT_EQ(leftkey, c.left);
            EXPECT_EQ(firekey, c.fire);
            EXPECT_EQ(SoundON, c.sound);
        }
        SaveSettings();
        const fs::path kept = File().string() + ".damaged";
        EXPECT_EQ(fs::exists(kept), c.damaged);
        if (c.damaged && c.grow) {
            // The copy is whole, yet its zeros take no room on the disk.
            struct stat st {};
            ASSERT_EQ(::stat(kept.c_str(), &st), 0);
            EXPECT_EQ(st.st_size, c.grow);
            EXPECT_LT(st.st_blocks * 512, 1 << 20);
        } else if (c.damaged) {
            EXPECT_EQ(ReadAll(kept), c.bytes);
        }
        // What was saved loads as settings again.
        testing::internal::CaptureStderr();
        LoadSettings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(leftkey, c.damaged ? 37 : c.left);
    }
}

// Every binding the key redefinition can make is a key of the table, so every file the game
// writes loads back as it was.
TEST_F(SettingsFile, EveryKeyOfTheTableLoadsAsABinding) {
    // The table's rows as the game reads them, up to its end row (255, "n/a").
    std::vector<KeyName> rows;
    RestoreData(DataLabel::KeyNames);
    for (int code = ReadDataInt(); code != 255; code = ReadDataInt()) rows.push_back({code, ReadDataString()});
    ASSERT_EQ(rows.size(), 103u);
    for (size_t i = 0; i < rows.size(); ++i) {
        leftkey = rightkey = upkey = downkey = firekey = rows[i].code;
        SaveSettings();
        leftkey = rightkey = upkey = downkey = firekey = 0;
        testing::internal::CaptureStderr();
        LoadSettings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << rows[i].name;
        EXPECT_EQ(firekey, rows[i].code) << rows[i].name;
        EXPECT_EQ(leftkey, rows[i].code) << rows[i].name;
    }
    EXPECT_FALSE(fs::exists(File().string() + ".damaged"));
}

}  // namespace

namespace {

// The file as SaveSettings writes it with the start-up table and this name.
std::string SavedBytes(const std::string& name) {
    std::string bytes = Ints({37, 39, 38, 40, 162, 1, 1, 0, 0}) + name + "\r\n";
    for (int i = 0; i < 10; ++i) bytes += "..........\r\n-\r\n-\r\n \r\n";
    return bytes;
}

// Two copies of the game saving at once, over and over, while one or the other is killed at
// a random moment: the file is always one copy's whole file and loads as it, no save that
// ran to its end reports a failure, and what killed saves leave behind is cleared by the next
// save.  Each round is bounded in saves; the whole test in rounds and, once it has run a
// round of each kind (one copy killed, both, none), in time: a slow machine runs fewer rounds,
// never fewer kinds.
TEST_F(SettingsFile, TwoCopiesSavingAtOnceWhileBeingKilledLeaveAWholeFile) {
    const std::string names[2] = {std::string(1 << 20, 'a'), std::string(1 << 20, 'b')};
    const std::string whole[2] = {SavedBytes(names[0]), SavedBytes(names[1])};
    constexpr int kSavesPerCopy = 12;
    const auto start = std::chrono::steady_clock::now();
    uint64_t rnd = 0x51ED5EEDu;
    int rounds = 0, kills = 0, completed = 0;
    int cutShort = 0;  // kills that left a half-written file behind: the kill came mid-save
    constexpr int kEveryKindOfRound = 3;
    for (; rounds < kEveryKindOfRound ||
           (rounds < 30 && std::chrono::steady_clock::now() - start < std::chrono::seconds(40));
         ++rounds) {
        pid_t copies[2];
        for (int c = 0; c < 2; ++c) {
            const fs::path errFile = home / ("stderr-" + std::to_string(c) + ".txt");
            copies[c] = ::fork();
            ASSERT_GE(copies[c], 0);
            if (copies[c] == 0) {
                const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                ::dup2(fd, 2);
                Playername = names[c];
                for (int i = 0; i < kSavesPerCopy; ++i) SaveSettings();
                ::_exit(0);
            }
        }
        // Round by round: one copy is killed part-way, both are (one after the other), or
        // both run to their end.
        const int killed = rounds % 3 == 0 ? 1 : rounds % 3 == 1 ? 2 : 0;
        for (int k = 0; k < killed; ++k) {
            rnd = rnd * 6364136223846793005ull + 1442695040888963407ull;
            ::usleep(useconds_t(2000 + (rnd >> 33) % 40000));
            ::kill(copies[(rounds / 3 + k) % 2], SIGKILL);
        }
        for (int c = 0; c < 2; ++c) {
            int status = 0;
            ASSERT_EQ(::waitpid(copies[c], &status, 0), copies[c]);
            if (WIFSIGNALED(status)) {
                ++kills;
                continue;
            }
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ++completed;
            const std::string err = ReadAll(home / ("stderr-" + std::to_string(c) + ".txt"));
            EXPECT_EQ(err.find("could not save"), std::string::npos) << "round " << rounds << ": " << err;
        }
        const std::string now = Bytes();
        ASSERT_TRUE(now == whole[0] || now == whole[1]) << "round " << rounds << ": a file of " << now.size()
                                                        << " bytes, not a whole save";
        Playername.clear();
        testing::internal::CaptureStderr();
        LoadSettings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(Playername == names[0] || Playername == names[1]) << Playername.size();
        // At most one unfinished file per killed copy, and none once a save has run after it.
        const size_t left = Leftovers().size();
        EXPECT_LE(left, size_t(killed)) << "round " << rounds;
        cutShort += int(left);
    }
    EXPECT_GT(completed, 0);
    Playername = "Last";
    SaveSettings();
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Bytes(), SavedBytes("Last"));
    RecordProperty("rounds", rounds);
    RecordProperty("kills", kills);
    RecordProperty("kills_mid_save", cutShort);
}

}  // namespace
