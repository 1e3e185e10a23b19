// Shape checks of the level's built-in tables, made when the program is built: a table
// with a wrong record count, a lift with more stops than its record holds, or a cart that
// could never reach its turning points fails the build instead of overrunning at run time.
#include "startup/data.h"

namespace {

struct Entry {
    int kind;   // 0 label, 1 number, 2 text
    int value;  // the number, or the label's index
};

#define DATA_LABEL(name) Entry{0, int(DataLabel::name)},
#define DI(v) Entry{1, (v)},
#define DS(v) Entry{2, 0},

constexpr Entry kLevelData[] = {
#include "level/tables/level_data.inc"
    Entry{0, int(DataLabel::Count)},
};
constexpr Entry kFurnitureData[] = {
#include "level/tables/furniture_data.inc"
    Entry{0, int(DataLabel::Count)},
};
constexpr Entry kGridData[] = {
#include "level/tables/grid_data.inc"
    Entry{0, int(DataLabel::Count)},
};

#undef DATA_LABEL
#undef DI
#undef DS

template <int N>
constexpr int LabelAt(const Entry (&data)[N], DataLabel label) {
    for (int i = 0; i < N; ++i)
        if (data[i].kind == 0 && data[i].value == int(label)) return i;
    return -1;
}

// Number of values from a label up to the next label.
template <int N>
constexpr int TableLength(const Entry (&data)[N], DataLabel label) {
    int i = LabelAt(data, label);
    if (i < 0) return -1;
    int n = 0;
    for (++i; i < N && data[i].kind != 0; ++i) {
        if (data[i].kind != 1) return -1;  // every value of these tables is a number
        ++n;
    }
    return n;
}

template <int N>
constexpr int Value(const Entry (&data)[N], DataLabel label, int index) {
    return data[LabelAt(data, label) + 1 + index].value;
}

// A counted table: its first value is the record count, then count records of `width`.
template <int N>
constexpr bool CountedTableOk(const Entry (&data)[N], DataLabel label, int count, int width) {
    const int length = TableLength(data, label);
    return length == 1 + count * width && Value(data, label, 0) == count;
}

constexpr bool LaddersOk() {
    if (!CountedTableOk(kLevelData, DataLabel::Ladders, 18, 4)) return false;
    for (int r = 0; r < 18; ++r)
        if (Value(kLevelData, DataLabel::Ladders, 1 + 4 * r + 2) <= 0 ||
            Value(kLevelData, DataLabel::Ladders, 1 + 4 * r + 3) <= 0)
            return false;
    return true;
}

constexpr bool LayoutOk(DataLabel label) {
    if (!CountedTableOk(kLevelData, label, 23, 3)) return false;
    for (int r = 0; r < 23; ++r) {
        const int type = Value(kLevelData, label, 1 + 3 * r + 2);
        if (type < 1 || type > 3) return false;
    }
    return true;
}

// Carts move 2 pixels a frame and turn on exact equality, so the start must lie an even
// distance from both turning points, between them.
constexpr bool CartsOk() {
    if (TableLength(kFurnitureData, DataLabel::Carts) != 3 * 5) return false;
    for (int r = 0; r < 3; ++r) {
        const int xmin = Value(kFurnitureData, DataLabel::Carts, 5 * r);
        const int right = Value(kFurnitureData, DataLabel::Carts, 5 * r + 1) - 16;
        const int x = Value(kFurnitureData, DataLabel::Carts, 5 * r + 3);
        const int speed = Value(kFurnitureData, DataLabel::Carts, 5 * r + 4);
        if (!(xmin < right && xmin <= x && x <= right)) return false;
        if ((x - xmin) % 2 != 0 || (right - x) % 2 != 0) return false;
        if (speed != 2 && speed != -2) return false;
    }
    return true;
}

constexpr bool LampsOk() { return TableLength(kFurnitureData, DataLabel::Lamps) == 5 * 2; }

// Two lifts, each with 2 to 6 stops from its top bound down to its bottom bound.
constexpr bool LiftsOk() {
    const int length = TableLength(kFurnitureData, DataLabel::Lifts);
    int at = 0;
    for (int id = 1; id <= 2; ++id) {
        if (at + 4 > length) return false;
        const int ymin = Value(kFurnitureData, DataLabel::Lifts, at + 1);
        const int ymax = Value(kFurnitureData, DataLabel::Lifts, at + 2);
        const int stops = Value(kFurnitureData, DataLabel::Lifts, at + 3);
        at += 4;
        if (stops < 2 || stops > 6 || at + stops > length) return false;
        if (Value(kFurnitureData, DataLabel::Lifts, at) != ymin) return false;
        if (Value(kFurnitureData, DataLabel::Lifts, at + stops - 1) != ymax) return false;
        for (int s = 1; s < stops; ++s)
            if (Value(kFurnitureData, DataLabel::Lifts, at + s) <= Value(kFurnitureData, DataLabel::Lifts, at + s - 1))
                return false;
        at += stops;
    }
    return at == length;
}

constexpr bool GridOk(DataLabel label, int highestCode) {
    if (TableLength(kGridData, label) != 43 * 16) return false;
    for (int i = 0; i < 43 * 16; ++i) {
        const int v = Value(kGridData, label, i);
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
