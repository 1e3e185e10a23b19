#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}  // namespace
