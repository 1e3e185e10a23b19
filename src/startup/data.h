// The built-in data: one read-only sequence of typed values (ints and strings) read through
// one shared cursor.  A reader first sets the cursor to its table's label, then each read
// returns the value under the cursor and moves on; tables follow each other without
// separators, so reading past a table's end returns the next table's first value.
//
// The tables themselves live beside the code that reads them, as .inc files of
//   DATA_LABEL(Name)  DI(int)  DS("text")
// entries, put together in one sequence, in a fixed order, by data.cpp.
#pragma once
#include <string>

enum class DataLabel {
    Ladders,        // level/tables/level_data.inc
    ItemLayout1,
    ItemLayout2,
    ItemLayout3,
    ItemLayout4,
    ElfSpawns,      // enemies/tables/elf_data.inc
    Junctions,
    Carts,          // level/tables/furniture_data.inc
    Lamps,
    Lifts,
    KeyNames,       // startup/keynames.inc
    KeyNames2,
    TunnelGrid,     // level/tables/grid_data.inc
    LevelGrid,
    InfoText,       // frontend/tables/text_data.inc
    CreditsText,
    IntroText,
    NetworkText,    // scores/tables/network_data.inc
    Count
};

void RestoreData(DataLabel label);
int ReadDataInt();
std::string ReadDataString();
// Where the cursor stands (index into the whole sequence) and the sequence's length.
int DataCursor();
// Puts the cursor back where DataCursor said it stood.
void SetDataCursor(int index);
int DataLength();
