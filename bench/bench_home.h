#pragma once
// A temporary HOME for the benchmarks, with a settings file naming a player (music and sound
// on), so that start-up goes straight to the main menu instead of the name prompt.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

inline std::string MakeBenchHome(const std::string& prefix) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::create_directories(home / "Documents");
    std::ofstream out(home / "Documents" / "QuillfenSettings.dat", std::ios::binary);
    const int values[9] = {37, 39, 38, 40, 162, 1, 1, 0, 0};
    for (int v : values)
        for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xFF));
    out << "Benchmark\r\n";
    return home.string();
}
