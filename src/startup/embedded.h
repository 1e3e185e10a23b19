// The pictures and sounds built into the program, in their registration order.
#pragma once
#include <cstddef>
#include <span>

struct EmbeddedFile {
    const char* name;           // registered name, e.g. "gfx\\level.png"
    const unsigned char* data;
    size_t size;
};

// Every embedded file.  The generator's embed file defines it from the generator's table of
// registered names (kRegistered, tools/assetgen/main.cpp), which alone says how many there are.
extern const std::span<const EmbeddedFile> kEmbeddedFiles;
