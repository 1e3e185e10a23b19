// Feeds arbitrary bytes to the settings reader as the settings file; whatever it read must
// save and load back to the same values.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scores/scores.h"

namespace {
std::string Home() {
    static const std::string home = [] {
        std::string h = std::filesystem::temp_directory_path() / ("quillfen-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(h + "/Documents");
        return h;
    }();
    return home;
}

// The damaged-file warning is expected here; it is silenced only while the reader runs, so
// that the fuzzer's and the sanitizers' own reports still reach standard error.
void QuietLoad() {
    static const int devnull = ::open("/dev/null", O_WRONLY);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(devnull, 2);
    LoadSettings();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
}

struct Values {
    std::array<int, 9> numbers;
    std::vector<std::string> lines;
    bool operator==(const Values&) const = default;
};

Values Now() {
    Values v{{leftkey, rightkey, upkey, downkey, firekey, SoundON, MusicON, Fullscreen, PersonalHighScore}, {Playername}};
    for (int row = 0; row < 10; ++row)
        for (const std::string* column : {HighscoreNames, HighscoreScores, HighscoreLevels, HighscoreDifficulty})
            v.lines.push_back(column[row]);
    return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HomeFolder = Home();
    FILE* f = std::fopen(SettingsPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    QuietLoad();
    const Values read = Now();
    SaveSettings();
    QuietLoad();
    if (!(Now() == read)) __builtin_trap();
    return 0;
}
