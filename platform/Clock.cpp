#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace nv7 {

std::uint32_t SystemClock::tickCount() const {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

void SystemClock::sleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
SystemClock systemClock;
Clock* installedClock = nullptr;
}  // namespace

Clock& processClock() {
    return installedClock ? *installedClock : systemClock;
}

void setProcessClock(Clock* clock) {
    installedClock = clock;
}

}  // namespace nv7
