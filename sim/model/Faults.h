#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nv7sim {

// The three protocols the device speaks; a request of each is identified by
// its command (boot mode) or sub-command (R/W and interface board frames).
enum class Protocol { Boot, ReaderWriter, InterfaceBoard };

// One complete request as the device parsed it, as far as faults look at it.
struct RequestKey {
    Protocol protocol = Protocol::Boot;
    std::uint8_t code = 0;               // boot command, or the frame's first data byte
    std::uint8_t frameCommand = 0;       // 0x4E / 0x4F / 0x45 for frames, 0 for boot mode
    std::optional<std::uint32_t> where;  // block number or address the request names
};

enum class FaultKind {
    NoAnswer,           // the request is swallowed: no reply, no effect
    Error,              // an error response (boot) or a refusal frame (R/W, IFB) with arg's code
    BadSum,             // the reply goes out with a corrupted SUM
    BadCrc,             // the user boot program's CRC reply is wrong
    WrongModel,         // the model-name query answers another name
    RefuseProgramMode,  // the program-mode switch is refused whatever the code
    LineDrop,           // the line goes away: the port is gone for the host
    CutShort,           // the reply loses its last bytes, as when a line falters mid-reply
};

// A fault fires at the n-th request that matches its target (every match
// when occurrence is 0). Text form: kind:target[:n[:arg]], see parseFaultSpec.
struct FaultSpec {
    FaultKind kind = FaultKind::NoAnswer;
    Protocol protocol = Protocol::Boot;
    std::uint8_t code = 0;
    std::optional<std::uint8_t> frameCommand;  // R/W: 0x4E or 0x4F only
    std::optional<std::uint32_t> where;
    unsigned occurrence = 1;
    std::uint8_t errorCode = 0;  // Error: boot error code, or the frame's response code
    std::string text;            // WrongModel: the name answered
    unsigned cutBytes = 1;       // CutShort: how many bytes the reply loses at its end

    bool matches(const RequestKey& request) const;
};

// Text form of a fault:
//   kind:target[:n[:arg]]
// kind:   noanswer | error | badsum | badcrc | model | refuse | drop | cut
// target: boot-XX[@W]  boot-mode command XX (hex); W (hex) is the block number
//                      of 0x58 or the address of 0x59, 0x50, 0x52, 0x71, 0x77
//         rw-XX        R/W frame with sub-command XX, either command code;
//         rw4E-XX, rw4F-XX the same for one command code
//         ifb-XX       interface board frame with sub-command XX
//         badcrc, model and refuse may leave the target empty: boot-9F, rw-93, rw-9B
// n:      decimal occurrence, 1 by default; 0 or * means every occurrence
// arg:    error: the code in hex (boot default 0x80, frames 0x31); model: the name;
//         cut: how many bytes the reply loses, decimal (default 1)
// Examples: error:boot-59@FFFFB000::51   noanswer:boot-50:3   drop:rw-9B   badcrc
//           cut:rw-90::4
std::optional<FaultSpec> parseFaultSpec(const std::string& text, std::string* problem);
std::string describeFault(const FaultSpec& fault);

// Counts matching requests for each fault and says which one fires.
class FaultInjector {
  public:
    explicit FaultInjector(std::vector<FaultSpec> faults);
    // Replaces the faults; counting starts again from the next request.
    void rearm(std::vector<FaultSpec> faults);
    // The fault that fires for this request, if any; counts every match.
    std::optional<FaultSpec> check(const RequestKey& request);

  private:
    struct Armed {
        FaultSpec fault;
        unsigned seen = 0;
    };
    std::vector<Armed> faults_;
};

}  // namespace nv7sim
