#pragma once

#include <cstdint>

namespace nv7 {

// The millisecond tick count and plain sleeping. A sleep does not pump
// messages: bytes that arrive meanwhile wait in the serial layer.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed start, wrapping at 2^32.
    virtual std::uint32_t tickCount() const = 0;
    virtual void sleep(std::uint32_t milliseconds) = 0;
};

// steady_clock and a real sleep.
class SystemClock final : public Clock {
  public:
    std::uint32_t tickCount() const override;
    void sleep(std::uint32_t milliseconds) override;
};

// Time that moves only when somebody sleeps or advances it, so a 4000 ms wait
// costs nothing and timing edge cases are exact.
class SimulatedClock final : public Clock {
  public:
    explicit SimulatedClock(std::uint64_t startMilliseconds = 0) : now_(startMilliseconds) {}
    std::uint32_t tickCount() const override { return static_cast<std::uint32_t>(now_); }
    void sleep(std::uint32_t milliseconds) override { now_ += milliseconds; }
    void advance(std::uint64_t milliseconds) { now_ += milliseconds; }
    // Monotonic time without the 32-bit wrap, for device models.
    std::uint64_t now() const { return now_; }

  private:
    std::uint64_t now_;
};

// The clock that TickTimeout and the controller's waits read. Production
// never changes it; tests install a simulated one for their scope.
Clock& processClock();
void setProcessClock(Clock* clock);  // nullptr restores the system clock

class ScopedProcessClock {
  public:
    explicit ScopedProcessClock(Clock& clock) { setProcessClock(&clock); }
    ~ScopedProcessClock() { setProcessClock(nullptr); }
    ScopedProcessClock(const ScopedProcessClock&) = delete;
    ScopedProcessClock& operator=(const ScopedProcessClock&) = delete;
};

}  // namespace nv7
