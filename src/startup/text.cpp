// The bitmap font (WriteFont, CentreText) and the screen pieces drawn with it or behind it:
// the dimming checker, the message box's frame and the menus' plain background, with the
// box overlap test (RectsOverlap) that the game and the menus share.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "startup/startup.h"

namespace {
const char* const kGlyphs = kFontGlyphs;
constexpr int kQuestionGlyph = 62;
constexpr int kSpaceGlyph = 79;
constexpr int kGlyphWidth = kFontGlyphWidth;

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
    const float left = x * float(size);
    const float top = y * 20.0f;
    const int64_t n = int64_t(text.size());
    // A text that cannot reach the screen from there draws nothing; past this test every
    // position below fits easily (NaN stops here too).
    const double reach = double(n) * std::fabs(double(size)) + kGlyphWidth;
    if (!(left > -reach && left < kScreenWidth + reach)) return;
    const int64_t base = int64_t(left);
    int64_t i = 0;
    if (size > 0 && base <= -kGlyphWidth) i = (-kGlyphWidth + 1 - base + size - 1) / size;  // first one that shows
    for (; i < n; ++i) {
        const int64_t at = base + i * size;
        // Glyphs only move further out from the first one that starts past the right edge
        // (or, going left, from the first one wholly past the left edge): nothing after it shows.
        if (size > 0 && at >= kScreenWidth) break;
        if (size < 0 && at <= -kGlyphWidth) break;
        if (at >= kScreenWidth || at <= -kGlyphWidth) continue;
        const int g = GlyphOf(text[size_t(i)]);
        if (g < kSpaceGlyph) DrawImage(FontGFX, float(at), top, g);
    }
}

void CentreText(const std::string& text, float row, int size) {
    if (size <= 0) return;  // nothing sensible to centre on; never divide by zero
    // The text is centred by a space before and after it, again and again (at least once),
    // until it is kScreenWidth div size characters long.  Spaces draw nothing, so only the number
    // put in front matters, and the padded text is never built.
    const int64_t w = kScreenWidth / size;
    const int64_t length = int64_t(text.size());
    const int64_t before = length + 2 >= w ? 1 : (w - length + 1) / 2;
    WriteFont(text, float(before), row, size);
}

void DrawDimmingChecker() {
    for (int row = 0; row <= 11; ++row)
        for (int column = 0; column <= 15; ++column) DrawImage(SantaGFX, float(column * 64), float(row * 64), 10);
}

void TextFrame() {
    SetBlend(ALPHABLEND);
    SetAlpha(0.25f);
    SetColor(128, 128, 128);
    DrawDimmingChecker();
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    DrawImage(EmptydialogGFX, kDialogLeft, kDialogTop);
}

int RectsOverlap(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2) {
    if (x1 > x2 + w2 || x1 + w1 < x2 || y1 > y2 + h2 || y1 + h1 < y2) return 0;
    return 1;
}

void Ramme(int header) {
    Cls();
    DrawImage(MenugenericGFX, 0, 0);
    if (header != 123) DrawImage(MenuheadersGFX, 64, 48, 3);
}
