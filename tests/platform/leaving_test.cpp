// Leaving when the main thread cannot act: a leave signal while the main thread sits in a
// display call that does not come back (a stopped X server), the display lost on the main
// thread or on another.  Each runs as the program runs, under RunApplication, in a child
// process; the save the program registers writes a line per run of it (and the thread it
// ran on) to a file, so a test sees how many saves there were and who made them.  What a
// main thread does after its display call comes back is written there too: it must be
// nothing, once the state was taken over.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/internal.h"

namespace fs = std::filesystem;

namespace {

// The file the child's save and its main thread write to; made afresh for each test.
fs::path Journal() {
    static const fs::path path =
        fs::temp_directory_path() / ("quillfen-leaving-" + std::to_string(::getpid()) + ".txt");
    return path;
}

std::string JournalText() {
    std::ifstream in(Journal());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Note(const std::string& line) {
    std::ofstream(Journal(), std::ios::app) << line << "\n";
}

pthread_t childMain{};

// How long the save goes on after its line is written (a save that takes its time).
int saveLingersMs = 0;

// The save a run registers: one line, saying whether it ran on the main thread.
void NoteSave() {
    Note(pthread_equal(pthread_self(), childMain) ? "save on the main thread" : "save on the watch");
    if (saveLingersMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(saveLingersMs));
}

bool Saved() { return JournalText().find("save") != std::string::npos; }

// Sits in a display call until the save was made (the display does not answer meanwhile),
// then comes back from it.
void DisplayCallThatHangsUntilSaved() {
    const plat::DisplayCall hanging;
    while (!Saved()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The leave signals are installed once a process, and the watch with them: a child forked
// from a test process that had run RunApplication itself would keep the handlers but not the
// watch thread (a fork keeps no thread), and nothing would act for its held main thread.  Such
// a child says so and ends with 4 rather than hang.
void RequireLeaveSignalsNotYetInstalled() {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) {
            std::fprintf(stderr,
                         "the test process installed the leave signals itself (RunApplication run "
                         "outside a child): this child would have no leave watch\n");
            ::_exit(4);
        }
    }
}

// Runs body as the program from its start (no save registered yet), and notes it when the
// program's code goes on past body; ends the child with 3 if RunApplication ever returns.
template <class Body>
[[noreturn]] void RunFromTheStart(Body body) {
    static Body run = body;
    RequireLeaveSignalsNotYetInstalled();
    childMain = pthread_self();
    RunApplication([]() -> int {
        run();
        Note("went on");
        return 0;
    });
    ::_exit(3);
}

// The same with NoteSave registered first, as start-up registers its save.
template <class Body>
[[noreturn]] void RunAsTheProgram(Body body) {
    RunFromTheStart([body] {
        SetLeaveSave(NoteSave);
        body();
    });
}

class Leaving : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(Journal()); }
    void TearDown() override { fs::remove(Journal()); }
};

// The watch acts for a main thread that a display call holds: one save, made by the watch,
// then the end by the signal; the main thread, let out of its display call once the save is
// made, never runs the program's code again.
TEST_F(Leaving, ASignalWhileTheMainThreadHangsInADisplayCallIsActedOnFromOutside) {
    EXPECT_EXIT(RunAsTheProgram([] {
                    std::raise(SIGTERM);
                    DisplayCallThatHangsUntilSaved();
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(JournalText(), "save on the watch\n");
}

// The watch takes the state over with a compare-and-swap that the main thread's way out of
// its display call answers with one of its own: a main thread that comes back while the
// watch is still saving finds its state taken and stops there, rather than run on beside the
// watch (here the display answers again the moment the save's line is written, and the save
// then goes on a while).
TEST_F(Leaving, AMainThreadBackFromItsDisplayCallWhileTheWatchSavesStopsThere) {
    EXPECT_EXIT(RunAsTheProgram([] {
                    saveLingersMs = 400;
                    std::raise(SIGTERM);
                    DisplayCallThatHangsUntilSaved();
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(JournalText(), "save on the watch\n");
}

// The watch's way out takes no lock the main thread may hold: here the main thread hangs in
// a display call while it holds standard error's lock (as a write to a desktop launcher's full
// log pipe holds it), and the watch still saves and ends the program.  A child still there
// after a while is ended by its alarm, which fails the test rather than hang it.
TEST_F(Leaving, TheWatchEndsTheProgramWhileTheMainThreadHoldsStandardErrorsLock) {
    EXPECT_EXIT(RunAsTheProgram([] {
                    ::alarm(20);
                    std::raise(SIGTERM);
                    const plat::DisplayCall hanging;
                    ::flockfile(stderr);
                    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(JournalText(), "save on the watch\n");
}

// When the main thread's display call under way began (steady-clock ms, just before it).
std::atomic<int64_t> callBegan{0};

// The save, with how long the main thread's display call had lasted when the watch made it.
void NoteSaveAndTheCallsLength() {
    NoteSave();
    if (!pthread_equal(pthread_self(), childMain))
        Note("in a call of " + std::to_string(plat::SteadyMs() - callBegan.load()) + " ms");
}

// A display that answers, only slowly, is not one that hangs: a main thread making one
// display call after another (each well under the watch's 200 ms) after a leave is left to
// act by itself at its next wait, and the save is its own.  Only a loaded machine that held
// one of those calls past the watch's bound lets the watch act, and then in that call alone.
TEST_F(Leaving, AMainThreadInShortDisplayCallsIsLeftToActByItself) {
    EXPECT_EXIT(RunAsTheProgram([] {
                    SetLeaveSave(NoteSaveAndTheCallsLength);
                    std::raise(SIGTERM);
                    for (int i = 0; i < 15; ++i) {
                        callBegan = plat::SteadyMs();
                        const plat::DisplayCall slow;
                        std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    }
                    Delay(0);
                    Note("not acted on");
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    const std::string journal = JournalText();
    long long callMs = -1;
    if (std::sscanf(journal.c_str(), "save on the watch\nin a call of %lld ms\n", &callMs) == 1) {
        constexpr int kWatchesBoundMs = 200;  // how long a call must hold the main thread (leaving.cpp)
        EXPECT_GE(callMs, kWatchesBoundMs) << "the watch acted in a call shorter than its bound";
    } else {
        EXPECT_EQ(journal, "save on the main thread\n");
    }
}

// The save runs once a run, whoever comes to it next: a main thread that made it and then
// sits in a display call on its way out (closing a window on a display that stopped) is
// ended by the watch without a second save.
TEST_F(Leaving, TheSaveIsMadeOnceWhenTheWatchEndsAMainThreadThatSavedAlready) {
    EXPECT_EXIT(RunAsTheProgram([] {
                    std::raise(SIGTERM);
                    try {
                        Delay(0);  // the main thread acts: the save, then the leave's unwinding
                    } catch (const LeaveSignal&) {
                    }
                    const plat::DisplayCall closing;
                    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(JournalText(), "save on the main thread\n");
}

// A main thread that is not in a display call is never acted for, however long it takes to
// come to its next event intake or wait: there it makes the save itself, once.
TEST_F(Leaving, AMainThreadOutsideADisplayCallActsByItself) {
    EXPECT_EXIT(RunAsTheProgram([] {
                    { const plat::DisplayCall brief; }
                    std::raise(SIGINT);
                    std::this_thread::sleep_for(std::chrono::milliseconds(600));
                    Delay(0);
                    Note("not acted on");
                }),
                ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(JournalText(), "save on the main thread\n");
}

// Before the settings are loaded there is nothing to save: a hang then ends by the signal
// with no save at all.
TEST_F(Leaving, NothingRegisteredNothingSaved) {
    EXPECT_EXIT(RunFromTheStart([] {
                    std::raise(SIGHUP);
                    const plat::DisplayCall hanging;
                    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }),
                ::testing::KilledBySignal(SIGHUP), "");
    EXPECT_EQ(JournalText(), "");
}

// The signal each case of the next test sends (set before its child starts).
int startUpSignal = 0;

// Before start-up registers its save (the settings are not loaded yet), a leave signal ends
// the program at once, by that signal, from its handler: start-up goes no further, so it
// neither registers a save nor makes one, and the settings file is left as it was.
TEST_F(Leaving, ASignalBeforeTheSaveIsRegisteredEndsStartUpThere) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(sig));
        fs::remove(Journal());
        startUpSignal = sig;
        EXPECT_EXIT(RunFromTheStart([] {
                        std::raise(startUpSignal);
                        Note("start-up went on");
                        SetLeaveSave(NoteSave);
                        Delay(0);
                    }),
                    ::testing::KilledBySignal(sig), "");
        EXPECT_EQ(JournalText(), "");
    }
}

// Once a save was registered, the run has something to keep even after the save is taken
// back, as the main menu's end takes it back to make the run's one save itself: a signal then
// is noted, not the end at once, so that save finishes, and the program then ends by the
// signal.  The save taken back is not made.
TEST_F(Leaving, ASignalAfterTheSaveWasTakenBackLetsTheSaveUnderWayFinish) {
    EXPECT_EXIT(RunFromTheStart([] {
                    SetLeaveSave(NoteSave);
                    SetLeaveSave(nullptr);
                    std::raise(SIGTERM);
                    Note("the menu's own save");
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(JournalText(), "the menu's own save\nwent on\n");
}

// The display lost: on the main thread (inside the display call where Xlib reports it) the
// save is made from there and the game ends with status 1; when a leave signal came first,
// by that signal.  On another thread, that thread stops, and the main thread (here held in a
// display call) is acted for by the watch: still one save, still status 1.
TEST_F(Leaving, TheDisplayLostSavesOnceAndEndsWithStatusOneUnlessASignalCameFirst) {
    EXPECT_EXIT(RunAsTheProgram([] {
                    const plat::DisplayCall lost;
                    plat::LeaveForLostDisplay();
                }),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(JournalText(), "save on the main thread\n");

    fs::remove(Journal());
    EXPECT_EXIT(RunAsTheProgram([] {
                    std::raise(SIGTERM);
                    const plat::DisplayCall lost;
                    plat::LeaveForLostDisplay();
                }),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(JournalText(), "save on the main thread\n");

    fs::remove(Journal());
    EXPECT_EXIT(RunAsTheProgram([] {
                    std::thread([] { plat::LeaveForLostDisplay(); }).detach();
                    DisplayCallThatHangsUntilSaved();
                }),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(JournalText(), "save on the watch\n");
}

}  // namespace
