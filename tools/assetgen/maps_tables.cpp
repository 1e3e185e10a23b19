// Reads the built-in tables out of the game's own .inc files.
#include "maps_tables.h"

#include "assetgen.h"
#include "startup/data_values.h"

namespace assetgen::maps {

namespace {

// The numbers of one of the game's tables, from its label up to the next label.
std::vector<int> Numbers(DataLabel label) {
    // A negative length ends the build through Check before any value is read.
    const int n = DataTableLength(label);
    Check(n >= 0, "maps: a table is missing");
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        const DataValue& v = DataTableValue(label, i);
        Check(v.kind == DataValue::Int, "maps: the level tables hold only numbers");
        out.push_back(v.i);
    }
    return out;
}

Tables Read() {
    Tables r{};
    // Reads one table and fails, naming it through its entry in kDataValues, when it does not hold
    // exactly n values.
    auto need = [](DataLabel label, size_t n) {
        std::vector<int> values = Numbers(label);
        const std::string name = kDataValues[DataLabelIndex(label)].s;
        Check(values.size() == n, "maps: table " + name + " holds " + std::to_string(values.size()) + " values, " +
                                      std::to_string(n) + " expected");
        return values;
    };
    // A count word, then x, y, w and h for each ladder: 1 + 18 * 4 = 73 values. Ladder i starts at
    // value 1 + 4i, so ladder 2 starts at value 9.
    const auto lad = need(DataLabel::Ladders, 1 + 18 * 4);
    Check(lad[0] == 18, "maps: ladder count");
    for (int i = 0; i < 18; ++i)
        r.ladders.push_back({lad[1 + 4 * i], lad[2 + 4 * i], lad[3 + 4 * i], lad[4 + 4 * i]});
    for (int k = 0; k < 4; ++k) {
        // The four layouts sit under consecutive labels from ItemLayout1. Each is a count of 23,
        // then x, y and type per item.
        const auto it = need(DataLabel(int(DataLabel::ItemLayout1) + k), 1 + 23 * 3);
        Check(it[0] == 23, "maps: item layout count");
        for (int i = 0; i < 23; ++i) r.layouts[k].push_back({it[1 + 3 * i], it[2 + 3 * i], it[3 + 3 * i]});
    }
    // These tables carry no count word, only a fixed number of records.
    const auto sp = need(DataLabel::ElfSpawns, 13 * 2);
    for (int i = 0; i < 13; ++i) r.spawns.push_back({sp[2 * i], sp[2 * i + 1]});
    const auto ju = need(DataLabel::Junctions, 61 * 5);
    for (int i = 0; i < 61; ++i)
        r.junctions.push_back({ju[5 * i], ju[5 * i + 1], ju[5 * i + 2], ju[5 * i + 3], ju[5 * i + 4]});
    const auto ca = need(DataLabel::Carts, 3 * 5);
    for (int i = 0; i < 3; ++i) r.carts.push_back({ca[5 * i], ca[5 * i + 1], ca[5 * i + 2], ca[5 * i + 3], ca[5 * i + 4]});
    const auto la = need(DataLabel::Lamps, 5 * 2);
    for (int i = 0; i < 5; ++i) r.lamps.push_back({la[2 * i], la[2 * i + 1]});
    // Variable length, so it is walked with p. Each lift takes x, ymin, ymax and a stop count n
    // from 1 to 6, then n stops; a lift with 3 stops takes 7 values.
    const auto li = Numbers(DataLabel::Lifts);
    size_t p = 0;
    for (int i = 0; i < 2; ++i) {
        Check(p + 4 <= li.size(), "maps: lift table too short");
        Lift l{li[p], li[p + 1], li[p + 2], {}};
        const int n = li[p + 3];
        p += 4;
        Check(n >= 1 && n <= 6 && p + size_t(n) <= li.size(), "maps: lift stops");
        for (int k = 0; k < n; ++k) l.stops.push_back(li[p + size_t(k)]);
        p += size_t(n);
        r.lifts.push_back(l);
    }
    // The walk must end exactly at the table's end.
    Check(p == li.size(), "maps: the lift table holds more than two lifts");
    // 688 = 16 rows of 43, stored row by row. Cell (y, x) is value y * 43 + x, so (1, 0) is value
    // 43.
    const auto tu = need(DataLabel::TunnelGrid, 688);
    const auto lg = need(DataLabel::LevelGrid, 688);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 43; ++x) {
            r.tunnel[y][x] = tu[size_t(y * 43 + x)];
            r.grid[y][x] = lg[size_t(y * 43 + x)];
            Check(r.grid[y][x] == 0 || r.grid[y][x] == 1, "maps: level grid holds only 0 and 1");
            Check(r.tunnel[y][x] >= 0 && r.tunnel[y][x] <= 2, "maps: tunnel codes are 0, 1 and 2");
        }
    return r;
}

}  // namespace

const Tables& LevelTables() {
    // Read runs only on the first call; if it exits by an exception, the next call reads again.
    static const Tables t = Read();
    return t;
}

}  // namespace assetgen::maps
