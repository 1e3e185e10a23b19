#include <cstring>

#include "startup/startup.h"

namespace {
const char kGlyphs[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz?!-,.:;'()<>/+@{} ";
constexpr int kQuestionGlyph = 62;
constexpr int kSpaceGlyph = 79;

int GlyphOf(char ch) {
    if (ch == '\0') return kQuestionGlyph;
    const char* p = std::strchr(kGlyphs, ch);
    if (!p) return kQuestionGlyph;
    int g = int(p - kGlyphs);
    return (g < 0 || g > 79) ? kQuestionGlyph : g;
}
}  // namespace

void WriteFont(const std::string& text, float x, float y, int size) {
    // The left edge is truncated toward zero once, so x 20.5 at size 15 starts at pixel 307.
    const int base = int(x * float(size));
    const float top = y * 20.0f;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        int g = GlyphOf(text[size_t(i)]);
        if (g < kSpaceGlyph) DrawImage(FontGFX, float(base + i * size), top, g);
    }
}

void CentreText(const std::string& text, float row, int size) {
    if (size <= 0) return;  // nothing sensible to centre on; never divide by zero
    const size_t w = size_t(1024 / size);
    std::string padded = text;
    do {
        padded = " " + padded + " ";
    } while (padded.size() < w);
    WriteFont(padded, 0.0f, row, size);
}

void TextFrame() {
    SetBlend(ALPHABLEND);
    SetAlpha(0.25f);
    SetColor(128, 128, 128);
    for (int row = 0; row <= 11; ++row)
        for (int column = 0; column <= 15; ++column) DrawImage(SantaGFX, float(column * 64), float(row * 64), 10);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    DrawImage(EmptydialogGFX, 284.0f, 284.0f);
}

int RectsOverlap(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2) {
    if (x1 > x2 + w2 || x1 + w1 < x2 || y1 > y2 + h2 || y1 + h1 < y2) return 0;
    return 1;
}
