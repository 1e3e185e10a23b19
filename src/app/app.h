// The top of the program: the start-up sequence that calls into every module, and the
// program itself.  Nothing in src/ includes this but main.cpp; tests and benchmarks do, to
// start the game's services or run the whole program.
#pragma once

// The program: runs the whole start-up, the menus and saving once; a second call returns 0.
int GameMain();

// Registration, pictures, masks, window, grid, pathfinder, sounds, lists, junctions and the
// level grid: everything before the settings are read.  Runs once per process.
void StartUpServices();
