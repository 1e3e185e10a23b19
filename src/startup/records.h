// The level's object records and their owning lists.  Every record is created with all
// fields 0; a list owns its records and keeps them in insertion order.
#pragma once
#include <array>
#include <iterator>
#include <list>
#include <string>

template <class T>
using TList = std::list<T>;

// Walks a list in insertion order.  The next element is taken before the body runs, so the
// body may remove the element it stands on (ListRemove), and an element appended while the
// walk stands on the last one is not visited.
template <class T, class F>
void ForEachIn(TList<T>& list, F&& body) {
    for (auto it = list.begin(); it != list.end();) {
        auto next = std::next(it);
        body(*it);
        it = next;
    }
}

// Removal by value: takes the given record (by identity) out of its list.
template <class T>
void ListRemove(TList<T>& list, const T& record) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (&*it == &record) {
            list.erase(it);
            return;
        }
}

struct items {
    int x = 0, y = 0, whichtype = 0, timerdelay = 0, bounce = 0, AxeLife = 0, falling = 0;
};

struct handles {
    int x = 0, y1 = 0;
};

struct particles {
    float x = 0, y = 0, xadd = 0, yadd = 0, alpha = 0;
    int segment = 0, pause = 0, typ = 0;
};

struct carts {
    int xmin = 0, xmax = 0, xpos = 0, ypos = 0, speed = 0, frame = 0, framedelay = 0, ManInside = 0;
};

struct ladders {
    int x = 0, y = 0, w = 0, h = 0;
};

struct lamps {
    int x = 0, y = 0, frame = 0, framedelay = 0;
};

struct poofs {
    int x = 0, y = 0, frame = 0, framedelay = 0;
};

struct lifts {
    int xpos = 0, ypos = 0, ymin = 0, ymax = 0, stops = 0;
    std::array<int, 7> Ystops{};  // slots 1..stops, top stop first; slot 0 unused
    int StopPointer = 0, dir = 0, pause = 0, center = 0, id = 0;
};

struct elfs {
    int Xpos = 0, Ypos = 0, xstartblock = 0, ystartblock = 0, xtarget = 0, ytarget = 0, dir = 0;
    std::string moves;
    std::string dims;
    int autorun = 0, xmin = 0, xmax = 0, speed = 0, frame = 0, framedelay = 0, Stunned = 0, Mode = 0,
        ModeCounts = 0, StuckAtSameCoordsCounter = 0, XposOld = 0, YposOld = 0, RailCheck = 0;
};

struct junctions {
    int xpixel = 0, ypixel = 0, xfrom = 0, yfrom = 0, id = 0;
};

extern TList<items> items_list;
extern TList<particles> particles_list;
extern TList<carts> carts_list;
extern TList<ladders> ladders_list;
extern TList<lamps> lamps_list;
extern TList<handles> handles_list;
extern TList<elfs> elfs_list;
extern TList<lifts> lifts_list;
extern TList<junctions> junctions_list;
extern TList<poofs> poofs_list;
