// Reads the built-in tables out of the game's own .inc files.
#include "maps_tables.h"

#include <map>

#include "assetgen.h"

namespace assetgen::maps {

namespace {

struct Value {
    int kind;  // 0 label, 1 int, 2 string
    int i;
    const char* s;
    const char* label;
};

#define DATA_LABEL(name) Value{0, 0, nullptr, #name},
#define DI(v) Value{1, (v), nullptr, nullptr},
#define DS(v) Value{2, 0, (v), nullptr},
const Value kValues[] = {
#include "level/tables/level_data.inc"
#include "enemies/tables/elf_data.inc"
#include "level/tables/furniture_data.inc"
#include "level/tables/grid_data.inc"
    Value{0, 0, nullptr, "End"},
};
#undef DATA_LABEL
#undef DI
#undef DS

// The values of one label, up to the next label.
std::map<std::string, std::vector<int>> Split() {
    std::map<std::string, std::vector<int>> out;
    std::string cur;
    for (const Value& v : kValues) {
        if (v.kind == 0) {
            cur = v.label;
            Check(out.find(cur) == out.end(), "maps: table " + cur + " stands twice");
            out[cur];
        } else {
            Check(v.kind == 1 && !cur.empty(), "maps: the level tables hold only numbers");
            out[cur].push_back(v.i);
        }
    }
    return out;
}

Tables Read() {
    auto t = Split();
    Tables r{};
    auto need = [&](const std::string& name, size_t n) -> const std::vector<int>& {
        const auto it = t.find(name);
        Check(it != t.end(), "maps: table " + name + " is missing");
        Check(it->second.size() == n,
              "maps: table " + name + " holds " + std::to_string(it->second.size()) + " values, " +
                  std::to_string(n) + " expected");
        return it->second;
    };
    const auto& lad = need("Ladders", 1 + 18 * 4);
    Check(lad[0] == 18, "maps: ladder count");
    for (int i = 0; i < 18; ++i)
        r.ladders.push_back({lad[1 + 4 * i], lad[2 + 4 * i], lad[3 + 4 * i], lad[4 + 4 * i]});
    for (int k = 0; k < 4; ++k) {
        const auto& it = need("ItemLayout" + std::to_string(k + 1), 1 + 23 * 3);
        Check(it[0] == 23, "maps: item layout count");
        for (int i = 0; i < 23; ++i) r.layouts[k].push_back({it[1 + 3 * i], it[2 + 3 * i], it[3 + 3 * i]});
    }
    const auto& sp = need("ElfSpawns", 13 * 2);
    for (int i = 0; i < 13; ++i) r.spawns.push_back({sp[2 * i], sp[2 * i + 1]});
    const auto& ju = need("Junctions", 61 * 5);
    for (int i = 0; i < 61; ++i)
        r.junctions.push_back({ju[5 * i], ju[5 * i + 1], ju[5 * i + 2], ju[5 * i + 3], ju[5 * i + 4]});
    const auto& ca = need("Carts", 3 * 5);
    for (int i = 0; i < 3; ++i) r.carts.push_back({ca[5 * i], ca[5 * i + 1], ca[5 * i + 2], ca[5 * i + 3], ca[5 * i + 4]});
    const auto& la = need("Lamps", 5 * 2);
    for (int i = 0; i < 5; ++i) r.lamps.push_back({la[2 * i], la[2 * i + 1]});
    const auto& li = t["Lifts"];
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
    Check(p == li.size(), "maps: the lift table holds more than two lifts");
    const auto& tu = need("TunnelGrid", 688);
    const auto& lg = need("LevelGrid", 688);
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
    static const Tables t = Read();
    return t;
}

}  // namespace assetgen::maps
