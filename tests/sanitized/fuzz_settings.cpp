// Feeds arbitrary bytes to the settings reader as the settings file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HomeFolder = Home();
    FILE* f = std::fopen(SettingsPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::freopen("/dev/null", "w", stderr);  // the damaged-file warning is expected
    LoadSettings();
    // Whatever was read must save and load back to the same values.
    const std::string name = Playername;
    const int best = PersonalHighScore;
    SaveSettings();
    LoadSettings();
    if (Playername.find('\n') == std::string::npos && Playername.find('\r') == std::string::npos &&
        Playername.find('\0') == std::string::npos && (Playername != name || PersonalHighScore != best))
        __builtin_trap();
    return 0;
}
