// Small pictures and sounds made in memory for the platform tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// An 8-bit RGB PNG of w x h pixels (0xRRGGBB values), optionally with a gAMA chunk, optionally
// interlaced.
std::vector<unsigned char> RgbPng(int w, int h, const std::vector<uint32_t>& rgb, bool withGamma = false,
                                  bool interlaced = false);
// A palette PNG of 1, 2, 4 or 8 bits a pixel; pixels are indices into palette (0xRRGGBB).
std::vector<unsigned char> PalettePng(int w, int h, const std::vector<uint8_t>& index,
                                      const std::vector<uint32_t>& palette, int bitDepth = 8);
// A 16-bit RGB PNG; samples are 16-bit per channel, r g b per pixel.
std::vector<unsigned char> Rgb16Png(int w, int h, const std::vector<uint16_t>& samples);

// An Ogg Vorbis file of a sine tone.
std::vector<unsigned char> SineOgg(int channels, int rate, double seconds, double hz, float amplitude);

// Keeps fixture bytes alive for the whole test program and registers them (IncbinAdd).
void Register(const std::string& name, std::vector<unsigned char> bytes);

}  // namespace fixtures
