// The generator's canvas: a painter reads a pixel, or takes one to change, only on the canvas.
// A point off it stops the generator with the point, the canvas's size and the painter's own
// line; a point one past a row's end must not be taken for the next row's first.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "assetgen.h"

namespace {

using assetgen::Canvas;
using assetgen::RGB;

// What at() says when it refuses (x, y); empty when it gave a pixel.
template <class C>
std::string Refusal(C& c, int x, int y, int& line) {
    try {
        line = __LINE__ + 1;
        (void)c.at(x, y);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(AssetCanvas, AtRefusesEveryPointOffTheCanvasAndNamesIt) {
    Canvas c(3, 2, RGB{1, 2, 3});
    const Canvas& seen = c;
    const struct {
        int x, y;
    } off[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {2, 2}, {3, 1}, {-1, 1}};
    for (const auto& p : off) {
        const std::string point = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        SCOPED_TRACE(point);
        int line = 0;
        for (const std::string& what : {Refusal(seen, p.x, p.y, line), Refusal(c, p.x, p.y, line)}) {
            if (what.empty()) {
                ADD_FAILURE() << "at() handed over a pixel for a point off the canvas";
                continue;
            }
            EXPECT_NE(what.find(point), std::string::npos) << what;
            EXPECT_NE(what.find("3 by 2 canvas"), std::string::npos) << what;
            EXPECT_NE(what.find("canvas_test.cpp:" + std::to_string(line) + ":"), std::string::npos) << what;
        }
    }
    // set() drops a point off the canvas and changes nothing else.
    for (const auto& p : off) c.set(p.x, p.y, RGB{9, 9, 9});
    for (const RGB& px : c.px) EXPECT_EQ(px, (RGB{1, 2, 3}));
}

}  // namespace
