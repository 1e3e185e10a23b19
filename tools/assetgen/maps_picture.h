// The level picture: two screens of the snowy workshop drawn to agree with the colour maps.
#pragma once
#include "assetgen.h"
#include "maps_layout.h"
#include "maps_tables.h"

namespace assetgen::maps {

Canvas PaintLevelPicture(const Maps& m, const Tables& t);

}  // namespace assetgen::maps
