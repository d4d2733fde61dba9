#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/model/DeviceConfig.h"
#include "sim/model/Eeprom.h"
#include "sim/model/Faults.h"
#include "sim/model/Flash.h"

namespace nv7sim {

// The R/W's operation-mode values; bits 7-6 of option are the link speed.
struct OperationValues {
    std::uint8_t mode = 0;
    std::uint8_t second = 0;
    std::uint8_t option = 0x08;
    std::uint16_t word = 0;
};

// What survives a power cycle.
struct PersistentState {
    Flash flash;
    Eeprom eeprom;
    OperationValues saved;       // the operation mode the firmware starts with
    bool firmwareValid = true;   // false from the first erase until a completed programming
    std::uint64_t revision = 0;  // bumped on every change
};

// One complete request, as received.
struct Request {
    RequestKey key;
    std::vector<std::uint8_t> bytes;
    bool sumOk = true;
    std::vector<bool> secret;  // bytes never to be shown (codes and their SUM)
};

// What kept the device busy before it answered, for its account of time.
enum class DeviceWork { Other, Erase, Program };

// The device's answer to one request and what happens afterwards.
struct Outcome {
    std::vector<std::uint8_t> reply;
    std::optional<std::size_t> sumIndex;  // the reply's SUM byte, if it has one
    std::uint64_t workMicros = 0;         // time spent before the reply starts
    DeviceWork work = DeviceWork::Other;  // what workMicros was spent on
    std::optional<std::uint32_t> speedAfterReply;
    std::optional<Mode> restartAfterReply;
    bool restartBoard = false;  // the interface board restarts after its reply
};

// A program that answers requests on the line: the firmware, a boot program
// or the interface board.
class Engine {
  public:
    virtual ~Engine() = default;
    // Takes one byte; returns the request that it completes, if any.
    virtual std::optional<Request> take(std::uint8_t byte, std::uint64_t atMicros) = 0;
    // Answers a complete request; fault is one that fires for it and that
    // changes the answer rather than suppressing it.
    virtual Outcome execute(const Request& request, const std::optional<FaultSpec>& fault) = 0;
    // The error answer to a request (the error fault).
    virtual Outcome errorResponse(const Request& request, std::uint8_t code) = 0;
    // Between requests: nothing half received.
    virtual bool idle() const = 0;
};

}  // namespace nv7sim
