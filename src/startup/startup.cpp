// The loading steps of start-up: the embedded files registered (and decoded ahead, in
// parallel), then the level picture and its colour maps, the other pictures and the sounds,
// each loaded by its registered name in the game's own order.  A file that does not load
// ends the program with its name.  app/ runs the steps among the rest of start-up.
#include "startup/startup.h"

#include "startup/embedded.h"

namespace {

// A load that yields nothing ends the program with the registered file's name.
template <class T>
T* Must(T* loaded, const char* registered) {
    if (!loaded) RuntimeError(std::string("Could not load ") + registered);
    return loaded;
}

TImage* Strip(const char* registered, int w, int h, int count) {
    return Must(LoadAnimImage(std::string("IncBin::") + registered, w, h, 0, count, 9), registered);
}
TImage* Single(const char* registered) {
    return Must(LoadImage(std::string("IncBin::") + registered, 9), registered);
}
TPixmap* Map(const char* registered) {
    return Must(LoadPixmap(std::string("IncBin::") + registered), registered);
}
TSound* Sound(const char* registered, int loop) {
    return Must(LoadSound(std::string("Incbin::") + registered, loop), registered);
}

}  // namespace

void RegisterEmbeddedFiles() {
    for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
    // The loads below take their pictures and sounds from this, decoded in parallel.
    PrefetchEmbeddedFiles();
}

void LoadLevelPictureAndMaps() {
    LevelGFX = Strip("gfx\\level.png", kScreenWidth, kScreenHeight, 2);  // the two halves
    LevelGround = Map("gfx\\levelground.png");
    LevelWalkable = Map("gfx\\levelwalk.png");
    EnemyPaths = Map("gfx\\EnemyWalk3.png");
}

void LoadOtherPictures() {
    FontGFX = Strip("gfx\\font.png", 16, 20, 80);
    ItemsGFX = Strip("gfx\\items.png", 32, 32, 5);
    SantaGFX = Strip("gfx\\hobkin.png", 64, 64, 70);
    ElfGFX = Strip("gfx\\elf.png", 64, 64, 24);
    SantaCollision = Single("gfx\\SantaCollision.png");
    SnowPoofGFX = Strip("gfx\\poof.png", 4, 4, 64);
    SnowPoofGFXFull = Strip("gfx\\PoofFull.png", 64, 64, 5);
    CartGFX = Strip("gfx\\minecart.png", 64, 64, 10);
    CartInfoGFX = Single("gfx\\minecartinfo.png");
    WheelbarrowGFX = Strip("gfx\\wheelbrw.png", 64, 64, 5);
    LampsGFX = Strip("gfx\\lamps.png", 32, 32, 4);
    LiftGFX = Single("gfx\\elevator.png");
    LiftRopeGFX = Single("gfx\\elevator_rope.png");
    WallGFX = Strip("gfx\\wall.png", 32, 54, 6);
    OnlineButtonGFX = Single("gfx\\OnlineButton.png");
    MainmenuGFX = Single("gfx\\mainmenu.png");
    MenuoptionsGFX = Single("gfx\\menuoptions.png");
    MenugenericGFX = Single("gfx\\menugeneric.png");
    // The options frame is loaded ahead of the three strips registered before it.
    MenuoptionsframeGFX = Single("gfx\\menuoptionsframe.png");
    MenuYesNoGFX = Strip("gfx\\MenuOptionButtons.png", 68, 56, 2);
    MenubuttonsGFX = Strip("gfx\\menubuttons_v2.png", 182, 67, 6);
    MenuheadersGFX = Strip("gfx\\menuheaders_v2.png", 390, 91, 4);
    MenulampGFX = Strip("gfx\\menulamps.png", 55, 55, 4);
    MenufaceGFX = Strip("gfx\\menuface_anim.png", 90, 96, 2);
    MenuclosebuttonGFX = Single("gfx\\menu_close_bttn.png");
    SelectDifficultyGFX = Single("gfx\\SelectDifficulty.png");
    EmptydialogGFX = Single("gfx\\emptydialog.png");
}

void LoadAllSounds() {
    DeadSND = Sound("snd\\DeadSND.ogg", 0);
    BlipSND = Sound("snd\\BlipSND.ogg", 0);
    DingSND = Sound("snd\\DingSND.ogg", 0);
    ItemCollectSND = Sound("snd\\ItemCollectSND.ogg", 0);
    FinalItemCollectSND = Sound("snd\\FinalItemCollectSND.ogg", 0);
    WallHit = Sound("snd\\WallHit.ogg", 0);
    Itemplacedinwheelbarrow = Sound("snd\\Itemplacedinwheelbarrow.ogg", 0);
    GameOverSND = Sound("snd\\GameOverSND.ogg", 0);
    HitMineCart = Sound("snd\\HitMineCart.ogg", 0);
    DropPackage = Sound("snd\\DropPackage.ogg", 0);
    DropAxe = Sound("snd\\DropAxe.ogg", 0);
    FloorAxeHit = Sound("snd\\FloorAxeHit.ogg", 0);
    Crunch = Sound("snd\\Crunch.ogg", 0);
    SnowStep1SND = Sound("snd\\SnowStep1SND.ogg", 0);
    SnowStep2SND = Sound("snd\\SnowStep2SND.ogg", 0);
    FallingItemLands = Sound("snd\\FallingItemLands.ogg", 0);
    CartInfoSND = Sound("snd\\CartInfoSND.ogg", 0);
    JumpOutOfCart = Sound("snd\\JumpOutOfCart.ogg", 0);
    PoofSND = Sound("snd\\Poof.ogg", 0);
    teleport = Sound("snd\\teleport.ogg", 0);
    LevelComplete = Sound("snd\\LevelComplete.ogg", 0);
    // HandleUp is loaded ahead of HandleDown, which is registered before it.
    HandleUp = Sound("snd\\HandleUp.ogg", 0);
    HandleDown = Sound("snd\\HandleDown.ogg", 0);
    PackageCollected = Sound("snd\\PackageCollected.ogg", 0);
    Music1menu = Sound("snd\\Music1menu-loop.ogg", 1);
    Music2ingame1 = Sound("snd\\Music2ingame1-loop.ogg", 1);
    Music2ingame2 = Sound("snd\\Music2ingame2-loop.ogg", 1);
    Music2ingame3 = Sound("snd\\Music2ingame3-loop.ogg", 1);
    Music2ingame4 = Sound("snd\\Music2ingame4-loop.ogg", 1);
}
