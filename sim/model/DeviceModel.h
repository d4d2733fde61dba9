#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/model/DeviceConfig.h"
#include "sim/model/Engine.h"
#include "sim/model/Faults.h"
#include "sim/model/FirmwareLayout.h"
#include "sim/model/HostLine.h"

namespace nv7sim {

class BootProgram;
class Firmware;
class InterfaceBoard;

// The time the host spent waiting on the device: from a request's last byte
// to its reply's first, while no earlier reply still held the line. Requests
// that get no reply are left out (the host does not wait on them).
struct DeviceTime {
    std::uint64_t eraseMicros = 0;
    std::uint64_t programMicros = 0;  // 256-byte programming
    std::uint64_t otherMicros = 0;    // reply latencies, scans, the CRC and the rest
    std::uint64_t totalMicros() const { return eraseMicros + programMicros + otherMicros; }
};

// The NV7 R/W K505 as its serial line sees it: the firmware's host protocol,
// an optional interface board in front, the RX boot programs and the user
// boot program, the flash and the EEPROM, with the device's own delays.
//
// Time is the caller's: every call says what time it is (milliseconds on any
// monotonic scale), so tests run on a simulated clock and the simulator on
// the real one. Bytes travel at the line speed (10 bits each) when
// DeviceConfig::wireTiming is on; the device hears only bytes sent at its own
// link speed, and bytes it sends at another speed than the host's are lost.
class DeviceModel {
  public:
    explicit DeviceModel(DeviceConfig config);
    ~DeviceModel();
    DeviceModel(const DeviceModel&) = delete;
    DeviceModel& operator=(const DeviceModel&) = delete;

    // The host wrote these bytes at nowMs with its port at hostBaud bit/s.
    void hostWrite(const std::uint8_t* data, std::size_t count, std::uint32_t hostBaud,
                   std::uint64_t nowMs);
    // Bytes the device sent that have reached the host by nowMs, its port at hostBaud.
    std::vector<std::uint8_t> hostRead(std::uint32_t hostBaud, std::uint64_t nowMs);
    // The same, each byte with the moment it finished crossing the wire.
    std::vector<ArrivedByte> hostReadTimed(std::uint32_t hostBaud, std::uint64_t nowMs);
    // When something next happens on the line: a byte due to the host or a
    // host byte reaching the device. Call hostRead then.
    std::optional<std::uint64_t> nextOutputTime() const;
    // The same three in microseconds, which the millisecond calls go
    // through; for a caller whose clock is finer than a byte's time.
    void hostWriteMicros(const std::uint8_t* data, std::size_t count, std::uint32_t hostBaud,
                         std::uint64_t nowMicros);
    std::vector<ArrivedByte> hostReadTimedMicros(std::uint32_t hostBaud, std::uint64_t nowMicros);
    std::optional<std::uint64_t> nextOutputMicros() const;
    // Off and on again: flash, EEPROM and saved settings stay, the rest restarts.
    void powerCycle(std::uint64_t nowMs);
    // A line-drop fault fired: the port has gone; nothing passes any more.
    bool lineDropped() const { return dropped_; }
    // The adapter is plugged in again after a line drop. Bytes lost with the
    // line stay lost.
    void reconnectLine() { dropped_ = false; }
    // Faults for what follows, in place of the configured ones; their counts
    // start from the next request (a test arms them after its set-up).
    void setFaults(std::vector<FaultSpec> faults) { faults_.rearm(std::move(faults)); }

    // Inspection.
    const DeviceConfig& config() const { return config_; }
    Mode mode() const { return mode_; }
    std::uint32_t linkSpeed() const { return linkSpeed_; }
    bool firmwareValid() const { return state_.firmwareValid; }
    const std::vector<std::uint8_t>& flash() const;  // the window from 0xFFFC0000
    std::uint8_t flashAt(std::uint32_t address) const;
    std::string romVersion() const;  // what the version query answers
    std::vector<std::uint8_t> eepromWords(unsigned block, unsigned word, unsigned count) const;
    OperationValues savedOperationValues() const { return state_.saved; }
    std::optional<OperationValues> currentOperationValues() const;  // while the firmware runs
    bool transmitterOn() const;
    std::optional<std::uint8_t> bootStatus() const;  // while a boot program runs
    bool flashLocked(std::uint32_t address) const;
    std::vector<std::uint8_t> interfaceBoardParameter(std::uint8_t number) const;

    // Set-up before a run: the window's content (shorter is padded with 0xFF).
    void loadFlash(const std::vector<std::uint8_t>& content);

    // Flash, lock bits, EEPROM, saved operation mode and firmware-valid flag.
    // Loading one acts as a power-on with that state.
    std::vector<std::uint8_t> saveState() const;
    bool loadState(const std::vector<std::uint8_t>& bytes, std::string* problem);
    // Changes whenever the persistent state changes, so a state file can follow.
    std::uint64_t stateRevision() const { return state_.revision; }
    // Since construction; power cycles do not reset it.
    const DeviceTime& deviceTime() const { return deviceTime_; }

    // One line per frame: time in ms, direction, bytes in hex; secrets as "**".
    using TraceSink = std::function<void(const std::string& line)>;
    void setTraceSink(TraceSink sink) { trace_ = std::move(sink); }

  private:
    struct TimedByte {
        std::uint64_t atMicros;
        std::uint8_t byte;
        std::uint32_t baud;
    };

    void advance(std::uint64_t nowMicros);
    void receive(const TimedByte& b);
    void deliver(std::uint8_t byte, std::uint64_t atMicros, std::uint32_t baud);
    void handle(Request& request, std::uint64_t atMicros, bool forBoard);
    void schedule(Outcome& out, std::uint64_t readyMicros);
    void account(const Outcome& out, std::uint64_t requestMicros, std::uint64_t busyMicros);
    void start(Mode mode);
    // The R/W firmware, or the user boot program when nv7sim starts there.
    Mode powerOnMode() const;
    Engine& engine();
    bool matchesAnySpeed() const;
    std::uint64_t byteMicros() const;
    void note(std::uint64_t atMicros, const std::string& text);
    void traceBytes(std::uint64_t atMicros, const char* direction,
                    const std::vector<std::uint8_t>& bytes, const std::vector<bool>& secret);

    DeviceConfig config_;
    PersistentState state_;
    FaultInjector faults_;
    std::unique_ptr<Firmware> firmware_;
    std::unique_ptr<BootProgram> boot_;
    std::unique_ptr<InterfaceBoard> board_;
    Mode mode_ = Mode::Firmware;
    std::uint32_t linkSpeed_ = 19200;
    std::deque<TimedByte> input_, output_;
    std::uint64_t inputFreeMicros_ = 0, outputFreeMicros_ = 0;
    std::uint64_t deafUntilMicros_ = 0, boardDeafUntilMicros_ = 0;
    std::uint64_t lostUntilMicros_ = 0;  // for grouping lost bytes in the trace
    bool dropped_ = false;
    DeviceTime deviceTime_;
    TraceSink trace_;
};

}  // namespace nv7sim
