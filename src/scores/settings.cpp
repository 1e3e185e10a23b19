#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include "scores/scores.h"

namespace fs = std::filesystem;

namespace {

// What loading found, which decides what saving may do with the file.
enum class Found { Nothing, Settings, Damaged, Unreadable };
Found found = Found::Nothing;
std::string foundPath;     // the path loading looked at
std::string damagedBytes;  // a damaged file as it was, kept beside the new one on saving

void SetDefaultSettings() { ApplyDefaultSettings(); }

std::string Slashes(std::string path) {
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

void Unreadable(const std::string& path, const std::string& why) {
    std::fprintf(stderr,
                 "Warning: the settings file %s cannot be read (%s); using the default settings, and the file is "
                 "left as it is\n",
                 path.c_str(), why.c_str());
    found = Found::Unreadable;
    SetDefaultSettings();
}

// The file a path finally names, following symbolic links; false for a loop of links.
bool FollowLinks(fs::path& p) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return true;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) return false;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return false;
}

// Writes a whole file anew beside target and renames it into place: a crash or a full disk
// half-way never damages what was there, and the old file's permission bits stay.
bool WriteReplacing(const fs::path& target, const std::function<void(TStream*)>& fill) {
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    const int permissions = fs::is_regular_file(old) ? int(old.permissions() & fs::perms::mask) : -1;
    const std::string temp = target.string() + ".tmp";
    TStream* out = CreateNewFile(temp, permissions);
    if (!out) {
        // A temporary file left by a crash, or a link planted there: take the name away (a
        // link's target is untouched) and try once more, again only for a file made new.
        const fs::file_status there = fs::symlink_status(temp, ec);
        if (fs::is_symlink(there) || fs::is_regular_file(there)) {
            fs::remove(temp, ec);
            out = CreateNewFile(temp, permissions);
        }
    }
    if (!out) return false;
    fill(out);
    Flush(out);
    const bool failed = StreamFailed(out);
    FreeStream(out);
    if (failed || !ReplaceFile(temp, target.string())) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

std::string SettingsPath() { return Slashes(HomeFolder + "/Documents/QuillfenSettings.dat"); }

int LoadSettings() {
    const std::string path = SettingsPath();
    found = Found::Nothing;
    foundPath = path;
    damagedBytes.clear();
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        Unreadable(path, ec.message());
        return 0;
    }
    if (!fs::exists(st)) {
        SetDefaultSettings();  // no file yet: the defaults, and no file is made until saving
        return 0;
    }
    if (!fs::is_regular_file(st)) {
        Unreadable(path, "it is not a regular file");
        return 0;
    }
    errno = 0;
    TStream* in = ReadFile(path);
    if (!in) {
        Unreadable(path, errno ? std::strerror(errno) : "it cannot be opened");
        return 0;
    }
    int values[9];
    try {
        for (int& v : values) v = ReadInt(in);
    } catch (const GameError&) {
        const bool readError = StreamFailed(in);
        FreeStream(in);
        if (readError) {
            Unreadable(path, "a read error");
            return 0;
        }
        // A file cut short inside the numbers says nothing trustworthy: start from the
        // defaults, and keep a copy of it for when the save replaces it.
        std::ifstream copy(path, std::ios::binary);
        damagedBytes.assign(std::istreambuf_iterator<char>(copy), {});
        std::fprintf(stderr,
                     "Warning: the settings file %s is damaged (too short); using the default settings, and it is "
                     "kept as %s.damaged when the settings are saved\n",
                     path.c_str(), path.c_str());
        found = Found::Damaged;
        SetDefaultSettings();
        return 0;
    }
    // Everything is read before anything is taken over, so that a read error half-way leaves
    // the defaults and start-up's table, not half a file.
    std::string name = ReadLine(in);
    std::string rows[10][4];
    for (auto& row : rows)
        for (std::string& text : row) text = ReadLine(in);
    const bool readError = StreamFailed(in);
    FreeStream(in);
    if (readError) {
        Unreadable(path, "a read error");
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
    Playername = std::move(name);
    for (int row = 0; row < 10; ++row) {
        HighscoreNames[row] = std::move(rows[row][0]);
        HighscoreScores[row] = std::move(rows[row][1]);
        HighscoreLevels[row] = std::move(rows[row][2]);
        HighscoreDifficulty[row] = std::move(rows[row][3]);
    }
    found = Found::Settings;
    return 0;
}

int SaveSettings() {
    const std::string path = SettingsPath();
    if (path != foundPath) found = Found::Nothing;  // loading looked elsewhere (a new home folder)
    if (found == Found::Unreadable) {
        // What could not be read may still hold the player's settings: leave it alone.
        std::fprintf(stderr,
                     "Warning: the settings file %s could not be read at start, so this run's settings are not saved "
                     "over it\n",
                     path.c_str());
        return 0;
    }
    std::error_code ec;
    if (!fs::is_directory(fs::path(path).parent_path(), ec)) return 0;  // no Documents folder: not saved

    // A settings file that is a link is written through to the file it names.
    fs::path target(path);
    bool ok = FollowLinks(target);
    if (ok && found == Found::Damaged && fs::exists(target, ec)) {
        // The damaged file is kept beside the new one before it is replaced.
        ok = WriteReplacing(path + ".damaged", [](TStream* out) { WriteBytes(out, damagedBytes); });
    }
    ok = ok && WriteReplacing(target, [](TStream* out) {
        for (int v :
             {leftkey, rightkey, upkey, downkey, firekey, SoundON, MusicON, Fullscreen, PersonalHighScore})
            WriteInt(out, v);
        WriteLine(out, Playername);
        for (int row = 0; row < 10; ++row) {
            WriteLine(out, HighscoreNames[row]);
            WriteLine(out, HighscoreScores[row]);
            WriteLine(out, HighscoreLevels[row]);
            WriteLine(out, HighscoreDifficulty[row]);
        }
    });
    if (!ok) std::fprintf(stderr, "Warning: could not save the settings to %s\n", path.c_str());
    return 0;
}
