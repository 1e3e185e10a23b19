// The reader of the built-in data (see data.h): the values of kDataValues put in one
// sequence with the labels taken out, each label's start found once, and the shared cursor
// that every read moves on.  The tables themselves live beside the code that reads them.
#include "startup/data.h"

#include <vector>

#include "platform/platform.h"
#include "startup/data_values.h"

namespace {

struct Sequence {
    std::vector<const DataValue*> values;  // labels removed
    int start[int(DataLabel::Count) + 1];
    Sequence() {
        for (int& s : start) s = -1;
        for (const DataValue& v : kDataValues) {
            if (v.kind == DataValue::Label) {
                if (start[int(v.label)] != -1) RuntimeError("built-in data: a label stands twice");
                start[int(v.label)] = int(values.size());
            } else {
                values.push_back(&v);
            }
        }
        start[int(DataLabel::Count)] = int(values.size());  // the end of the data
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
