// Puts the program together: start-up in the order the modules need it, then the settings,
// the name prompt on a first run, the menus and the save.
#include "app/app.h"

#include <cstdio>

#include "enemies/enemies.h"
#include "frontend/frontend.h"
#include "level/level.h"
#include "scores/scores.h"
#include "startup/startup.h"

namespace {

bool servicesStarted = false;

}  // namespace

void StartUpServices() {
    if (servicesStarted) return;
    servicesStarted = true;

    RegisterEmbeddedFiles();
    incl_soundwrapper();
    SetAppTitle("Quillfen: The Tinselgrab - v" + Version);
    // The window and its OpenGL context are made while the workers decode the pictures;
    // it stays hidden until the first frame, so a load that fails still ends the program
    // before any window shows.
    PrepareGraphics(kScreenWidth, kScreenHeight, 0);
    HomeFolder = UserHomeFolder();
    if (HomeFolder.empty())
        std::fprintf(stderr,
                     "Warning: no home folder (HOME is unset or empty, and the password database has none for this "
                     "user); the settings are neither loaded nor saved\n");
    SeedRnd(MilliSecs());

    LoadLevelPictureAndMaps();
    ReadColourMasks();
    LoadOtherPictures();

    BlankScoreTable();

    if (!Graphics(kScreenWidth, kScreenHeight, 0, 60, 0)) RuntimeError("Could not open the 1024 by 768 game window");
    SetBlend(ALPHABLEND);

    for (auto& column : Grid)
        for (float& cell : column) cell = 0.0f;
    ReadInPathfindingGridData();
    SetUpPathfinder();

    SoundSystem = TSoundSystem::Create();
    SoundSystem->init(100);
    LoadAllSounds();

    items_list.clear();
    particles_list.clear();
    carts_list.clear();
    ladders_list.clear();
    lamps_list.clear();
    handles_list.clear();
    elfs_list.clear();
    lifts_list.clear();
    junctions_list.clear();
    poofs_list.clear();

    PreGameSetup_RunOnce();
    LoadLevel();
}

int GameMain() {
    static bool ran = false;
    if (ran) return 0;
    ran = true;

    StartUpServices();
    LoadSettings();
    // From here on the settings are this run's: the desktop ending the game (a log-out,
    // Ctrl+C, the terminal closed) or its display going saves them as leaving the main menu
    // does, on whatever screen that finds the game.  A signal that comes before this ends the
    // game at once by that signal, and so does a display that stops answering, with nothing
    // saved: nothing of this run's is there yet.
    SetLeaveSave(SaveSettingsOnLeaving);
    // (The length first: a stored name may be huge, and is then no copy's worth.)
    if (Playername.size() == 7 && Lower(Playername) == "player1") SetPlayerName(1);
    MainMenu();
    // The one save of a run that ends by the menu.
    SetLeaveSave(nullptr);
    SaveSettings();
    return 0;
}
