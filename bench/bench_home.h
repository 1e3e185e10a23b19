#pragma once
// A temporary HOME for the benchmarks, with a settings file of the default settings but for
// a player's name, so that start-up goes straight to the main menu instead of the name prompt.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "startup/globals.h"

inline std::string MakeBenchHome(const std::string& prefix) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::create_directories(home / "Documents");
    std::ofstream out(home / "Documents" / "QuillfenSettings.dat", std::ios::binary);
    const SettingsValues& d = kDefaultSettings;
    const int values[9] = {d.leftkey, d.rightkey,  d.upkey,      d.downkey,          d.firekey,
                           d.SoundON, d.MusicON, d.Fullscreen, d.PersonalHighScore};
    for (int v : values)
        for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xFF));
    out << "Benchmark\r\n";
    return home.string();
}
