// The picture painters, one per file or family of files.
#pragma once
#include "pic_paint.h"

#include <utility>

namespace assetgen::pic {

Canvas PaintFont();
Canvas PaintItems();
Canvas PaintHeroSheet();
Canvas PaintElfSheet();
Canvas PaintSantaCollision();
Canvas PaintPoofFragments();
Canvas PaintPoofFull();
Canvas PaintMinecart();
Canvas PaintWheelbarrow();
Canvas PaintLamps();
Canvas PaintElevator();
Canvas PaintElevatorRope();
Canvas PaintWall();

// The hero seated in a cart: head and shoulders, drawn with the cell's brush (facing right).
void DrawHeroBust(const Brush& b, float cx, float cy);
// The hero's face close-up for the title picture and its animation (90 by 96, eyes open or shut).
Canvas PaintMenuFace(bool eyesShut);

Canvas PaintOnlineButton(bool lit);
Canvas PaintMainMenu();
Canvas PaintMenuOptions();
Canvas PaintMenuGeneric();
Canvas PaintMenuOptionButtons();
Canvas PaintMenuButtons();
Canvas PaintMenuHeaders();
Canvas PaintMenuOptionsFrame();
Canvas PaintMenuLamps();
Canvas PaintMenuFaceAnim();
Canvas PaintMenuCloseButton(bool lit);
// A dialog box of 456 by 200 with lines of lettering centred on the given rows.
Canvas PaintDialog(const std::vector<std::pair<int, std::string>>& lines, uint32_t seed);
// The same box with its lines set in the game's own bitmap font (its cells as the game draws
// them, 16 pixels apart), for a box the game writes a row of its own into.
Canvas PaintDialogInGameFont(const std::vector<std::pair<int, std::string>>& lines, uint32_t seed);

}  // namespace assetgen::pic
