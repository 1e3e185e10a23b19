// The seam through which a test gives the network a clock of its own.  NetworkClockMs()
// (platform.h) reads the steady clock unless a clock stands here; the program never puts one
// there, and holds no code that does: the one setter is the tests' own
// (testsupport::SetNetworkClockForTests, tests/support/network_clock.cpp).  Of src/, only
// network.cpp includes this header; beside src/, only the tests' support library does
// (tools/include_layers.py holds both to that).
#pragma once
#include <atomic>
#include <cstdint>

namespace plat {

// The clock NetworkClockMs() reads in place of the steady clock, in ms; null (the steady
// clock) in the program.  Read on whichever thread asks, so changed only while no exchange is
// under way.
extern std::atomic<int64_t (*)()> networkClockInPlace;

}  // namespace plat
