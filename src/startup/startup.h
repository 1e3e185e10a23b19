// The services every screen shares: loading the embedded files, the colour-map probes, the
// bitmap font, key waits and the music rotation.  The start-up sequence that puts them and
// the modules together is in app/.
#pragma once
#include <string>

#include "startup/globals.h"

// Reads the eleven colour masks from the maps' legend pixels.
void ReadColourMasks();

// The pixel of a colour map at (x, y) kept on the level: a probe beyond the maps reads the
// nearest edge pixel, never memory outside the picture.
int MapPixelOnLevel(TPixmap* map, int x, int y);
// 1 when the ground-map pixel at (x, y) is not empty space.
int WallCheck(int x, int y);
// 1 when the ground-map pixel at (x, y) is floor (whitemask).
int FindGround(int x, int y);

// Bitmap font: the first character's left edge at trunc(x * size), top at y * 20.  The game
// writes at two sizes (the step from one character to the next): the small print of the
// message boxes, the score table and the menu's credit line, and the pages, the status
// line, the name editor and the key bindings.
constexpr int kFontSmall = 15, kFontLarge = 16;
// The character of each cell of the font picture, in order; the last, a space, is never
// drawn, and a character not in it is drawn as '?'.
// Each glyph is a cell this many pixels wide, whatever the step between characters.
constexpr int kFontGlyphWidth = 16;
inline constexpr char kFontGlyphs[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz?!-,.:;'()<>/+@{} ";
void WriteFont(const std::string& text, float x, float y, int size);
void CentreText(const std::string& text, float row, int size);
// The screen covered by the 64-pixel checker of the hero sheet's cell 10, in the drawing
// state as it is: drawn grey and faint it dims what lies under it.
void DrawDimmingChecker();
// Dims the screen behind an in-game message and draws the empty message box at its corner.
constexpr int kDialogLeft = 284, kDialogTop = 284;
void TextFrame();
// The plain menu background of the full-screen menus (cleared first); the REDEFINE KEYS
// header over it unless the argument is 123.
void Ramme(int header);
int RectsOverlap(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);

// Key-name table: 104 rows (code, name), the last (255, "n/a").
struct KeyName {
    int code;
    std::string name;
};
std::string KeyNameOf(int code);    // name of the first row with that code, "n/a" when none
void PressAnyKey();
// One scan: EndThisFunction 1 when a listed key was hit, else 0 (newkey as the scan left it).
void LoopedPressAnyKey();
// The same, and EndThisFunction 2 when the key hit is the fire key.
void LoopedPressAnyKeyFireCheck();

// Music rotation of the in-game tunes (callers check MusicON).
// Starts a tune on a new channel at a quarter of full volume: cued paused, the volume set,
// then let play, so it is never heard louder.  Returns the channel.
Channel StartTune(TSound* tune);
void StartIngameTune();
void StopIngameTune();

// The sound facade: created once at start-up and otherwise idle.
struct TSoundSample {
    TSound* sound = nullptr;
    virtual ~TSoundSample() = default;
    virtual int setmode(int mode);
};
struct TSoundChannel {
    Channel channel = 0;
    TSound* sound = nullptr;
    virtual ~TSoundChannel();
    virtual int setPaused(int paused);
    virtual int stop();
};
struct TSoundSystem {
    virtual ~TSoundSystem() = default;
    static TSoundSystem* Create();
    virtual int init(int value);
    virtual TSoundSample* CreateSoundURL(const std::string& name, int mode);
    virtual TSoundChannel* Play_Sound(int id, TSoundSample* sound);
};
extern TSoundSystem* SoundSystem;
// The facade's module start: prints every audio driver's name on its own line (once).
void incl_soundwrapper();

// The loading steps of start-up (app/ runs them in order, with the rest of start-up).
void RegisterEmbeddedFiles();
void LoadLevelPictureAndMaps();
void LoadOtherPictures();
void LoadAllSounds();
