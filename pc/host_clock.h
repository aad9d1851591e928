// The host's clock as the PC's timer sees it: BIOS ticks (1193180 / 65536 per
// second) counted from local midnight, and sleeping until the next tick. For
// the backends that run on the real clock (terminal_backend.cpp and
// console_backend.cpp; the scripted backend keeps a virtual one). The BIOS tick count in machine
// memory is machine.cpp's.
#pragma once

#include <cstdint>

namespace pc {

// Timer ticks since local midnight, 0 .. 1573039.
std::uint32_t host_ticks_since_midnight();

// Microseconds from now until just past the next tick boundary.
std::uint64_t host_micros_until_next_tick();

// Microseconds from now until just past the boundary at which the count
// becomes `tick` (0 .. 1573039; a smaller count than now's is after
// midnight), and never less than until the next tick: a count that has
// come already, or more than half a day away (one that went by while the
// caller worked), waits one tick.
std::uint64_t host_micros_until_tick(std::uint32_t tick);

// Sleeps until just past the next tick boundary (signals do not cut it short).
void sleep_until_next_host_tick();

}  // namespace pc
