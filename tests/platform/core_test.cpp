// The application shell, random numbers, the date and the text helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <regex>
#include <set>
#include <thread>

#include "harness/hooks.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "support/once_a_process.h"

namespace {

// The fixtures and the stand-ins for the game's files stay registered (the first of a name
// wins, for good), and the death tests of damaged files need the game's own unregistered.
[[maybe_unused]] const bool onceAProcess = testsupport::OnceAProcess::Watch(
        "the pictures and sounds it registers stay registered for the life of the process (the "
        "first registration of a name wins), and its death tests need the game's own files not "
        "yet registered, to register their damaged stand-ins first",
        {"Leaving"});

// In a child process of its own: RunApplication installs the leave signals' handlers and
// starts their watch once a process, and a test process that kept them would hand the mark
// without the watch thread to every later death test's child (a fork keeps no thread), whose
// held main thread nothing would then act for.
TEST(ShellDeathTest, AnErrorEndsWithItsMessageOnStandardErrorAndStatus255) {
    auto body = [] {
        const int failed = RunApplication([]() -> int { RuntimeError("Could not load gfx\\level.png"); });
        const int clean = RunApplication([]() -> int { return 0; });
        // Writing to a closed connection must not kill the process.
        struct sigaction now {};
        sigaction(SIGPIPE, nullptr, &now);
        std::fprintf(stderr, "status %d, then %d; SIGPIPE %s\n", failed, clean,
                     now.sa_handler == SIG_IGN ? "ignored" : "not ignored");
        std::fflush(stderr);
        ::_exit(0);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "^Could not load gfx\\\\level\\.png\nstatus 255, then 0; SIGPIPE ignored\n$");
}

TEST(Random, RandIncludesBothEndsInEitherOrder) {
    SeedRnd(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Rand(3, -2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(Rand(5, 5), 5);
    for (int i = 0; i < 1000; ++i) {
        const double r = Rnd(2.0, 4.0);
        ASSERT_GE(r, 2.0);
        ASSERT_LT(r, 4.0);
        const double u = Rnd();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    SeedRnd(7);
    const int a = Rand(0, 1000000);
    SeedRnd(7);
    EXPECT_EQ(Rand(0, 1000000), a);
}

// Start-up seeds the random generator with MilliSecs, so a real run must not start its clock
// at 0: it reads the system clock's milliseconds (as a wrapping 32-bit value) and goes on
// from there.  Headless runs keep their virtual clock, and with it their fixed seed.
TEST(Clock, ARealRunReadsTheSystemClockAndAHeadlessOneItsVirtualClock) {
    using namespace std::chrono;
    const bool wasHeadless = plat::Headless();
    const auto systemMs = [] {
        return int(uint32_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()));
    };
    plat::SetHeadless(false);
    const auto before = steady_clock::now();
    const int first = MilliSecs();
    EXPECT_LT(std::abs(plat::MsBetween(systemMs(), first)), 2000) << first;
    std::this_thread::sleep_for(milliseconds(30));
    const int later = MilliSecs();
    // Counted in milliseconds: no fewer than slept, no more than passed around the two reads.
    const auto passed = duration_cast<milliseconds>(steady_clock::now() - before).count();
    EXPECT_GE(plat::MsBetween(first, later), 30);
    EXPECT_LE(plat::MsBetween(first, later), passed + 1);

    plat::SetHeadless(true);
    plat::ResetVirtualClock(0);
    EXPECT_EQ(MilliSecs(), 0);
    Delay(250);
    EXPECT_EQ(MilliSecs(), 250);
    plat::SetHeadless(wasHeadless);
}

TEST(Clock, DateIsEnglishWhateverTheLocale) {
    for (const char* loc : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
        std::setlocale(LC_ALL, loc);
        EXPECT_TRUE(std::regex_match(CurrentDate(),
                                     std::regex("[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4}")))
            << CurrentDate();
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(GetEnv("QUILLFEN_SURELY_UNSET_VARIABLE"), "");
}

// Texts are Latin-1 bytes: every letter with a single-byte partner of the other case is
// mapped, A-Z and the accented capitals 0xC0-0xDE alike; the two signs among them and the
// two small letters without a capital stay.  Checked over every byte.
TEST(Text, CaseMappingCoversTheLatin1Letters) {
    for (int b = 0; b < 256; ++b) {
        const bool capital = (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
        const bool small = (b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7);
        const std::string one(1, char(b));
        EXPECT_EQ(uint8_t(Lower(one)[0]), capital ? b + 32 : b) << "byte " << b;
        EXPECT_EQ(uint8_t(Upper(one)[0]), small ? b - 32 : b) << "byte " << b;
    }
    EXPECT_EQ(Lower("\xC9LAN \xD7 \xDF"), "\xE9lan \xD7 \xDF");
    EXPECT_EQ(Upper("\xE9lan \xF7 \xFF"), "\xC9LAN \xF7 \xFF");
}

TEST(Text, HelpersUseOneBasedPositions) {
    EXPECT_EQ(Upper("Player1 x"), "PLAYER1 X");
    EXPECT_EQ(Lower("PlAyEr1"), "player1");
    EXPECT_EQ(Left("hello", 2), "he");
    EXPECT_EQ(Left("hello", 9), "hello");
    EXPECT_EQ(Left("hello", -1), "");
    EXPECT_EQ(Right("hello", 3), "llo");
    EXPECT_EQ(Right("hello", 9), "hello");
    EXPECT_EQ(Mid("hello", 2, 3), "ell");
    EXPECT_EQ(Mid("hello", 4), "lo");
    EXPECT_EQ(Mid("hello", 0, 2), "h");
    EXPECT_EQ(Mid("hello", 9, 2), "");
    EXPECT_EQ(Instr("a=b=c", "="), 2);
    EXPECT_EQ(Instr("a=b=c", "=", 3), 4);
    EXPECT_EQ(Instr("a=b=c", "x"), 0);
    EXPECT_EQ(Instr("abc", "c", 10), 0);
    EXPECT_EQ(Replace("a b  c", " ", "+"), "a+b++c");
    EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(RSet("42", 5), "   42");
    EXPECT_EQ(RSet("123456", 4), "3456");
    EXPECT_EQ(Trim("  name \t\r\n"), "name");
    EXPECT_NEAR(Sin(90.0f), 1.0f, 1e-6);
    EXPECT_NEAR(Cos(180.0f), -1.0f, 1e-6);
}

}  // namespace
