// The level's four pictures: the three colour maps the game reads and the level picture the
// player sees, all painted from the same layout and checked against the built-in tables.
#include <filesystem>

#include "assetgen.h"
#include "maps_layout.h"
#include "maps_picture.h"
#include "maps_tables.h"

namespace assetgen {

void GenerateMaps(const std::string& dir) {
    const maps::Tables& t = maps::LevelTables();
    const maps::Maps m = maps::PaintMaps(t);
    maps::CheckPlayable(m, t);
    const std::filesystem::path d(dir);
    WritePNG((d / "levelground.png").string(), m.ground, PngPacking::ColourMap);
    WritePNG((d / "levelwalk.png").string(), m.walk, PngPacking::ColourMap);
    WritePNG((d / "EnemyWalk3.png").string(), m.paths, PngPacking::ColourMap);
    WritePNG((d / "level.png").string(), maps::PaintLevelPicture(m, t));
}

}  // namespace assetgen
