#pragma once

#include "sim/model/Engine.h"
#include "sim/model/Firmware.h"

namespace nv7sim {

// The interface board between the PC and the R/W. It relays every byte at
// the line's speed and answers the frames with command code 0x45 itself;
// it looks for such a frame only where the R/W is between requests, so boot
// data that happens to contain 02 00 45 passes untouched.
class InterfaceBoard {
  public:
    enum Sub : std::uint8_t { Restart = 0x0A, Parameter = 0x04, RomVersion = 0x90 };
    enum Parameter : std::uint8_t { Uart = 0x01, SystemMode = 0x08 };

    explicit InterfaceBoard(const DeviceConfig& config);

    struct Taken {
        std::vector<std::uint8_t> forward;  // bytes for the R/W, in order
        std::optional<Request> request;     // a complete frame for the board
    };
    Taken take(std::uint8_t byte, std::uint64_t atMicros, bool readerWriterIdle);
    Outcome execute(const Request& request);
    Outcome errorResponse(const Request& request, std::uint8_t code);

    // The last parameter bytes set per parameter number (UART, system mode).
    std::vector<std::uint8_t> parameter(std::uint8_t number) const;

  private:
    Outcome reply(std::uint8_t response, const std::vector<std::uint8_t>& data);

    const DeviceConfig& config_;
    std::vector<std::uint8_t> pending_;
    std::uint64_t lastMicros_ = 0;
    std::vector<std::vector<std::uint8_t>> parameters_;
};

}  // namespace nv7sim
