// The built-in data as one constant sequence of labels, numbers and texts, in the order the
// game reads it.  The game's reader (data.cpp) walks it with the shared cursor, the build
// checks the level tables' shapes on it (level_tables.cpp), and the asset generator includes
// this header too, so the maps are painted from the very tables the game reads.  Nothing
// here needs the rest of the game.
#pragma once
#include "startup/data.h"

struct DataValue {
    enum Kind { Label, Int, String } kind;
    int i;            // an Int's value
    const char* s;    // a String's text, a Label's name
    DataLabel label;  // a Label's label (Count for the others)
};

#define DATA_LABEL(name) DataValue{DataValue::Label, 0, #name, DataLabel::name},
#define DI(v) DataValue{DataValue::Int, (v), nullptr, DataLabel::Count},
#define DS(v) DataValue{DataValue::String, 0, (v), DataLabel::Count},

inline constexpr DataValue kDataValues[] = {
#include "level/tables/level_data.inc"
#include "enemies/tables/elf_data.inc"
#include "level/tables/furniture_data.inc"
#include "startup/keynames.inc"
#include "level/tables/grid_data.inc"
#include "frontend/tables/text_data.inc"
#include "scores/tables/network_data.inc"
};

#undef DATA_LABEL
#undef DI
#undef DS

inline constexpr int kDataValueCount = int(sizeof kDataValues / sizeof kDataValues[0]);

// Where the entry of a label stands in kDataValues, -1 when it is not there.
constexpr int DataLabelIndex(DataLabel label) {
    for (int i = 0; i < kDataValueCount; ++i)
        if (kDataValues[i].kind == DataValue::Label && kDataValues[i].label == label) return i;
    return -1;
}

// The number of values from a label up to the next label (or the end), -1 when the label is
// not there.
constexpr int DataTableLength(DataLabel label) {
    int i = DataLabelIndex(label);
    if (i < 0) return -1;
    int n = 0;
    for (++i; i < kDataValueCount && kDataValues[i].kind != DataValue::Label; ++i) ++n;
    return n;
}

// The index-th value after a label (from 0); the caller keeps within DataTableLength.
constexpr const DataValue& DataTableValue(DataLabel label, int index) {
    return kDataValues[DataLabelIndex(label) + 1 + index];
}
