// Every picture of the game but the level picture and the three colour maps.
#include "assetgen.h"
#include "pic_sheets.h"

namespace assetgen {

namespace {

void Save(const std::string& dir, const char* name, Canvas c, int w, int h) {
    Check(c.w == w && c.h == h, std::string(name) + ": painted at the wrong size");
    pic::ClampDark(c);
    WritePNG(dir + "/" + name, c);
}

}  // namespace

void GeneratePictures(const std::string& dir) {
    using namespace pic;
    Save(dir, "font.png", PaintFont(), 160, 180);
    Save(dir, "items.png", PaintItems(), 160, 32);
    Save(dir, "hobkin.png", PaintHeroSheet(), 320, 896);
    Save(dir, "elf.png", PaintElfSheet(), 256, 384);
    Save(dir, "SantaCollision.png", PaintSantaCollision(), 64, 64);
    Save(dir, "poof.png", PaintPoofFragments(), 32, 160);
    Save(dir, "PoofFull.png", PaintPoofFull(), 64, 320);
    Save(dir, "minecart.png", PaintMinecart(), 320, 128);
    {
        // The first-ride notice: the words at the top, the hero riding a cart below them,
        // between the holly in the lower corners.
        Canvas info = PaintDialog({{36, "You are riding a mine cart!"},
                                   {72, "Press LEFT, RIGHT or UP"},
                                   {100, "to leave the mine cart."}},
                                  13);
        Blit(info, Crop(PaintMinecart(), 0, 64, 64, 64), 196, 128);
        Save(dir, "minecartinfo.png", info, 456, 200);
    }
    Save(dir, "wheelbrw.png", PaintWheelbarrow(), 320, 64);
    Save(dir, "lamps.png", PaintLamps(), 32, 128);
    Save(dir, "elevator.png", PaintElevator(), 48, 68);
    Save(dir, "elevator_rope.png", PaintElevatorRope(), 8, 32);
    Save(dir, "wall.png", PaintWall(), 192, 54);
    Save(dir, "OnlineButton.png", PaintOnlineButton(true), 351, 42);
    Save(dir, "mainmenu.png", PaintMainMenu(), 1024, 768);
    Save(dir, "menuoptions.png", PaintMenuOptions(), 512, 364);
    Save(dir, "menugeneric.png", PaintMenuGeneric(), 1024, 768);
    Save(dir, "MenuOptionButtons.png", PaintMenuOptionButtons(), 68, 112);
    Save(dir, "menubuttons_v2.png", PaintMenuButtons(), 182, 402);
    Save(dir, "menuheaders_v2.png", PaintMenuHeaders(), 390, 364);
    Save(dir, "menuoptionsframe.png", PaintMenuOptionsFrame(), 415, 71);
    Save(dir, "menulamps.png", PaintMenuLamps(), 220, 55);
    Save(dir, "menuface_anim.png", PaintMenuFaceAnim(), 90, 192);
    Save(dir, "menu_close_bttn.png", PaintMenuCloseButton(true), 42, 35);
    Save(dir, "SelectDifficulty.png",
         // the game writes its choice ("> NORMAL <") on row 106 of the box, in its font
         PaintDialogInGameFont({{34, "Press LEFT or RIGHT"}, {58, "to set the difficulty"}, {152, "Press FIRE to play"}}, 30),
         456, 200);
    Save(dir, "emptydialog.png", PaintDialog({}, 31), 456, 200);
}

}  // namespace assetgen
