/*
 * Test set-up for the elf tests: it loads the game's real pictures, maps and sounds once per
 * process, puts the game globals back to a quiet state between tests, and swaps in small path maps
 * drawn from text. A drawn map is turned into RGB pixels, encoded to PNG in memory, registered as
 * an embedded file and loaded as a pixmap. It then becomes EnemyPaths and the path masks are set,
 * until LoadRealAssets restores the real map and masks. PlaceElf gives each elf a unique `dims`
 * tag that IsFirst later matches.
 */
#include "elf_fixture.h"

#include <png.h>

#include <iterator>
#include <list>
#include <stdexcept>

#include "level/level.h"
#include "harness/harness.h"
#include "startup/data.h"
#include "startup/startup.h"

namespace elftest {

namespace {

// Null until EnsureAssets has loaded everything, so it also serves as the once-only guard;
// afterwards it holds the real path map so LoadRealAssets can put it back after DrawPathMap
// replaced EnemyPaths.
TPixmap* realPaths = nullptr;

// libpng write callback: each chunk of encoded bytes is appended to the vector given as the io
// pointer.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

// Expects rgb as row-major, 3 bytes per pixel; row y starts at y*width*3, so with width 5 row 2
// starts at byte 30.
std::vector<unsigned char> EncodeRgbPng(int width, int height, const std::vector<unsigned char>& rgb) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; the structs are freed and the failure becomes an
    // exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("test map: PNG encoding failed");
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Registered data must outlive the registry entry; pixmaps are never freed, so the test
// maps are kept too.
std::list<std::vector<unsigned char>> keptFiles;
std::vector<TPixmap*>* keptMaps = new std::vector<TPixmap*>;  // never destroyed

}  // namespace

void EnsureAssets() {
    // Later calls return at once and leave EnemyPaths as they find it.
    if (realPaths) return;
    harness::Reset(1);
    // The start-up's own loading steps: the embedded files, the maps and the sheets.
    RegisterEmbeddedFiles();
    LoadLevelPictureAndMaps();
    LoadOtherPictures();
    realPaths = EnemyPaths;
    DeadSND = LoadSound("Incbin::snd\\DeadSND.ogg", 0);
    DropPackage = LoadSound("Incbin::snd\\DropPackage.ogg", 0);
    DropAxe = LoadSound("Incbin::snd\\DropAxe.ogg", 0);
    Crunch = LoadSound("Incbin::snd\\Crunch.ogg", 0);
    PoofSND = LoadSound("Incbin::snd\\Poof.ogg", 0);
    teleport = LoadSound("Incbin::snd\\teleport.ogg", 0);
    // Any sound that failed to load stops the whole fixture rather than letting tests count silent
    // plays.
    if (!DeadSND || !DropPackage || !DropAxe || !Crunch || !PoofSND || !teleport)
        throw std::runtime_error("the embedded sounds did not load");
}

void LoadRealAssets() {
    EnsureAssets();
    // Undoes DrawPathMap: the real map and the masks read from it replace the hand-drawn ones.
    EnemyPaths = realPaths;
    ReadColourMasks();
}

int Plays(const std::string& sound) { return harness::CountPlays(sound); }

void ResetWorld() {
    EnsureAssets();
    harness::ClearSoundLog();
    elfs_list.clear();
    poofs_list.clear();
    particles_list.clear();
    items_list.clear();
    TempS.clear();
    Moves.clear();
    // The hero as a level start leaves it, but lower down on the left half, where the
    // elves' tests want the target; no axe thrown, no score, and silence.
    PutHeroAtStart();
    PlayerX = 300, PlayerY = 700;
    Screen = 0;
    AxeAdd = 0;
    Score = 0;
    SoundON = 0;
}

TPixmap* DrawPathMap(const std::vector<std::string>& rows) {
    const int height = int(rows.size());
    const int width = int(rows.at(0).size());
    // Zero-filled, so every character other than '#' or 'J' stays black background.
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            switch (rows[size_t(y)].at(size_t(x))) {
                case '#': p[0] = 255, p[1] = 255, p[2] = 0; break;  // path: yellow
                case 'J': p[0] = 255, p[1] = 0, p[2] = 0; break;    // junction: red
                default: break;                                      // background: black
            }
        }
    // A list keeps each encoded file at a fixed address while more are added, as the registered
    // entry points into it; the list size gives fresh names, e.g. the third map is
    // elftest_map3.png.
    keptFiles.push_back(EncodeRgbPng(width, height, rgb));
    const std::string name = "gfx\\elftest_map" + std::to_string(keptFiles.size()) + ".png";
    IncbinAdd(name, keptFiles.back().data(), keptFiles.back().size());
    TPixmap* map = LoadPixmap("IncBin::" + name);
    if (!map) throw std::runtime_error("test map did not load");
    keptMaps->push_back(map);
    EnemyPaths = map;
    nodemask = int(0xFFFF0000u);
    pathmask = int(0xFFFFFF00u);
    backmask = int(0xFF000000u);
    return map;
}

elfs& PlaceElf(int x, int y, const std::string& moves) {
    elfs e;
    e.Xpos = x;
    e.Ypos = y;
    e.moves = moves;
    // Counts across all tests of the process and is never reset, so tags such as "placed 4" never
    // repeat.
    static int placed = 0;
    e.dims = "placed " + std::to_string(++placed);
    elfs_list.push_back(e);
    return elfs_list.back();
}

bool IsFirst(const std::string& name) { return !elfs_list.empty() && elfs_list.front().dims == name; }

const junctions& JunctionAt(int position) {
    // Positions count from 1: position 1 is the list's first record, size() its last; 0 or
    // anything past the end throws.
    if (position < 1 || position > int(junctions_list.size())) throw std::out_of_range("junction position");
    return *std::next(junctions_list.begin(), position - 1);
}

}  // namespace elftest
