// The yes/no box the game and the main menu ask "leave?" with.
#pragma once
#include <string>

// Dims the screen behind the message box, asks question with the two key rows
// ("Y, RIGHT or ENTER to exit" / "N, LEFT or ESCAPE to return"), one frame per pass until a
// key answers, then pauses 125 ms and flushes the keys.  The yes keys are Y, cursor right,
// the right binding and Enter, the no keys N, Escape, cursor left and the left binding, each
// row polled in that order up to its first press; a no in the same pass wins over a yes.
// Returns true for yes.  The box is drawn over the frame before it again and again until a
// frame changes nothing (SettlingFrame), so each frame shows what DrawYesNoDialog drawn once
// more would show.
bool YesNoDialog(const std::string& question);
// One frame of it over what the target holds: the checker layer and the box (TextFrame), the
// question and the key rows.
void DrawYesNoDialog(const std::string& question);
