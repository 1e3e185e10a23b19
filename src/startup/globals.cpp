// The shared globals of globals.h with their program-start values, the object lists, and the
// few functions that only set them (the default settings, the blank score table) or read one
// (PlaySfx, which heeds SoundON).
#include "startup/globals.h"

// Program-start values: the hero at his level-start place (84, 656), walking speed 3, facing
// right, on the left half (Screen 0).
int PlayerX = kHeroStartX, PlayerY = kHeroStartY, MoveSpeed = kWalkingSpeed, SantaDirection = kFacingRight, Screen = 0;
int LastGoodXcoord = 0, LastGoodYcoord = 0;
int PlayerFrame = 0, PlayerFrameDelay = 0, PlayerAxeFrame = 0, PlayerAxeFrameDelay = 0;
int PlayerStatus = kOnFoot, GrabbingDirection = kGrabNone, Falling = 0, Dead = 0, GracePeriod = 0;
float PlayerOnLiftFrame = 0.0f;
int AxeAdd = 0;

// Lives stays 0 until the game start sets kStartLives.
int Lives = 0, Level = 0, Score = 0, Bonus = 0, BonusTicks = 0, GameOver = kGamePlaying, Difficulty = kDifficultyNormal,
    ItemsLeftToCollect = 0;
int LevelCompleted = 0, GoToExit = 0, LevelCompleteSoundPlayed = 0, WallHP = kWallStartHP, InfiniteLives = 0;
// MineCartInfo starts at 1 so that the game's first cart ride still shows its notice.
int MineCartInfo = 1, CartInfoBoxFired = 0;

int CarryingItem = kCarryNothing, AxeLife = 0, UsingAxe = 0;

int PlayerLockedOnLift = 0, ManInMineCart = 0, TimeSpentInCart = 0, JumpOutOfCartSNDdelay = 0;
// The barrow's start place; the item layout of a new level sets it again.
int WheelbarrowActive = 0, WheelbarrowX = 260, WheelbarrowY = 32, WheelbarrowFrame = 0;

int newkey = 0, EndThisFunction = 0;
std::string Message = "Quillfen: The Tinselgrab - a Frostbyte Hollow production", Message2 = "";
int ShowMessageFlash = 0;

// The bindings and settings start from kDefaultSettings, the same values ApplyDefaultSettings
// writes, so the program starts as if no settings file had been found.
int leftkey = kDefaultSettings.leftkey, rightkey = kDefaultSettings.rightkey, upkey = kDefaultSettings.upkey,
    downkey = kDefaultSettings.downkey, firekey = kDefaultSettings.firekey;
int SoundON = kDefaultSettings.SoundON, MusicON = kDefaultSettings.MusicON, Fullscreen = kDefaultSettings.Fullscreen,
    PersonalHighScore = kDefaultSettings.PersonalHighScore;
// HomeFolder stays empty until start-up reads $HOME.
std::string Playername = kDefaultSettings.Playername, HomeFolder = "";
const std::string Version = "1.0";

std::string ScoreServerHost = QUILLFEN_SCORE_HOST;
int ScoreServerPort = QUILLFEN_SCORE_PORT;

// The rows start as empty strings; BlankScoreTable puts the placeholders in.
std::string HighscoreNames[kScoreTableRows], HighscoreScores[kScoreTableRows], HighscoreLevels[kScoreTableRows],
    HighscoreDifficulty[kScoreTableRows];

TPixmap *LevelGround = nullptr, *LevelWalkable = nullptr, *EnemyPaths = nullptr;
int groundmask = 0, whitemask = 0, yellowmask = 0, walkmask = 0, climbmask = 0, purplemask = 0,
    handlemask = 0, yellowmask2 = 0, nodemask = 0, pathmask = 0, backmask = 0;

// All 0.0 (all open) until start-up fills it.
float Grid[GridWidth][GridHeight] = {};

// As namespace-scope pointers, these and the sounds below are zero-initialised, so each is null
// until start-up loads it.
TImage *LevelGFX, *FontGFX, *ItemsGFX, *SantaGFX, *ElfGFX, *SantaCollision, *SnowPoofGFX, *SnowPoofGFXFull,
    *CartGFX, *CartInfoGFX, *WheelbarrowGFX, *LampsGFX, *LiftGFX, *LiftRopeGFX, *WallGFX, *OnlineButtonGFX,
    *MainmenuGFX, *MenuoptionsGFX, *MenugenericGFX, *MenuYesNoGFX, *MenubuttonsGFX, *MenuheadersGFX,
    *MenuoptionsframeGFX, *MenulampGFX, *MenufaceGFX, *MenuclosebuttonGFX, *SelectDifficultyGFX,
    *EmptydialogGFX;

TSound *DeadSND, *BlipSND, *DingSND, *ItemCollectSND, *FinalItemCollectSND, *WallHit, *Itemplacedinwheelbarrow,
    *GameOverSND, *HitMineCart, *DropPackage, *DropAxe, *FloorAxeHit, *Crunch, *SnowStep1SND, *SnowStep2SND,
    *FallingItemLands, *CartInfoSND, *JumpOutOfCart, *PoofSND, *teleport, *LevelComplete, *HandleDown,
    *HandleUp, *PackageCollected, *Music1menu, *Music2ingame1, *Music2ingame2, *Music2ingame3, *Music2ingame4;

Channel gametunevar = 0, shorttunevar = 0;
// Tune 1 plays first in the rotation.
int CurrentTuneNumber = 1;

int StepPixel = 0;
std::string TempS;

TList<items> items_list;
TList<particles> particles_list;
TList<carts> carts_list;
TList<ladders> ladders_list;
TList<lamps> lamps_list;
TList<handles> handles_list;
TList<elfs> elfs_list;
TList<lifts> lifts_list;
TList<junctions> junctions_list;
TList<poofs> poofs_list;

// Resets only the ten settings fields; HomeFolder, the score tables and the game state keep their
// values.
void ApplyDefaultSettings() {
    leftkey = kDefaultSettings.leftkey;
    rightkey = kDefaultSettings.rightkey;
    upkey = kDefaultSettings.upkey;
    downkey = kDefaultSettings.downkey;
    firekey = kDefaultSettings.firekey;
    SoundON = kDefaultSettings.SoundON;
    MusicON = kDefaultSettings.MusicON;
    Fullscreen = kDefaultSettings.Fullscreen;
    PersonalHighScore = kDefaultSettings.PersonalHighScore;
    Playername = kDefaultSettings.Playername;
}

// Writes every one of the kScoreTableRows rows in all four tables, so no row from an earlier table
// is left behind.
void BlankScoreTable() {
    for (int i = 0; i < kScoreTableRows; ++i) {
        HighscoreNames[i] = "..........";
        HighscoreScores[i] = "-";
        HighscoreLevels[i] = "-";
        HighscoreDifficulty[i] = " ";
    }
}

void PlaySfx(TSound* sound) {
    // Plays only when SoundON equals 1 exactly and the pointer is not null; a null sound plays
    // nothing.
    if (SoundON == 1 && sound) PlaySound(sound);
}
