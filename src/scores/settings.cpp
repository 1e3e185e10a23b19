#include <cstdio>
#include <filesystem>
#include <system_error>

#include "scores/scores.h"

namespace {

void SetDefaultSettings() {
    leftkey = 37;
    rightkey = 39;
    upkey = 38;
    downkey = 40;
    firekey = 162;
    SoundON = 1;
    MusicON = 1;
    Fullscreen = 0;
    PersonalHighScore = 0;
    Playername = "player1";
}

std::string Slashes(std::string path) {
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

}  // namespace

std::string SettingsPath() { return Slashes(HomeFolder + "/Documents/QuillfenSettings.dat"); }

int LoadSettings() {
    const std::string path = SettingsPath();
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !IsRegularFile(path)) {
        std::fprintf(stderr, "Warning: %s is not a regular file; using the default settings\n", path.c_str());
        SetDefaultSettings();
        return 0;
    }
    TStream* in = ReadFile(path);
    if (!in) {
        SetDefaultSettings();
        return 0;
    }
    int values[9];
    try {
        for (int& v : values) v = ReadInt(in);
    } catch (const GameError&) {
        // A file cut short inside the numbers says nothing trustworthy: start from the
        // defaults, and leave the file alone until the normal save at the end.
        FreeStream(in);
        std::fprintf(stderr, "Warning: %s is damaged (too short); using the default settings\n", path.c_str());
        SetDefaultSettings();
        return 0;
    }
    leftkey = values[0];
    rightkey = values[1];
    upkey = values[2];
    downkey = values[3];
    firekey = values[4];
    SoundON = values[5];
    MusicON = values[6];
    Fullscreen = values[7];
    PersonalHighScore = values[8];
    Playername = ReadLine(in);
    for (int row = 0; row < 10; ++row) {
        HighscoreNames[row] = ReadLine(in);
        HighscoreScores[row] = ReadLine(in);
        HighscoreLevels[row] = ReadLine(in);
        HighscoreDifficulty[row] = ReadLine(in);
    }
    FreeStream(in);
    return 0;
}

int SaveSettings() {
    const std::string path = SettingsPath();
    const std::filesystem::path target(path);
    std::error_code ec;
    if (!std::filesystem::is_directory(target.parent_path(), ec)) return 0;  // no Documents folder: not saved

    // Write a fresh file beside the old one and rename it into place, so a crash or a full
    // disk half-way never damages the settings that were there.
    const std::string temp = path + ".tmp";
    TStream* out = WriteFile(temp);
    if (!out) {
        std::fprintf(stderr, "Warning: could not save the settings to %s\n", path.c_str());
        return 0;
    }
    for (int v : {leftkey, rightkey, upkey, downkey, firekey, SoundON, MusicON, Fullscreen, PersonalHighScore})
        WriteInt(out, v);
    WriteLine(out, Playername);
    for (int row = 0; row < 10; ++row) {
        WriteLine(out, HighscoreNames[row]);
        WriteLine(out, HighscoreScores[row]);
        WriteLine(out, HighscoreLevels[row]);
        WriteLine(out, HighscoreDifficulty[row]);
    }
    Flush(out);
    const bool failed = StreamFailed(out);
    FreeStream(out);
    if (failed) {
        std::filesystem::remove(temp, ec);
        std::fprintf(stderr, "Warning: could not save the settings to %s\n", path.c_str());
        return 0;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        std::fprintf(stderr, "Warning: could not save the settings to %s\n", path.c_str());
    }
    return 0;
}
