// Shared set-up of the elf tests: the real path map, sprite sheets, grid and junctions, and
// small hand-drawn path maps for the movement rules.
#pragma once
#include <string>
#include <vector>

#include "enemies/enemies.h"

namespace elftest {

// Registers the embedded files, loads the three colour maps, reads the colour masks and
// loads the elf and hero sheets as start-up does.  Once per process; later calls only make
// EnemyPaths the real path map again.
void LoadRealAssets();

// Plays of a sound ("snd\\teleport.ogg") since the last ResetWorld.
int Plays(const std::string& sound);

// Empties the object lists and puts the hero and game globals the elves read to a
// quiet state: hero far away, alive, carrying nothing, left screen, sound off.  The first
// call also starts the headless harness and loads the assets the elves use.
void ResetWorld();

// A path map drawn from text rows: '.' background, '#' path, 'J' junction.  The map is
// registered as an embedded PNG under a fresh name, loaded and made EnemyPaths, and the
// three path masks are set to its colours.
TPixmap* DrawPathMap(const std::vector<std::string>& rows);

// An elf as AddEnemies would make it, appended to elfs_list.  Its unused `dims` text is a
// name of its own, so a test can tell it from a replacement (which may reuse its memory).
elfs& PlaceElf(int x, int y, const std::string& moves);

// True when the list's first elf is the one placed under this name (its `dims`).
bool IsFirst(const std::string& name);

// The real junction record at a list position counted from 1.
const junctions& JunctionAt(int position);

}  // namespace elftest
