#pragma once

namespace nv7 {

// Asks for the finest timer period the system grants. Linux timers and
// sleeps already have sub-millisecond resolution, so there is nothing to ask.
void RequestTimerResolution();

}  // namespace nv7
