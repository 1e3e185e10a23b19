// The still screens (src/startup/still_frame.h, settling_frame.h) show, frame for frame, what
// drawing every frame anew shows.  Each session plays one screen headless from a script of
// key presses, pointer moves and changes made from outside (a table arriving, a failed sync, a
// name edited, another display, another screen drawn in between, a dialog opened again over
// another frame), twice: as the game runs it, and with every frame made to draw anew (a grab
// after each Flip counts as a change of the target, TargetChanges, so a still screen draws its
// frame again and a settling box starts over).  The two runs must show the same pixels at
// every Flip, play the same sounds and take the same number of frames; and at the quiet
// frames the session names, the game's run must have drawn nothing.  The score screen and the
// two exit dialogs are also held to their own drawing, called directly at some Flips: drawing
// the score screen, or the box once more over a settled frame, must change no pixel there (a
// frame left over from another screen, or a box kept from an earlier opening, would).
//
// With QUILLFEN_SHOTS=<folder> each session also writes <name>.frames there (each Flip's
// pixel digest and the sounds played, as the game ran it) and a PNG of every picture that
// differs from the one before, so that a build can be compared with another picture by
// picture.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "frontend_fixture.h"
#include "startup/dialog.h"
#include "support/old_table.h"
#include "support/score_service.h"

namespace {

// The score service of the run in progress: a fresh one for each run, so that what one run
// posted is not in the other's table.
testsupport::ScoreService* service = nullptr;
testsupport::ScoreService& Service() { return *service; }

// One screen's script.
struct Session {
    const char* name;
    std::function<void()> setup;             // the state it starts from, over the fixture's
    std::function<void()> body;              // the screen
    std::function<void(int frame)> script;   // what happens after Flip number frame
    std::function<void(int frame, int round)> keyWait;  // a key wait's rounds after that Flip
    int lastFrame;                           // the run is ended here, if the screen has not ended
    std::vector<int> quiet;                  // Flips before which the game's run draws nothing
    // The screen's frame drawn once more over what it shows, directly, which must change no
    // pixel at the Flips named (and makes the frame after them be drawn again).
    std::function<void()> direct = nullptr;
    std::vector<int> directAt = {};
};

// What one run showed and did.
struct Record {
    std::vector<uint64_t> digests;  // the target at each Flip
    std::vector<bool> drew;         // whether anything may have changed it since the Flip before
    std::vector<std::string> sounds;
    std::vector<int> directDiffers;  // the Flips at which drawing directly changed pixels
    int how = -1;
    std::string stop;
};

uint64_t Digest(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

std::string ShotsFolder() {
    const char* dir = std::getenv("QUILLFEN_SHOTS");
    return dir ? dir : "";
}

Record Play(const Session& s, bool everyFrameAnew) {
    testsupport::ScoreService fresh;
    service = &fresh;
    FreshFrontEnd(3);
    if (::testing::Test::HasFatalFailure()) return {};
    SoundON = 1;
    Score = 1250;
    Level = 4;
    PersonalHighScore = 4000;
    testsupport::SeedOldTable();
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = Service().Port();
    Service().SetMode(testsupport::ScoreService::Mode::Normal);
    s.setup();
    SeedRnd(11);
    harness::ClearSoundLog();
    harness::SetFrameLimit(s.lastFrame + 50);

    static TImage* const onePixel = CreateImage(1, 1);
    Record r;
    std::vector<uint32_t> pixels;
    uint64_t changes = TargetChanges();
    const std::string shots = everyFrameAnew ? "" : ShotsFolder();
    harness::SetFrameCallback([&](int frame) {
        GrabScreen(pixels);
        r.digests.push_back(Digest(pixels));
        if (!shots.empty() && (r.digests.size() == 1 || r.digests.back() != r.digests[r.digests.size() - 2]))
            harness::SaveScreenshot(shots + "/" + s.name + "-flip" + std::to_string(frame) + ".png");
        r.drew.push_back(TargetChanges() != changes);
        if (everyFrameAnew) GrabImage(onePixel, 0, 0);
        if (!everyFrameAnew && std::find(s.directAt.begin(), s.directAt.end(), frame) != s.directAt.end()) {
            s.direct();
            std::vector<uint32_t> direct;
            GrabScreen(direct);
            if (direct != pixels) r.directDiffers.push_back(frame);
        }
        if (frame == s.lastFrame) throw harness::StopRun{"last frame"};
        s.script(frame);
        changes = TargetChanges();
    });
    harness::SetIdleCallback([&](int round) {
        if (s.keyWait) s.keyWait(harness::FrameCount(), round);
    });
    r.how = harness::Run(s.body);
    r.stop = harness::LastStopReason() + harness::LastError();
    harness::SetFrameCallback(nullptr);
    harness::SetIdleCallback(nullptr);
    for (const harness::SoundEvent& e : harness::SoundLog())
        r.sounds.push_back(std::to_string(e.frame) + " " + e.action + " " + e.sound);
    if (harness::DisplayFullscreen()) Graphics(1024, 768, 0, 60, 0);
    service = nullptr;
    return r;
}

// The session's record and pictures for a comparison with another build.
void Keep(const Session& s, const Record& r) {
    const std::string dir = ShotsFolder();
    if (dir.empty()) return;
    std::ofstream out(dir + "/" + s.name + ".frames");
    for (size_t i = 0; i < r.digests.size(); ++i) out << "flip " << i + 1 << " " << std::hex << r.digests[i] << std::dec << "\n";
    for (const std::string& line : r.sounds) out << "sound " << line << "\n";
    out << "end " << r.how << " " << r.stop << "\n";
}

const int kFire = 162, kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kLetterA = 65, kLetterB = 66;

std::vector<Session> Sessions() {
    using Mode = testsupport::ScoreService::Mode;
    std::vector<Session> s;
    s.push_back({"ScoreScreen",
                 [] {
                     Playername = "Holly";
                     Service().AddScore("snowy", 5000, 7);
                 },
                 [] { ShowScores(0); },
                 [](int frame) {
                     switch (frame) {
                         case 3: harness::Tap(kFire); break;  // a sync: the table arrives
                         case 10: HighscoreNames[0] = "Frosty"; break;  // changed with nothing drawn
                         case 14:  // a failed sync: the notice
                             Service().SetMode(Mode::ErrorStatus);
                             harness::Tap(kFire);
                             break;
                         case 20: harness::Tap(kFire); break;  // failed again: the same table and notice
                         case 26: harness::Press(kUp); break;   // the name entry
                         case 28:
                             harness::Release(kUp);
                             harness::Tap(kKeyBackspace);
                             break;
                         case 30: harness::Tap(kLetterA); break;
                         case 32: harness::Tap(kKeyEnter); break;  // back, with the name changed
                         case 40: harness::Tap(kKeyEscape); break;
                         default: break;
                     }
                 },
                 nullptr, 60, {2, 3, 7, 9, 13, 18, 24, 28, 35, 39}, [] { DrawScoreScreen(); },
                 {3, 5, 11, 16, 22, 33}});
    s.push_back({"MenuExitDialog", [] {}, [] { MainMenu(); },
                 [](int frame) {
                     switch (frame) {
                         case 2: harness::Tap(kKeyEscape); break;
                         case 80: harness::Tap(kKeyN); break;
                         case 84: harness::Tap(kDown); break;  // another frame under the next box
                         case 88: harness::Tap(kKeyEscape); break;
                         case 160: harness::Tap(kKeyN); break;
                         case 164: harness::RequestClose(); break;
                         default: break;
                     }
                 },
                 nullptr, 200, {21, 50, 79, 80, 81, 107, 159, 160, 161},
                 [] { DrawYesNoDialog("Exit from Windows?"); }, {40, 120}});
    s.push_back({"GameExitDialog",
                 [] {
                     SoundON = 0;
                     InfiniteLives = 1;
                 },
                 [] { MainGame(); },
                 [](int frame) {
                     switch (frame) {
                         case 5: harness::Tap(kKeyEscape); break;
                         case 70: harness::Tap(kKeyN); break;
                         case 80: harness::Tap(kKeyEscape); break;  // over a later frame of play
                         case 130: harness::Tap(kKeyY); break;
                         default: break;
                     }
                 },
                 nullptr, 140, {24, 69, 70, 71, 99, 129, 130}, [] { DrawYesNoDialog("Exit back to menu?"); },
                 {40, 110}});
    for (bool info : {true, false})
        s.push_back({info ? "InfoPage" : "CreditsPage", [] {},
                     info ? std::function<void()>([] { MenuInfo(); }) : [] { MenuCredits(); },
                     [](int frame) {
                         switch (frame) {
                             case 3: harness::MouseMove(900, 50); break;  // over the MENU button
                             case 6: harness::MouseMove(100, 100); break;
                             case 9: harness::MouseMove(901, 51); break;
                             case 12: harness::Tap(kKeyEscape); break;
                             default: break;
                         }
                     },
                     nullptr, 20, {2, 3, 5, 6, 8, 9, 11, 12}});
    s.push_back({"Options", [] {}, [] { MenuOptions(); },
                 [](int frame) {
                     switch (frame) {
                         case 2: harness::Tap(kDown); break;
                         case 4: harness::Tap(kUp); break;
                         case 6: harness::Tap(kKeyEnter); break;  // full screen: another display
                         case 9: harness::Tap(kDown); break;
                         case 10: harness::Tap(kKeyEnter); break;  // and back to the window
                         case 13: harness::Tap(kDown); break;
                         case 15: harness::Tap(kKeyEnter); break;  // the sound switch
                         case 17: harness::MouseMove(900, 50); break;
                         case 19: harness::MouseMove(0, 0); break;
                         case 21: harness::Tap(kDown); break;
                         case 23: harness::Tap(kDown); break;
                         case 25: harness::Tap(kKeyEnter); break;  // the key bindings' screen
                         case 28: harness::Tap(kKeyEscape); break;  // and back, under the button
                         case 33: harness::Tap(kKeyEscape); break;
                         default: break;
                     }
                 },
                 nullptr, 40, {2, 4, 6, 9, 13, 15, 19, 21, 23, 25, 27, 28, 31, 32, 33}});
    s.push_back({"KeyBindings", [] {}, [] { RedefineKeys(); },
                 [](int frame) {
                     if (frame == 3) harness::Tap(kKeyTab);
                     if (frame >= 5 && frame <= 9)
                         for (int k : {kLetterA, kLetterB, kUp, kDown, kFire}) harness::Release(k);
                     if (frame == 14) harness::Tap(kKeyEscape);
                 },
                 // Each of the five keys of the redefinition, held once its wait has begun.
                 [](int frame, int round) {
                     const int keys[] = {kLetterA, kLetterB, kUp, kDown, kFire};
                     if (round == 1 && frame >= 4 && frame <= 8) harness::Press(keys[frame - 4]);
                 },
                 30, {2, 3, 10, 12, 13, 14}});
    // Opened under a tint a caller left, a screen whose drawing ends in white shows its first
    // frame tinted and the frames after it white; the still frame is drawn again for that.
    for (bool tinted : {false, true}) {
        const std::function<void()> tint = [tinted] {
            if (tinted) SetColor(200, 100, 50);
        };
        // Under the tint the second frame is drawn too, in white.
        const auto Quiet = [tinted](std::vector<int> frames) {
            if (tinted) frames.erase(std::remove(frames.begin(), frames.end(), 2), frames.end());
            return frames;
        };
        s.push_back({tinted ? "DifficultyBoxUnderATint" : "DifficultyBox", tint, [] { SelectDifficulty(); },
                     [](int frame) {
                         if (frame == 3) harness::Tap(kLeft);
                         if (frame == 6) harness::Tap(kRight);
                         if (frame == 9) harness::Tap(kKeyEnter);
                     },
                     nullptr, 20, Quiet({2, 3, 4, 6, 7, 9, 10})});
        s.push_back({tinted ? "NameEntryUnderATint" : "NameEntry",
                     [tint] {
                         Playername = "Player1";
                         tint();
                     },
                     [] { SetPlayerName(1); },
                     [](int frame) {
                         if (frame == 2) harness::Tap(kKeyBackspace);
                         if (frame == 4) harness::Tap(kLetterA);
                         if (frame == 6) harness::Tap(kLetterB);
                         if (frame == 9) harness::Tap(kKeyEnter);
                     },
                     nullptr, 20, Quiet({2, 4, 6, 8, 9})});
    }
    return s;
}

class StillScreens : public FrontEnd, public ::testing::WithParamInterface<Session> {};

TEST_P(StillScreens, ShowWhatDrawingEveryFrameAnewShows) {
    const Session& s = GetParam();
    const Record game = Play(s, false);
    if (HasFatalFailure()) return;
    const Record anew = Play(s, true);
    if (HasFatalFailure()) return;
    Keep(s, game);

    EXPECT_EQ(game.how, anew.how) << game.stop << " / " << anew.stop;
    EXPECT_NE(game.stop, "last frame") << "the script did not end the screen";
    ASSERT_EQ(game.digests.size(), anew.digests.size()) << "the screen took another number of frames";
    for (size_t i = 0; i < game.digests.size(); ++i) {
        if (game.digests[i] == anew.digests[i]) continue;
        ADD_FAILURE() << "Flip " << i + 1 << " shows other pixels than drawing it anew does";
        break;
    }
    EXPECT_EQ(game.sounds, anew.sounds);
    EXPECT_EQ(game.directDiffers, std::vector<int>{}) << "the Flips whose frame drawing directly changes";
    for (int frame : s.directAt) EXPECT_LE(size_t(frame), game.digests.size()) << "no Flip " << frame;
    for (int frame : s.quiet) {
        ASSERT_LE(size_t(frame), game.drew.size());
        EXPECT_FALSE(game.drew[size_t(frame) - 1]) << "the screen drew again before Flip " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, StillScreens, ::testing::ValuesIn(Sessions()),
                         [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

}  // namespace
