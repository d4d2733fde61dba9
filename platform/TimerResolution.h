#pragma once

namespace nv7 {

// Asks for the finest timer period the system grants, for the whole run.
void RequestTimerResolution();

}  // namespace nv7
