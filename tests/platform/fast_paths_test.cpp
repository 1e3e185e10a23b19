// The shortcuts taken for speed must not show: the headless copy path for masked pictures
// gives SDL's own blended pixels, skipped drawing leaves the game's state alone, and
// pictures and sounds decoded ahead of their loads are the ones the loads would have made.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "fixtures.h"
#include "harness/harness.h"
#include "platform/internal.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "startup/embedded.h"
#include "support/handles.h"

namespace {

// A 40 x 24 strip of two 20 x 24 cells with scattered pure black (transparent) pixels,
// runs of every length and fully transparent rows.
std::vector<uint32_t> HoleyPixels() {
    std::mt19937 rng(11);
    std::vector<uint32_t> px(40 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool hole = y == 5 || (rng() % 3 == 0);
            px[static_cast<size_t>(y * 40 + x)] = hole ? 0 : (rng() & 0xFFFFFF) | 0x010101;
        }
    return px;
}

// What SDL's software renderer makes of the same draws on the same background.
struct Reference {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Reference() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Fill(int x, int w, uint32_t rgb) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb), 255);
        const SDL_Rect r{x, 0, w, 768};
        SDL_RenderFillRect(renderer, &r);
    }
    void Draw(const TImage* img, int frame, float x, float y) {
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, img->width, img->height);
        SDL_UpdateTexture(t, nullptr, img->cells[static_cast<size_t>(frame)].data(), img->width * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        const SDL_Rect d{int(std::floor(x)), int(std::floor(y)), img->width, img->height};
        SDL_RenderCopy(renderer, t, nullptr, &d);
        SDL_RenderFlush(renderer);
        SDL_DestroyTexture(t);
    }
    uint32_t Pixel(int x, int y) const {
        return 0xFF000000u | (static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFFu);
    }
};

TEST(FastPaths, MaskedPicturesDrawTheSamePixelsAsSdlBlendingAtEveryEdge) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    fixtures::Register("gfx\\holey.png", fixtures::RgbPng(40, 24, HoleyPixels()));
    harness::Reset();
    ASSERT_TRUE(Graphics(1024, 768));
    TImage* img = keep(LoadAnimImage("IncBin::gfx\\holey.png", 20, 24, 0, 2, 9));
    ASSERT_NE(img, nullptr);
    Reference ref;
    // A striped background, so that what the transparent pixels leave shows.
    SetBlend(SOLIDBLEND);
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = 0x102030u * static_cast<uint32_t>(i + 1) & 0xFFFFFF;
        SetColor(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
        DrawRect(float(i * 64), 0, 64, 768);
        ref.Fill(i * 64, 64, rgb);
    }
    SetColor(255, 255, 255);
    const struct {
        float x, y;
        int blend;
    } draws[] = {
        {100.75f, 50.5f, MASKBLEND}, {300, 60, ALPHABLEND}, {-7, 100, MASKBLEND},  {1010, 100, ALPHABLEND},
        {500, -11, MASKBLEND},       {500, 760, MASKBLEND}, {-19, -23, MASKBLEND}, {1023, 767, ALPHABLEND},
        {-20, 300, MASKBLEND},       {1024, 300, MASKBLEND}, {101, 52, MASKBLEND}, {-1e6f, 5, MASKBLEND},
    };
    int n = 0;
    for (const auto& d : draws) {
        SetBlend(d.blend);
        DrawImage(img, d.x, d.y, n % 2);
        ref.Draw(img, n % 2, d.x, d.y);
        ++n;
    }
    std::vector<uint32_t> got;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ReadTarget(got, w, h));
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (got[static_cast<size_t>(y * w + x)] != ref.Pixel(x, y) && ++differing <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(differing, 0);

    // A grabbed cell that is grabbed again draws its new pixels.
    TImage* grab = keep(CreateImage(8, 8, 1, MASKEDIMAGE));
    GrabImage(grab, 100, 50);
    DrawImage(grab, 700, 400);
    EXPECT_EQ(GrabPixel(700, 400), GrabPixel(100, 50));
    SetBlend(SOLIDBLEND);
    SetColor(9, 99, 199);
    DrawRect(100, 50, 8, 8);
    SetBlend(MASKBLEND);
    SetColor(255, 255, 255);
    GrabImage(grab, 100, 50);
    DrawImage(grab, 700, 400);
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(703, 404)), 0xFF0963C7u);
}

// A whole screen of colours, none black, or with one pure black (transparent) pixel.
std::vector<uint32_t> ScreenPixels(bool withHole) {
    std::mt19937 rng(5);
    std::vector<uint32_t> px(1024 * 768);
    for (uint32_t& p : px) p = (rng() & 0xFFFFFF) | 0x010101;
    if (withHole) px[400 * 1024 + 500] = 0;
    return px;
}

// Cls on the headless target may be put off until the target is drawn on or read, and a
// fully opaque whole-screen picture drawn next replaces it; whatever comes after the clear,
// the target must hold what clearing first and then drawing gives.
TEST(FastPaths, AfterAClearEveryDrawAndReadSeesTheClearedTarget) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    fixtures::Register("gfx\\screen.png", fixtures::RgbPng(1024, 768, ScreenPixels(false)));
    fixtures::Register("gfx\\screenhole.png", fixtures::RgbPng(1024, 768, ScreenPixels(true)));
    fixtures::Register("gfx\\holey3.png", fixtures::RgbPng(40, 24, HoleyPixels()));
    harness::Reset();
    ASSERT_TRUE(Graphics(1024, 768));
    TImage* screen = keep(LoadImage("IncBin::gfx\\screen.png"));
    TImage* screenHole = keep(LoadImage("IncBin::gfx\\screenhole.png"));
    TImage* holey = keep(LoadAnimImage("IncBin::gfx\\holey3.png", 20, 24, 0, 2, 9));
    ASSERT_TRUE(screen && screenHole && holey);

    struct Case {
        const char* name;
        std::function<void(Reference&)> draw;  // draws on the target and on the reference alike
    };
    const Case cases[] = {
        {"nothing", [](Reference&) {}},
        {"a shape", [](Reference& ref) {
             SetBlend(SOLIDBLEND);
             SetColor(40, 80, 120);
             DrawRect(0, 0, 64, 768);
             ref.Fill(0, 64, 0x285078);
         }},
        {"a masked sprite", [&](Reference& ref) {
             DrawImage(holey, 300, 200, 1);
             ref.Draw(holey, 1, 300, 200);
         }},
        {"the whole screen", [&](Reference& ref) {
             DrawImage(screen, 0, 0);
             ref.Draw(screen, 0, 0, 0);
         }},
        {"the whole screen a fraction off the corner, then a sprite", [&](Reference& ref) {
             DrawImage(screen, 0.5f, 0.25f);
             ref.Draw(screen, 0, 0.5f, 0.25f);
             DrawImage(holey, 1010, 760, 0);
             ref.Draw(holey, 0, 1010, 760);
         }},
        {"the whole screen with a transparent pixel", [&](Reference& ref) {
             DrawImage(screenHole, 0, 0);
             ref.Draw(screenHole, 0, 0, 0);
         }},
        {"a shape, then the whole screen with a transparent pixel over it", [&](Reference& ref) {
             SetBlend(SOLIDBLEND);
             SetColor(40, 80, 120);
             DrawRect(448, 0, 64, 768);
             ref.Fill(448, 64, 0x285078);
             SetBlend(ALPHABLEND);
             SetColor(255, 255, 255);
             DrawImage(screenHole, 0, 0);
             ref.Draw(screenHole, 0, 0, 0);
         }},
        {"the whole screen tinted", [&](Reference& ref) {
             SetColor(128, 255, 255);
             DrawImage(screen, 0, 0);
             SDL_Texture* t = SDL_CreateTexture(ref.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                1024, 768);
             SDL_UpdateTexture(t, nullptr, screen->cells[0].data(), 1024 * 4);
             SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
             SDL_SetTextureColorMod(t, 128, 255, 255);
             SDL_RenderCopy(ref.renderer, t, nullptr, nullptr);
             SDL_RenderFlush(ref.renderer);
             SDL_DestroyTexture(t);
         }},
    };
    for (const Case& c : cases) {
        // Something on the target first, which the clear must remove.
        SetBlend(SOLIDBLEND);
        SetColor(200, 30, 90);
        DrawRect(0, 0, 1024, 768);
        Cls();
        SetBlend(ALPHABLEND);
        SetColor(255, 255, 255);
        Reference ref;
        ref.Fill(0, 1024, 0);
        c.draw(ref);
        SetColor(255, 255, 255);
        SetBlend(ALPHABLEND);

        // Every way of reading the target sees the same.
        std::vector<uint32_t> got;
        int w = 0, h = 0;
        ASSERT_TRUE(plat::ReadTarget(got, w, h));
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (got[static_cast<size_t>(y * w + x)] != ref.Pixel(x, y) && ++differing <= 3)
                    ADD_FAILURE() << c.name << ": pixel " << x << "," << y;
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(GrabPixel(500, 400)), ref.Pixel(500, 400)) << c.name;
        TImage* grab = keep(CreateImage(4, 4, 1, 0));
        GrabImage(grab, 1020, 764);
        EXPECT_EQ(grab->cells[0][15], ref.Pixel(1023, 767)) << c.name;
    }
}

TEST(FastPaths, SkippedDrawingLeavesTheTargetAndResetEndsIt) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    fixtures::Register("gfx\\holey2.png", fixtures::RgbPng(40, 24, HoleyPixels()));
    harness::Reset();
    ASSERT_TRUE(Graphics(1024, 768));
    TImage* img = keep(LoadImage("IncBin::gfx\\holey2.png"));
    SetColor(200, 100, 50);
    DrawRect(0, 0, 64, 64);
    harness::SetDrawingSkipped(true);
    SetColor(1, 2, 3);  // the drawing state still changes
    Cls();
    DrawRect(0, 0, 64, 64);
    DrawText("x", 0, 0);
    DrawLine(0, 0, 63, 63);
    DrawOval(0, 0, 64, 64);
    SetColor(255, 255, 255);
    DrawImage(img, 0, 0);
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(10, 10)), 0xFFC86432u);
    int r, g, b;
    SetColor(1, 2, 3);
    GetColor(r, g, b);
    EXPECT_EQ(r * 10000 + g * 100 + b, 10203);
    harness::Reset();
    ASSERT_TRUE(harness::DisplayOpen());
    SetColor(7, 7, 7);
    DrawRect(0, 0, 4, 4);
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(1, 1)), 0xFF070707u);
}

// The names of the functions platform.h declares in its sections on pictures and on the
// display and drawing (from "Pictures." up to "Input."), overloads once.
std::set<std::string> DeclaredPictureAndDrawingCalls() {
    std::ifstream in(QUILLFEN_PLATFORM_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    const size_t from = header.find("// Pictures.");
    const size_t to = header.find("// Input.", from);
    if (from == std::string::npos || to == std::string::npos) return {};
    std::istringstream lines(header.substr(from, to - from));
    const std::regex declaration(R"(^\s*(?:const\s+)?[A-Za-z_][\w:]*(?:<[^>]*>)?[\s*&]+([A-Za-z_]\w*)\s*\()");
    std::set<std::string> names;
    int depth = 0;  // inside a struct's braces: its members are not the platform's calls
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find("//"));
        std::smatch m;
        if (depth == 0 && std::regex_search(line, m, declaration)) names.insert(m[1]);
        for (char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    }
    return names;
}

// A still screen knows its frame is still on the target while TargetChanges stands
// (src/startup/still_frame.h): every call that may change the target, or a picture drawn on
// it, moves the count, and a present, a read of the target or an input poll never does.
// Every picture and drawing call platform.h declares has its case here, so that a call added
// there fails this test until it is held to what it does to the count.
TEST(FastPaths, EveryCallThatMayChangeTheTargetMovesTheChangeCountAndNothingElse) {
    testsupport::Handles keep;
    fixtures::Register("gfx\\holey4.png", fixtures::RgbPng(40, 24, HoleyPixels()));
    harness::Reset();
    ASSERT_TRUE(Graphics(1024, 768));
    TImage* img = keep(LoadImage("IncBin::gfx\\holey4.png"));
    TPixmap* pixmap = keep(LoadPixmap("IncBin::gfx\\holey4.png"));
    struct Case {
        const char* what;  // the calls of platform.h it makes, each a word, and how
        std::function<void()> call;
        bool moves;
    };
    const Case cases[] = {
        {"LoadImage LoadAnimImage CreateImage LoadPixmap: loads",
         [&keep] {
             keep(LoadImage("IncBin::gfx\\holey4.png"));
             keep(LoadAnimImage("IncBin::gfx\\holey4.png", 20, 24, 0, 2));
             keep(CreateImage(4, 4));
             keep(LoadPixmap("IncBin::gfx\\holey4.png"));
         },
         false},
        {"ImageWidth ImageHeight ImageFrames ImagePixelOpaque ImagePixel ImagesCollide: a picture read",
         [img] { ImageWidth(img), ImageHeight(img), ImageFrames(img), ImagePixelOpaque(img, 0, 1, 1),
                 ImagePixel(img, 0, 1, 1), ImagesCollide(img, 0, 0, 0, img, 3, 3, 1); },
         false},
        {"PixmapWidth PixmapHeight ReadPixel: a colour map read",
         [pixmap] { PixmapWidth(pixmap), PixmapHeight(pixmap), ReadPixel(pixmap, 1, 1); }, false},
        {"GraphicsOpen PrepareGraphics SetAppTitle SetIcon TargetChanges: the display asked or named",
         [] { GraphicsOpen(), PrepareGraphics(1024, 768), SetAppTitle("Quillfen"), SetIcon(), TargetChanges(); },
         false},
        {"GetColor GetAlpha GetBlend GetDrawingState: the drawing state read",
         [] {
             int r, g, b;
             GetColor(r, g, b), GetAlpha(), GetBlend(), GetDrawingState();
         },
         false},
        {"Cls", [] { Cls(); }, true},
        {"DrawImage", [img] { DrawImage(img, 5, 5); }, true},
        {"DrawImage off the target", [img] { DrawImage(img, 5000, 5); }, true},
        {"DrawRect", [] { DrawRect(1, 1, 3, 3); }, true},
        {"DrawLine", [] { DrawLine(1, 1, 9, 9); }, true},
        {"DrawOval", [] { DrawOval(1, 1, 9, 9); }, true},
        {"DrawText", [] { DrawText("a", 1, 1); }, true},
        {"GrabImage", [img] { GrabImage(img, 0, 0); }, true},
        {"Graphics", [] { Graphics(1024, 768); }, true},
        {"harness::Reset", [] { harness::Reset(); }, true},
        {"Flip", [] { Flip(-1); }, false},
        {"Flip(0)", [] { Flip(0); }, false},
        {"GrabPixel GetPixel", [] { GrabPixel(3, 3), GetPixel(4, 4); }, false},
        {"GrabScreen",
         [] {
             std::vector<uint32_t> pixels;
             GrabScreen(pixels);
         },
         false},
        {"SetColor SetAlpha SetBlend SetDrawingState: the drawing state",
         [] { SetColor(1, 2, 3), SetAlpha(0.5f), SetBlend(LIGHTBLEND), SetDrawingState(DrawingState{}); },
         false},
        {"input", [] { KeyHit(27), MouseHit(1), FlushKeys(), PollSystem(); }, false},
    };
    std::set<std::string> held;
    for (const Case& c : cases) {
        const uint64_t before = TargetChanges();
        c.call();
        EXPECT_EQ(TargetChanges() != before, c.moves) << c.what;
        std::istringstream words(c.what);
        for (std::string word; words >> word;) held.insert(word.back() == ':' ? word.substr(0, word.size() - 1) : word);
    }
    const std::set<std::string> declared = DeclaredPictureAndDrawingCalls();
    ASSERT_TRUE(declared.count("DrawImage") && declared.count("GrabImage") && declared.count("Flip"))
        << "the picture and drawing calls were not found in " << QUILLFEN_PLATFORM_HEADER;
    for (const std::string& name : declared)
        EXPECT_TRUE(held.count(name)) << name << " is declared in platform.h among the picture and drawing calls, and "
                                      << "no case here holds it to what it does to TargetChanges (add one)";
    // GrabScreen reads what GrabPixel reads, row by row.
    SetColor(255, 255, 255);
    SetBlend(ALPHABLEND);
    DrawImage(img, 100, 200);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(GrabScreen(pixels));
    ASSERT_EQ(pixels.size(), size_t(1024) * 768);
    for (int y = 195; y < 230; y += 3)
        for (int x = 95; x < 145; x += 2) ASSERT_EQ(pixels[size_t(y) * 1024 + x], uint32_t(GrabPixel(x, y))) << x << "," << y;
}

TEST(FastPaths, DecodedAheadLoadsYieldWhatDecodingAtTheLoadYieldsAndFailWhereItFails) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    fixtures::Register("gfx\\ahead.png", fixtures::RgbPng(40, 24, HoleyPixels()));
    fixtures::Register("snd\\ahead48.ogg", fixtures::SineOgg(1, 48000, 0.3, 330.0, 0.4f));
    fixtures::Register("snd\\ahead44.ogg", fixtures::SineOgg(2, 44100, 0.2, 550.0, 0.4f));
    fixtures::Register("gfx\\broken.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
    fixtures::Register("snd\\broken.ogg", {'O', 'g', 'g', 'S', 0, 1, 2, 3});
    harness::Reset();
    plat::ShutdownAudio();  // as before the program's first sound load
    PrefetchEmbeddedFiles();
    PrefetchEmbeddedFiles();  // a second call adds nothing twice
    // Decoding ahead does not start the audio output: the first sound load does.
    EXPECT_EQ(plat::CurrentAudioOutput(), plat::AudioOutput::NotStarted);
    // libpng's complaint comes out at the load, as when the load decodes.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadAnimImage("IncBin::gfx\\broken.png", 4, 4, 0, 1, 9), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libpng error: truncated PNG data\n");
    EXPECT_EQ(LoadSound("IncBin::snd\\broken.ogg", 0), nullptr);
    EXPECT_EQ(plat::CurrentAudioOutput(), plat::AudioOutput::NotStarted);
    TSound* first48 = keep(LoadSound("IncBin::snd\\ahead48.ogg", 0));
    EXPECT_EQ(plat::CurrentAudioOutput(), plat::AudioOutput::Virtual);
    TSound* first44 = keep(LoadSound("IncBin::snd\\ahead44.ogg", 1));
    TImage* firstPic = keep(LoadAnimImage("IncBin::gfx\\ahead.png", 20, 24, 0, 2, 9));
    TPixmap* firstMap = keep(LoadPixmap("IncBin::gfx\\ahead.png"));  // taken once: this one decodes itself
    // The same files loaded again are decoded at the load.
    TSound* again48 = keep(LoadSound("IncBin::snd\\ahead48.ogg", 0));
    TSound* again44 = keep(LoadSound("IncBin::snd\\ahead44.ogg", 1));
    TImage* againPic = keep(LoadAnimImage("IncBin::gfx\\ahead.png", 20, 24, 0, 2, 9));
    ASSERT_TRUE(first48 && first44 && firstPic && firstMap && again48 && again44 && againPic);
    EXPECT_GT(plat::SoundFrames(first48), 13000);
    EXPECT_EQ(plat::SoundSamples(first48), plat::SoundSamples(again48));
    EXPECT_EQ(plat::SoundSamples(first44), plat::SoundSamples(again44));
    EXPECT_TRUE(plat::SoundLoops(first44));
    EXPECT_EQ(plat::SoundName(first44), "snd\\ahead44.ogg");
    EXPECT_EQ(firstPic->cells, againPic->cells);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(ReadPixel(firstMap, x + 20, y) | int(0xFF000000),
                      ImagePixel(firstPic, 1, x, y) | int(0xFF000000));
}

// A sound load only checks its file: the effects' decoding waits until the first picture is
// shown, and an effect asked for sooner is decoded there; whichever way, its samples are
// those of a whole decode.
TEST(FastPaths, EffectsAreDecodedOnceTheFirstPictureIsShownOrWhenNeededSooner) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    const std::vector<unsigned char> soon = fixtures::SineOgg(1, 48000, 0.25, 330.0, 0.4f);
    const std::vector<unsigned char> later = fixtures::SineOgg(2, 44100, 0.2, 550.0, 0.4f);
    fixtures::Register("snd\\soon.ogg", soon);
    fixtures::Register("snd\\later.ogg", later);
    fixtures::Register("snd\\notasound.ogg", {'O', 'g', 'g', 'S', 0, 1, 2, 3});
    const EmbeddedFile* tune = nullptr;
    for (const EmbeddedFile& f : kEmbeddedFiles)
        if (std::string(f.name).find("Music1menu") != std::string::npos) tune = &f;
    ASSERT_NE(tune, nullptr);
    IncbinAdd(tune->name, tune->data, tune->size);
    harness::Reset();
    PrefetchEmbeddedFiles();
    EXPECT_EQ(LoadSound("IncBin::snd\\notasound.ogg", 0), nullptr);
    TSound* music = keep(LoadSound(std::string("IncBin::") + tune->name, 1));
    TSound* first = keep(LoadSound("IncBin::snd\\soon.ogg", 0));
    TSound* second = keep(LoadSound("IncBin::snd\\later.ogg", 0));
    ASSERT_TRUE(music && first && second);
    EXPECT_TRUE(plat::SoundStreamed(music));
    plat::FinishPrefetch();  // no worker runs from here on: the counts below stay put
    const int held = plat::HeldSoundDecodes();  // the two effects (and any other checked before)
    EXPECT_GE(held, 2);
    std::vector<int16_t> soonWhole, laterWhole;
    ASSERT_TRUE(plat::DecodeOgg(soon.data(), soon.size(), soonWhole) && plat::DecodeOgg(later.data(), later.size(), laterWhole));
    EXPECT_EQ(plat::SoundSamples(first), soonWhole);  // needed before any picture: decoded here
    EXPECT_EQ(plat::HeldSoundDecodes(), held - 1);
    Flip(0);
    EXPECT_EQ(plat::HeldSoundDecodes(), 0);
    EXPECT_EQ(plat::SoundFrames(second), static_cast<int>(laterWhole.size() / 2));
    EXPECT_EQ(plat::SoundSamples(second), laterWhole);
}

}  // namespace

namespace {

// A long tune is decoded in parts side by side; whole or cut short, the samples are those
// of one decode from the start.
TEST(FastPaths, ALongTuneDecodedInPartsGivesTheSamplesOfOneDecode) {
    int checked = 0;
    for (const EmbeddedFile& f : kEmbeddedFiles) {
        const std::string name = f.name;
        if (name.find("Music1menu") == std::string::npos) continue;  // about a minute: two parts
        for (size_t length : {f.size, f.size * 3 / 5}) {
            std::vector<int16_t> whole, parts;
            const bool wholeOk = plat::DecodeOgg(f.data, length, whole, 1);
            const bool partsOk = plat::DecodeOgg(f.data, length, parts, 4);
            EXPECT_EQ(wholeOk, partsOk) << name << " " << length;
            EXPECT_GT(whole.size(), 44100u * 2 * 20) << name << " " << length;
            EXPECT_TRUE(whole == parts) << name << " " << length;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
}

}  // namespace
