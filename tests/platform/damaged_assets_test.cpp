// Damaged sounds and pictures fail clearly and cheaply.  An effect whose headers are sound but
// whose audio is missing, cut short, lost in the middle, garbage or shorter than it says is
// told by name and plays as silence (effects are decoded after the first picture, so a
// message, as for a damaged tune, not the end of the program).  A picture whose header claims
// more pixels than the game can use is refused before anything is made for it, and one whose
// rows stop early costs only the rows it has: a decode's peak memory, measured in a child
// process, stays far below what the header claims.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/harness.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "startup/embedded.h"
#include "startup/globals.h"
#include "support/handles.h"

namespace {

using Bytes = std::vector<unsigned char>;

const EmbeddedFile& Embedded(const std::string& name) {
    for (const EmbeddedFile& f : kEmbeddedFiles)
        if (name == f.name) return f;
    static const EmbeddedFile none{};
    ADD_FAILURE() << name << " is not embedded";
    return none;
}

// Registers bytes under a name for the whole test program (the registry keeps a pointer).
void Register(const std::string& name, Bytes bytes) {
    static std::vector<Bytes> kept;
    kept.push_back(std::move(bytes));
    IncbinAdd(name, kept.back().data(), kept.back().size());
}

// ---- Ogg pages ----

struct Page {
    size_t at, size;
    int64_t granule;
};

std::vector<Page> Pages(const Bytes& ogg) {
    std::vector<Page> pages;
    for (size_t at = 0; at + 27 <= ogg.size();) {
        const size_t segments = ogg[at + 26];
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += ogg[at + 27 + i];
        int64_t granule = 0;
        for (int i = 7; i >= 0; --i) granule = granule << 8 | ogg[at + 6 + size_t(i)];
        pages.push_back({at, size, granule});
        at += size;
    }
    return pages;
}

uint32_t OggCrc(const unsigned char* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(p[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void Reseal(Bytes& ogg, const Page& page) {
    std::memset(&ogg[page.at + 22], 0, 4);
    const uint32_t crc = OggCrc(&ogg[page.at], page.size);
    for (int i = 0; i < 4; ++i) ogg[page.at + 22 + size_t(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

// The pages before the first that carries audio (the three header packets end there).
size_t HeaderBytes(const std::vector<Page>& pages) {
    size_t n = 0;
    for (const Page& p : pages) {
        if (p.granule != 0) break;
        n = p.at + p.size;
    }
    return n;
}

// The file with its last page claiming the stream is this many frames long.
Bytes Claiming(Bytes ogg, int64_t frames) {
    const Page last = Pages(ogg).back();
    for (int i = 0; i < 8; ++i) ogg[last.at + 6 + size_t(i)] = static_cast<unsigned char>(frames >> (8 * i));
    Reseal(ogg, last);
    return ogg;
}

// The peak resident memory (kB) of a child process that runs load; loaded says what it gave.
long PeakOf(const std::function<bool()>& load, bool& loaded) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        const long got = load() ? 1 : 0;
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        const long report[2] = {u.ru_maxrss, got};
        if (::write(pipeFds[1], report, sizeof report) != sizeof report) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    long report[2] = {-1, 0};
    const bool read = ::read(pipeFds[0], report, sizeof report) == sizeof report;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    loaded = report[1] != 0;
    return report[0];
}

constexpr long kMostKb = 50 * 1024;  // far below the hundreds of megabytes the headers claim

class DamagedSounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { harness::Reset(); }
};

TEST_F(DamagedSounds, AnEffectWhoseAudioDoesNotDecodeIsToldByNameAndPlaysAsSilence) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    const EmbeddedFile& real = Embedded("snd\\DeadSND.ogg");
    const Bytes good(real.data, real.data + real.size);
    const std::vector<Page> pages = Pages(good);
    const size_t headers = HeaderBytes(pages);
    ASSERT_GT(headers, 0u);
    ASSERT_GT(pages.size(), 6u);
    std::mt19937 rng(26);
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    };
    const std::vector<Case> cases = {
        {"headers only", [&] { return Bytes(good.begin(), good.begin() + long(headers)); }},
        {"headers, then random bytes",
         [&] {
             Bytes b(good.begin(), good.begin() + long(headers));
             for (int i = 0; i < 6000; ++i) b.push_back(static_cast<unsigned char>(rng()));
             return b;
         }},
        {"cut in half", [&] { return Bytes(good.begin(), good.begin() + long(good.size() / 2)); }},
        {"cut at a page's end", [&] { return Bytes(good.begin(), good.begin() + long(pages[pages.size() / 2].at)); }},
        {"a page lost in the middle",
         [&] {
             const Page& lost = pages[pages.size() / 2];
             Bytes b(good.begin(), good.begin() + long(lost.at));
             b.insert(b.end(), good.begin() + long(lost.at + lost.size), good.end());
             return b;
         }},
        {"valid pages of random packets",
         [&] {
             Bytes b = good;
             for (const Page& p : pages) {
                 if (p.at < headers) continue;
                 const size_t body = 27 + b[p.at + 26];
                 for (size_t i = body; i < p.size; ++i) b[p.at + i] = static_cast<unsigned char>(rng());
                 Reseal(b, p);
             }
             return b;
         }},
        {"a last page that claims more than there is", [&] { return Claiming(good, pages.back().granule * 3 / 2); }},
    };
    Register("snd\\clean-copy.ogg", good);
    testing::internal::CaptureStderr();
    TSound* clean = keep(LoadSound("Incbin::snd\\clean-copy.ogg", 0));
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(PlaySound(clean) != 0, true);
    EXPECT_GT(plat::SoundFrames(clean), 10000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string name = "snd\\damaged-" + std::to_string(i) + ".ogg";
        Register(name, cases[i].make());
        TSound* sound = keep(LoadSound("Incbin::" + name, 0));
        ASSERT_NE(sound, nullptr) << "its headers are sound: it loads";
        testing::internal::CaptureStderr();
        PlaySound(sound);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(name), std::string::npos) << said;
        EXPECT_EQ(plat::SoundFrames(sound), 0) << "plays as silence";
        EXPECT_TRUE(plat::SoundSamples(sound).empty());
    }
}

// A tune is decoded while it plays: one that breaks off (cut at a page's end or inside a page,
// garbage from the middle on) says so on standard error, naming it, once, however often it
// loops; the clean copy says nothing.
TEST_F(DamagedSounds, ATuneThatBreaksOffWhileItStreamsIsToldByNameOnce) {
    const EmbeddedFile& real = Embedded("snd\\Music1menu-loop.ogg");
    const Bytes good(real.data, real.data + real.size);
    const std::vector<Page> pages = Pages(good);
    ASSERT_GT(pages.size(), 20u);
    std::mt19937 rng(32);
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    };
    const std::vector<Case> cases = {
        {"cut at a page's end", [&] { return Bytes(good.begin(), good.begin() + long(pages[pages.size() / 2].at)); }},
        {"cut inside a page",
         [&] { return Bytes(good.begin(), good.begin() + long(pages[pages.size() / 2].at + pages[pages.size() / 2].size / 2)); }},
        {"garbage from the middle on",
         [&] {
             Bytes b(good.begin(), good.begin() + long(pages[pages.size() / 2].at));
             while (b.size() < good.size()) b.push_back(static_cast<unsigned char>(rng()));
             return b;
         }},
    };
    const auto playThrough = [](TSound* sound) {
        const Channel ch = PlaySound(sound);
        EXPECT_NE(ch, 0);
        const int64_t frames = plat::SoundFrames(sound);
        std::vector<int16_t> out(4096 * 2);
        // Twice round the loop, as the device would ask for it.
        for (int64_t done = 0; done < 2 * frames + 8192; done += 4096) plat::MixAudio(out.data(), 4096);
        StopChannel(ch);
    };
    testsupport::Handles keep;  // what this test loads, freed at its end
    Register("snd\\tune-clean-copy.ogg", good);
    TSound* clean = keep(LoadSound("Incbin::snd\\tune-clean-copy.ogg", 1));
    ASSERT_NE(clean, nullptr);
    ASSERT_TRUE(plat::SoundStreamed(clean));
    testing::internal::CaptureStderr();
    playThrough(clean);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string name = "snd\\tune-broken-" + std::to_string(i) + ".ogg";
        Register(name, cases[i].make());
        TSound* tune = keep(LoadSound("Incbin::" + name, 1));
        ASSERT_NE(tune, nullptr) << "its headers are sound: it loads";
        testing::internal::CaptureStderr();
        playThrough(tune);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("Could not decode " + name + ": ", 0), 0u) << said;
        EXPECT_EQ(said.find("Could not decode", 1), std::string::npos) << "once: " << said;
    }
}

// A sound decoded whole (not in the mixer's own format, so never streamed) whose last page
// claims an hour and a half: decoding it costs what its audio is, not what it claims.
TEST_F(DamagedSounds, AStatedLengthIsNotTakenOnTrust) {
    const EmbeddedFile& real = Embedded("snd\\Poof.ogg");  // 48 kHz
    Register("snd\\poof-claiming.ogg", Claiming(Bytes(real.data, real.data + real.size), int64_t(1) << 28));
    Register("snd\\poof-copy.ogg", Bytes(real.data, real.data + real.size));
    const auto decode = [](const char* name) {
        return [name] {
            TSound* sound = LoadSound(std::string("Incbin::") + name, 0);
            return sound && plat::SoundFrames(sound) > 0;
        };
    };
    bool played = false;
    const long clean = PeakOf(decode("snd\\poof-copy.ogg"), played);
    ASSERT_GT(clean, 0);
    EXPECT_TRUE(played);
    const long peak = PeakOf(decode("snd\\poof-claiming.ogg"), played);
    ASSERT_GT(peak, 0);
    EXPECT_FALSE(played) << "shorter than it says: silence";
    EXPECT_LT(peak - clean, kMostKb) << "peak " << peak << " kB against " << clean << " kB for the clean one";
}

// ---- PNG headers ----

uint32_t PngCrc(const Bytes& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The bytes as a zlib stream of stored blocks; not ended unless whole (the rows that come,
// and then the file has no more).
Bytes StoredDeflate(const Bytes& raw, bool whole) {
    Bytes out = {0x78, 0x01};
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = whole && at + n == raw.size();
        out.insert(out.end(), {static_cast<unsigned char>(last ? 1 : 0), static_cast<unsigned char>(n),
                               static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(~n),
                               static_cast<unsigned char>(~n >> 8)});
        out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    }
    if (whole) {
        uint32_t a = 1, b = 0;
        for (unsigned char c : raw) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        const uint32_t adler = b << 16 | a;
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(adler >> (8 * i)));
    }
    return out;
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
    const uint32_t n = uint32_t(data.size());
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<unsigned char>(n >> (8 * i)));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    const uint32_t crc = PngCrc(typed);
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<unsigned char>(crc >> (8 * i)));
}

// A PNG whose header claims w x h pixels, followed by the compressed bytes of `rows` rows of
// the given row bytes (filter byte and pixels), and nothing more.
Bytes ClaimingPng(uint32_t w, uint32_t h, int depth, int colourType, bool interlaced, size_t rows,
                  const std::function<void(Bytes&, size_t)>& row = nullptr) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<unsigned char>(v >> (8 * i)));
    ihdr.insert(ihdr.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colourType), 0, 0,
                             static_cast<unsigned char>(interlaced ? 1 : 0)});
    Chunk(png, "IHDR", ihdr);
    if (colourType == 3) {
        Bytes plte;
        for (int i = 0; i < 256; ++i) plte.insert(plte.end(), {static_cast<unsigned char>(i), 7, 9});
        Chunk(png, "PLTE", plte);
    }
    const int channels = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
    const size_t rowBytes = 1 + (size_t(w) * channels * depth + 7) / 8;
    Bytes raw;
    for (size_t y = 0; y < rows; ++y) {
        Bytes line(rowBytes, 0);
        if (row) row(line, y);
        raw.insert(raw.end(), line.begin(), line.end());
    }
    Chunk(png, "IDAT", StoredDeflate(raw, rows == h));
    Chunk(png, "IEND", {});
    return png;
}

long PeakOfALoad(const std::string& name, bool& loaded) {
    return PeakOf([&] { return LoadImage("IncBin::" + name, 9) != nullptr; }, loaded);
}

TEST(DamagedPictures, AHeaderClaimingHugeSizesCostsOnlyTheRowsThatCome) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    // Rows of many colours (the 257th colour makes a picture of whole pixels at once).
    const auto colourful = [](Bytes& line, size_t y) {
        for (size_t i = 1; i < line.size(); ++i) line[i] = static_cast<unsigned char>(i * 7 + y * 13 + i / 3);
    };
    struct Case {
        const char* what;
        Bytes png;
        bool tooLarge;  // refused for its size alone
    };
    const std::vector<Case> cases = {
        {"16384 x 16384 interlaced RGB", ClaimingPng(16384, 16384, 8, 2, true, 1), true},
        {"16384 x 16384 palette", ClaimingPng(16384, 16384, 8, 3, false, 1), true},
        {"16384 x 16384 RGB", ClaimingPng(16384, 16384, 8, 2, false, 2, colourful), true},
        {"16384 x 768 RGB", ClaimingPng(16384, 768, 8, 2, false, 2, colourful), true},
        {"768 x 16384 grey", ClaimingPng(768, 16384, 8, 0, false, 2), true},
        {"4096 x 4096 interlaced RGB, a few rows", ClaimingPng(4096, 4096, 8, 2, true, 64, colourful), false},
        {"4096 x 4096 palette, a few rows", ClaimingPng(4096, 4096, 8, 3, false, 16, colourful), false},
        {"4096 x 4096 RGB of many colours, a few rows", ClaimingPng(4096, 4096, 8, 2, false, 16, colourful), false},
        {"4096 x 4096 RGB of few colours, a few rows", ClaimingPng(4096, 4096, 8, 2, false, 64), false},
        {"4096 x 4096 16-bit RGBA, a few rows", ClaimingPng(4096, 4096, 16, 6, false, 8, colourful), false},
    };
    for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
    Register("gfx\\tiny.png", ClaimingPng(4, 4, 8, 2, false, 4));
    bool loaded = false;
    const long clean = PeakOfALoad("gfx\\tiny.png", loaded);
    ASSERT_GT(clean, 0);
    EXPECT_TRUE(loaded);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string name = "gfx\\claiming-" + std::to_string(i) + ".png";
        Register(name, cases[i].png);
        const long peak = PeakOfALoad(name, loaded);
        ASSERT_GT(peak, 0) << "the child did not report";
        EXPECT_FALSE(loaded);
        EXPECT_LT(peak - clean, kMostKb) << "peak " << peak << " kB against " << clean << " kB for a clean load";
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadPixmap("IncBin::" + name), nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("libpng error: "), std::string::npos) << said;
        if (cases[i].tooLarge) {
            EXPECT_NE(said.find("larger than the game can use"), std::string::npos) << said;
        }
    }
    // The largest picture the game has, and one at the limit, still load.
    Register("gfx\\at-the-limit.png", ClaimingPng(4096, 8, 8, 2, false, 8, colourful));
    TPixmap* limit = keep(LoadPixmap("IncBin::gfx\\at-the-limit.png"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(PixmapWidth(limit), 4096);
    EXPECT_NE(keep(LoadPixmap("IncBin::gfx\\level.png")), nullptr);
}

// At start-up: a picture whose header claims more than the game can use ends the program
// before any window shows, with a message naming the file and saying why; a damaged effect
// does not (effects are decoded after the first picture) but is named when it is first needed,
// and plays as silence.
TEST(DamagedAssetsDeathTest, AtStartUpAnOversizedPictureEndsTheProgramNamingIt) {
    auto body = [] {
        static const Bytes huge = ClaimingPng(16384, 16384, 8, 2, true, 1);
        IncbinAdd("gfx\\items.png", huge.data(), huge.size());  // the first registration wins
        harness::Reset();
        std::exit(RunApplication([] {
            StartUpServices();
            return 0;
        }));
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(255), "larger than the game can use(.|\n)*gfx\\\\items\\.png");
}

TEST(DamagedAssetsDeathTest, AtStartUpADamagedEffectIsNamedWhenPlayedAndIsSilent) {
    auto body = [] {
        const EmbeddedFile& real = Embedded("snd\\DeadSND.ogg");
        const Bytes whole(real.data, real.data + real.size);
        const size_t headers = HeaderBytes(Pages(whole));
        static const Bytes cut(whole.begin(), whole.begin() + long(headers + (whole.size() - headers) / 2));
        IncbinAdd("snd\\DeadSND.ogg", cut.data(), cut.size());
        harness::Reset();
        const int how = harness::Run([] {
            StartUpServices();
            PlaySound(DeadSND);
        });
        std::exit(how == 0 && plat::SoundFrames(DeadSND) == 0 ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "snd\\\\DeadSND\\.ogg");
}

}  // namespace
