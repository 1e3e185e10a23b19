#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "scores/scores.h"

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
        for (int i = 0; i < 10; ++i) {
            HighscoreNames[i] = "..........";
            HighscoreScores[i] = "-";
            HighscoreLevels[i] = "-";
            HighscoreDifficulty[i] = " ";
        }
        leftkey = 37, rightkey = 39, upkey = 38, downkey = 40, firekey = 162;
        SoundON = 1, MusicON = 1, Fullscreen = 0, PersonalHighScore = 0;
        Playername = "player1";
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
};

std::string Le(int v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((unsigned(v) >> (8 * i)) & 0xFF);
    return s;
}

TEST_F(SettingsFile, PathUsesForwardSlashes) {
    EXPECT_EQ(SettingsPath(), home.string() + "/Documents/QuillfenSettings.dat");
}

TEST_F(SettingsFile, DefaultsAreSavedByteForByte) {
    LoadSettings();  // no file: defaults, nothing created
    EXPECT_FALSE(fs::exists(File()));
    SaveSettings();
    std::string expected = Le(37) + Le(39) + Le(38) + Le(40) + Le(162) + Le(1) + Le(1) + Le(0) + Le(0) + "player1\r\n";
    for (int i = 0; i < 10; ++i) expected += "..........\r\n-\r\n-\r\n \r\n";
    EXPECT_EQ(Bytes().size(), 255u);
    EXPECT_EQ(Bytes(), expected);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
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

TEST_F(SettingsFile, ShortOrStrangeFilesGiveDefaults) {
    // 36 bytes: the numbers load, every text is empty.
    Write(Le(1) + Le(2) + Le(3) + Le(4) + Le(5) + Le(0) + Le(0) + Le(1) + Le(7));
    LoadSettings();
    EXPECT_EQ(leftkey, 1);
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

TEST_F(SettingsFile, NoDocumentsFolderMeansNothingSaved) {
    fs::remove_all(home / "Documents");
    SaveSettings();
    EXPECT_FALSE(fs::exists(home / "Documents"));
}

TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile) {
    Playername = "Keeper";
    SaveSettings();
    const std::string before = Bytes();
    // A read-only folder: the temporary file cannot be made, so nothing is replaced.
    if (::geteuid() == 0) {
        // root ignores folder permissions; make the temporary name a folder instead.
        fs::create_directories(File().string() + ".tmp");
    } else {
        fs::permissions(home / "Documents", fs::perms::owner_read | fs::perms::owner_exec);
    }
    Playername = "Lost";
    testing::internal::CaptureStderr();
    SaveSettings();
    std::string err = testing::internal::GetCapturedStderr();
    fs::permissions(home / "Documents", fs::perms::owner_all);
    EXPECT_EQ(Bytes(), before);
    EXPECT_NE(err.find("could not save"), std::string::npos);
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// What the save does with what it finds where the settings go: nothing that was there is
// lost, nothing outside the settings file is written through, the file keeps its mode.
TEST_F(SettingsFile, SavingKeepsWhatWasThere) {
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
        {"stale temporary file",
         [&] {
             Write(good);
             std::ofstream(File().string() + ".tmp", std::ios::binary) << "half a save";
         },
         [&](const std::string&, const std::string&) {
             EXPECT_EQ(Bytes().substr(36, 7), "Saved\r\n");
             EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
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

}  // namespace
