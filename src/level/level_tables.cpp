// Shape checks of the level's built-in tables, made when the program is built: a table
// with a wrong record count, a lift with more stops than its record holds, or a cart that
// could never reach its turning points fails the build instead of overrunning at run time.
#include "level/level.h"
#include "startup/data_values.h"

namespace {

// Number of values from a label up to the next label; -1 when the label is missing or a
// value is not a number (every value of these tables is one).
constexpr int TableLength(DataLabel label) {
    const int n = DataTableLength(label);
    const int first = DataLabelIndex(label) + 1;  // looked up once: the walks below stay short
    for (int i = 0; i < n; ++i)
        if (kDataValues[first + i].kind != DataValue::Int) return -1;
    return n;
}

constexpr int Value(DataLabel label, int index) { return DataTableValue(label, index).i; }

// A counted table: its first value is the record count, then count records of `width`.
constexpr bool CountedTableOk(DataLabel label, int count, int width) {
    const int length = TableLength(label);
    return length == 1 + count * width && Value(label, 0) == count;
}

constexpr bool LaddersOk() {
    if (!CountedTableOk(DataLabel::Ladders, kLadderCount, 4)) return false;
    for (int r = 0; r < kLadderCount; ++r)
        if (Value(DataLabel::Ladders, 1 + 4 * r + 2) <= 0 ||
            Value(DataLabel::Ladders, 1 + 4 * r + 3) <= 0)
            return false;
    return true;
}

constexpr bool LayoutOk(DataLabel label) {
    if (!CountedTableOk(label, kItemsPerLayout, 3)) return false;
    for (int r = 0; r < kItemsPerLayout; ++r) {
        const int type = Value(label, 1 + 3 * r + 2);
        if (type < 1 || type > 3) return false;
    }
    return true;
}

// Carts move 2 pixels a frame and turn on exact equality, so the start must lie an even
// distance from both turning points, between them.
constexpr bool CartsOk() {
    if (TableLength(DataLabel::Carts) != kCartCount * 5) return false;
    for (int r = 0; r < kCartCount; ++r) {
        const int xmin = Value(DataLabel::Carts, 5 * r);
        const int right = Value(DataLabel::Carts, 5 * r + 1) - kCartTurnShort;
        const int x = Value(DataLabel::Carts, 5 * r + 3);
        const int speed = Value(DataLabel::Carts, 5 * r + 4);
        if (!(xmin < right && xmin <= x && x <= right)) return false;
        if ((x - xmin) % kCartSpeed != 0 || (right - x) % kCartSpeed != 0) return false;
        if (speed != kCartSpeed && speed != -kCartSpeed) return false;
    }
    return true;
}

constexpr bool LampsOk() { return TableLength(DataLabel::Lamps) == kLampCount * 2; }

// Two lifts, each with 2 to 6 stops from its top bound down to its bottom bound.
constexpr bool LiftsOk() {
    const int length = TableLength(DataLabel::Lifts);
    int at = 0;
    for (int id = 1; id <= kLiftCount; ++id) {
        if (at + 4 > length) return false;
        const int ymin = Value(DataLabel::Lifts, at + 1);
        const int ymax = Value(DataLabel::Lifts, at + 2);
        const int stops = Value(DataLabel::Lifts, at + 3);
        at += 4;
        if (stops < kLiftMinStops || stops > kLiftMaxStops || at + stops > length) return false;
        if (Value(DataLabel::Lifts, at) != ymin) return false;
        if (Value(DataLabel::Lifts, at + stops - 1) != ymax) return false;
        for (int s = 1; s < stops; ++s)
            if (Value(DataLabel::Lifts, at + s) <= Value(DataLabel::Lifts, at + s - 1))
                return false;
        at += stops;
    }
    return at == length;
}

constexpr bool GridOk(DataLabel label, int highestCode) {
    if (TableLength(label) != GridWidth * GridHeight) return false;
    const int first = DataLabelIndex(label) + 1;
    for (int i = 0; i < GridWidth * GridHeight; ++i) {
        const int v = kDataValues[first + i].i;
        if (v < 0 || v > highestCode) return false;
    }
    return true;
}

static_assert(LaddersOk(), "ladder table: 18 records of x, y, w, h after its count");
static_assert(LayoutOk(DataLabel::ItemLayout1), "item layout 1: 23 records of x, y, type 1 to 3");
static_assert(LayoutOk(DataLabel::ItemLayout2), "item layout 2: 23 records of x, y, type 1 to 3");
static_assert(LayoutOk(DataLabel::ItemLayout3), "item layout 3: 23 records of x, y, type 1 to 3");
static_assert(LayoutOk(DataLabel::ItemLayout4), "item layout 4: 23 records of x, y, type 1 to 3");
static_assert(CartsOk(), "cart table: 3 carts whose start lies an even distance from both turning points");
static_assert(LampsOk(), "lamp table: 5 records of x, y");
static_assert(LiftsOk(), "lift table: 2 lifts, 2 to 6 stops each, top to bottom");
static_assert(GridOk(DataLabel::TunnelGrid, 2), "tunnel table: 688 codes 0 to 2");
static_assert(GridOk(DataLabel::LevelGrid, 1), "level grid table: 688 values 0 or 1");

}  // namespace
