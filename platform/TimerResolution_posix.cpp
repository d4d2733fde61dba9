#include "platform/TimerResolution.h"

namespace nv7 {

// Linux timers and sleeps already have sub-millisecond resolution, so there
// is nothing to ask.
void RequestTimerResolution() {}

}  // namespace nv7
