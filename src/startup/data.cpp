#include "startup/data.h"

#include <vector>

#include "platform/platform.h"

namespace {

struct DataValue {
    enum Kind { Label, Int, String } kind;
    int i;
    const char* s;
    DataLabel label;
};

#define DATA_LABEL(name) DataValue{DataValue::Label, 0, nullptr, DataLabel::name},
#define DI(v) DataValue{DataValue::Int, (v), nullptr, DataLabel::Count},
#define DS(v) DataValue{DataValue::String, 0, (v), DataLabel::Count},

const DataValue kRaw[] = {
#include "level/tables/level_data.inc"
#include "enemies/tables/elf_data.inc"
#include "level/tables/furniture_data.inc"
#include "startup/keynames.inc"
#include "level/tables/grid_data.inc"
#include "frontend/tables/text_data.inc"
#include "scores/tables/network_data.inc"
    DataValue{DataValue::Label, 0, nullptr, DataLabel::Count},
};

#undef DATA_LABEL
#undef DI
#undef DS

struct Sequence {
    std::vector<const DataValue*> values;  // labels removed
    int start[int(DataLabel::Count) + 1];
    Sequence() {
        for (int& s : start) s = -1;
        for (const DataValue& v : kRaw) {
            if (v.kind == DataValue::Label) {
                if (start[int(v.label)] != -1) RuntimeError("built-in data: a label stands twice");
                start[int(v.label)] = int(values.size());
            } else {
                values.push_back(&v);
            }
        }
    }
};

const Sequence& Seq() {
    static const Sequence seq;
    return seq;
}

int cursor = 0;

const DataValue& Next() {
    const Sequence& s = Seq();
    if (cursor < 0 || cursor >= int(s.values.size())) RuntimeError("Out of data");
    return *s.values[size_t(cursor++)];
}

}  // namespace

void RestoreData(DataLabel label) {
    int start = Seq().start[int(label)];
    if (start < 0) RuntimeError("built-in data: table not found");
    cursor = start;
}

int ReadDataInt() {
    const DataValue& v = Next();
    if (v.kind != DataValue::Int) RuntimeError("built-in data: a number was expected");
    return v.i;
}

std::string ReadDataString() {
    const DataValue& v = Next();
    if (v.kind == DataValue::String) return v.s;
    return std::to_string(v.i);
}

int DataCursor() { return cursor; }
void SetDataCursor(int index) { cursor = index; }
int DataLength() { return int(Seq().values.size()); }
