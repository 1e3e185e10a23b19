// The pictures and sounds built into the program, in their registration order.
#pragma once
#include <cstddef>

struct EmbeddedFile {
    const char* name;           // registered name, e.g. "gfx\\level.png"
    const unsigned char* data;
    size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[60];
