#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/model/Cpu.h"
#include "sim/model/Faults.h"

namespace nv7sim {

// What the device is running.
enum class Mode {
    Firmware,         // the R/W firmware: host command frames
    BootProgram,      // the microcontroller's own boot program (boot-mode pin set)
    UserBootProgram,  // the firmware's user boot program in the top 16 KiB
};

const char* modeName(Mode mode);

// How long the device takes for things, in microseconds. The defaults are
// plausible for the real parts and well inside the host's waits: replies
// within milliseconds, a restart within a few hundred milliseconds.
struct DeviceTimings {
    std::uint64_t firmwareReply = 5000;  // R/W frame in to reply out
    std::uint64_t interfaceBoardReply = 20000;
    std::uint64_t bootReply = 1000;  // boot program: command in to ACK out
    std::uint64_t restart = 300000;  // R/W restart or power-up: deaf meanwhile
    std::uint64_t interfaceBoardRestart = 800000;
    std::uint64_t enterUserBoot = 100000;  // firmware jumping into its user boot program
    std::uint64_t eraseBase = 10000;       // block erase: base plus per KiB
    std::uint64_t erasePerKiB = 2000;
    std::uint64_t program256 = 2000;  // one 256-byte unit
    std::uint64_t areaScan = 10000;   // blank check or sum over an area
    std::uint64_t crc = 30000;        // the user boot program's CRC
    std::uint64_t frameGap = 100000;  // a pause this long drops a partial R/W frame
};

struct DeviceConfig {
    Cpu cpu = Cpu::RX231;
    std::string modelName = "K505     ";  // 9 characters
    std::uint32_t rwSpeed = 19200;        // R/W host-link speed at first power-on
    bool interfaceBoard = false;          // an interface board in front of the R/W
    std::string interfaceBoardVersion = "IFB 1.00 ";
    bool bootModePin = false;        // power up in the microcontroller's boot program
    bool userBootAtPowerOn = false;  // power up in the user boot program, firmware or not
    std::string programModeCode;     // 9 ASCII characters; empty: the switch is refused
    // The installation's two ID codes. The device holds one ID code, the one
    // named by idCodeKey (1 or 2); empty means no ID code protection.
    std::string idCode1, idCode2;
    int idCodeKey = 1;
    std::vector<FaultSpec> faults;
    // The firmware sums its reply frames from the address byte, not from STX:
    // a framing the host's design does not rule out, for trying the host's
    // diagnostics on a R/W that frames its replies another way.
    bool replySumFromAddress = false;
    // Bytes take 10 bit times on the line. Off, they arrive at once (the
    // simulator's default: the pseudo-terminal has no wire).
    bool wireTiming = true;
    DeviceTimings timings;

    const std::string& deviceIdCode() const { return idCodeKey == 2 ? idCode2 : idCode1; }
};

// The speed bits 7-6 of the operation-mode option byte.
std::uint8_t speedBitsOf(std::uint32_t bitsPerSecond);
std::uint32_t speedOfBits(std::uint8_t option);

}  // namespace nv7sim
