#include "platform/TimerResolution.h"

namespace nv7 {

void RequestTimerResolution() {}

}  // namespace nv7
