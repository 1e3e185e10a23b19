// For tests only: no file of the game includes this header, only network.cpp (which defines
// it) and the tests.  A test of what the score client decides when its time runs out gives the
// network a clock of its own, so that the outcome follows what the peer did and never how fast
// the machine ran the exchange.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

// NetworkClockMs() reads clock from now on, on whichever thread asks; an empty one gives the
// steady clock back.  Set it while no exchange is under way.
void SetNetworkClockForTests(std::function<int64_t()> clock);

}  // namespace plat
