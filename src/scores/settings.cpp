// The settings file: loaded at start-up, saved when the program ends (and when it is made to
// end from outside, after the screens' LeaveSaveFix fixes), each save written whole beside
// the old file and renamed into place.  A damaged file gives the defaults and is kept as a
// copy; one that cannot be read is left alone.  It is the only code that writes the player's
// files, so all of that care stays in one place.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "scores/scores.h"
#include "startup/startup.h"

namespace fs = std::filesystem;

namespace {

// What loading found, which decides what saving may do with the file.
enum class Found { Nothing, Settings, Damaged, Unreadable };
Found found = Found::Nothing;
std::string foundPath;            // the path loading looked at
TStream* damagedFile = nullptr;   // a damaged file, held open as it was found, copied beside
                                  // the new one on saving (held, so that a large one is never
                                  // read into memory and a file put there meanwhile is not
                                  // taken for it)

std::string Slashes(std::string path) {
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

// A key binding the game can have: a key of the key-name table (its end row, "n/a", names
// no key).  Every binding the key redefinition makes is one.
bool KnownKey(int code) { return KeyNameOf(code) != "n/a"; }

void Damaged(TStream* in, const std::string& path, const char* why) {
    // A file that says nothing trustworthy: start from the defaults, and keep a copy of it
    // for when the save replaces it.
    damagedFile = in;
    std::fprintf(stderr,
                 "Warning: the settings file %s is damaged (%s); using the default settings, and it is kept as "
                 "%s.damaged (or, should that name be taken by no file, the first free %s.damaged.N) when the "
                 "settings are saved\n",
                 path.c_str(), why, path.c_str(), path.c_str());
    found = Found::Damaged;
    ApplyDefaultSettings();
}

void Unreadable(const std::string& path, const std::string& why) {
    std::fprintf(stderr,
                 "Warning: the settings file %s cannot be read (%s); using the default settings, and the file is "
                 "left as it is\n",
                 path.c_str(), why.c_str());
    found = Found::Unreadable;
    ApplyDefaultSettings();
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
// half-way never damages what was there, and the old file's permission bits stay.  Each save
// writes a temporary file of its own, so two copies of the game saving at once each put a
// whole file in place (the last rename wins).
bool WriteReplacing(const fs::path& target, const std::function<bool(TStream*)>& fill) {
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    const int permissions = fs::is_regular_file(old) ? int(old.permissions() & fs::perms::mask) : -1;
    std::string temp;
    TStream* out = CreateTempFileBeside(target.string(), permissions, temp);
    if (!out) return false;
    bool ok = fill(out);
    Flush(out);
    ok = ok && !StreamFailed(out) && ReplaceFile(temp, target.string());
    // Removed while still held, so that no other save can take the name meanwhile.
    if (!ok) fs::remove(temp, ec);
    FreeStream(out);
    return ok;
}

// Keeps the damaged file's bytes beside the settings file before it is replaced: as
// "<file>.damaged", written anew and renamed into place like the settings file itself (a link
// there is replaced, never written through), unless that name is taken by something a rename
// cannot replace or that is no file (a folder, say).  The copy then goes to the first name
// "<file>.damaged.1", ".2" ... that nothing takes, made new (never through a link, never over
// anything there), and a warning says where it went.  False when no copy could be made.
bool KeepDamagedCopy(const std::string& path) {
    const std::string plain = path + ".damaged";
    const auto copy = [](TStream* out) { return CopyFileContents(damagedFile, out); };
    std::error_code ec;
    const fs::file_status there = fs::symlink_status(plain, ec);
    if (!fs::exists(there) || fs::is_regular_file(there) || fs::is_symlink(there)) return WriteReplacing(plain, copy);
    for (int n = 1; n <= 1000; ++n) {
        const std::string fresh = plain + "." + std::to_string(n);
        TStream* out = CreateNewFile(fresh);
        if (!out) {
            if (fs::exists(fs::symlink_status(fresh, ec))) continue;  // taken: the next name
            return false;
        }
        bool ok = copy(out);
        Flush(out);
        ok = ok && !StreamFailed(out);
        FreeStream(out);
        if (!ok) {
            fs::remove(fresh, ec);
            return false;
        }
        std::fprintf(stderr,
                     "Warning: %s is taken by something that is not a file, so the damaged settings file is kept as "
                     "%s\n",
                     plain.c_str(), fresh.c_str());
        return true;
    }
    return false;
}

}  // namespace

// The home folder is used as the environment gives it (a backslash in a folder's name is part
// of that name); only the fixed part is written the game's way and turned into slashes.
// With no home folder there is no settings file: never one under the root, which every user
// of the machine shares.
std::string SettingsPath() {
    return HomeFolder.empty() ? std::string() : HomeFolder + Slashes("\\Documents\\QuillfenSettings.dat");
}

int LoadSettings() {
    const std::string path = SettingsPath();
    found = Found::Nothing;
    foundPath = path;
    FreeStream(damagedFile);
    damagedFile = nullptr;
    if (path.empty()) {
        ApplyDefaultSettings();  // no home folder (start-up has said so): the defaults
        return 0;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        Unreadable(path, ec.message());
        return 0;
    }
    if (!fs::exists(st)) {
        ApplyDefaultSettings();  // no file yet: the defaults, and no file is made until saving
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
        if (StreamFailed(in)) {
            FreeStream(in);
            Unreadable(path, "a read error");
            return 0;
        }
        Damaged(in, path, "too short");
        return 0;
    }
    // Bindings that are no key (a file of zeros, what a crash can leave) would leave the hero
    // unable to move: such a file is no settings file.
    if (!std::all_of(values, values + 5, KnownKey)) {
        Damaged(in, path, "its key bindings are not keys the game knows");
        return 0;
    }
    // Everything is read before anything is taken over, so that a read error half-way leaves
    // the defaults and start-up's table, not half a file.
    std::string name = ReadLine(in);
    std::string rows[kScoreTableRows][4];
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
    for (int row = 0; row < kScoreTableRows; ++row) {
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
    if (path.empty()) return 0;  // no home folder: nowhere to save (start-up has warned)
    if (found == Found::Unreadable) {
        // What could not be read may still hold the player's settings: leave it alone.
        std::fprintf(stderr,
                     "Warning: the settings file %s could not be read at start, so this run's settings are not saved "
                     "over it\n",
                     path.c_str());
        return 0;
    }
    std::error_code ec;
    // The folder is never made (a home without one may be so on purpose): no folder, no
    // save, but never a silent one, or the player finds out only when the run is gone.
    const fs::path folder = fs::path(path).parent_path();
    const fs::file_status there = fs::status(folder, ec);
    if (!fs::is_directory(there)) {
        if (there.type() == fs::file_type::not_found)
            std::fprintf(stderr, "Warning: the settings were not saved: there is no folder %s\n", folder.c_str());
        else if (fs::exists(there))
            std::fprintf(stderr,
                         "Warning: the settings were not saved: there is no folder %s (something that is not a "
                         "folder has its name)\n",
                         folder.c_str());
        else
            std::fprintf(stderr, "Warning: could not save the settings to %s (%s)\n", path.c_str(),
                         ec.message().c_str());
        return 0;
    }

    // A settings file that is a link is written through to the file it names.
    fs::path target(path);
    bool ok = FollowLinks(target);
    if (ok && found == Found::Damaged && fs::exists(target, ec)) {
        // The damaged file is kept beside the new one before it is replaced.
        ok = KeepDamagedCopy(path);
    }
    ok = ok && WriteReplacing(target, [](TStream* out) {
        for (int v :
             {leftkey, rightkey, upkey, downkey, firekey, SoundON, MusicON, Fullscreen, PersonalHighScore})
            WriteInt(out, v);
        WriteLine(out, Playername);
        for (int row = 0; row < kScoreTableRows; ++row) {
            WriteLine(out, HighscoreNames[row]);
            WriteLine(out, HighscoreScores[row]);
            WriteLine(out, HighscoreLevels[row]);
            WriteLine(out, HighscoreDifficulty[row]);
        }
        return true;
    });
    if (!ok) std::fprintf(stderr, "Warning: could not save the settings to %s\n", path.c_str());
    return 0;
}

// ---------------------------------------------------------------------------------------
// The save when the game is made to end from outside.

namespace {

// The innermost fix alive; each holds the one around it.
LeaveSaveFix* innermostFix = nullptr;

}  // namespace

LeaveSaveFix::LeaveSaveFix(std::function<void()> fix) : fix_(std::move(fix)), outer_(innermostFix) {
    innermostFix = this;
}

LeaveSaveFix::~LeaveSaveFix() { innermostFix = outer_; }

void SaveSettingsOnLeaving() {
    std::vector<LeaveSaveFix*> fixes;
    for (LeaveSaveFix* f = innermostFix; f; f = f->outer_) fixes.push_back(f);
    for (auto f = fixes.rbegin(); f != fixes.rend(); ++f) (*f)->fix_();
    SaveSettings();
}
