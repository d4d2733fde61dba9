#pragma once

#include <array>
#include <cstdint>

namespace nv7 {

// The RX231: the settings' default CPU type, and the one whose device code
// the engineering menu's device selection always sends. The other facts of
// each CPU type are the rows of link/CpuTable.h.
constexpr std::int32_t kCpuTypeRx231 = 5;

// The link and microcontroller settings the program runs with. Copied whole,
// by value, between the main window and the controller; never stored on disk.
struct TFlashWrConfig {
    std::int32_t Port = 1;          // COM port number
    std::int32_t BaudRate = 19200;  // PC port speed in bit/s
    std::int32_t ParityBits = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::int32_t FlowCont = 0;      // 1 hardware, 2 software, other none
    std::int32_t BpsMode = 1;       // index of the R/W speed in the settings dialog
    std::uint8_t teibai1 = 4;       // clock multiplication ratio 1
    std::uint8_t teibai2 = 2;       // clock multiplication ratio 2
    float freq = 1356 / 100.0f;     // input clock in MHz, single precision
    std::int32_t BPSspeed = 19200;  // boot-mode bit rate
    std::int32_t fCPUType = kCpuTypeRx231;
    std::int32_t fROMSize = 11;  // "256K"
};

// What passes when the window's record and the controller's copy meet.
enum class SettingsPart {
    Whole,       // every field: a dialog's result, or what a search found
    NewBitRate,  // BPSspeed, freq, teibai1, teibai2: what the new bit rate selection reads
    CpuType,     // fCPUType: the command line's --cpu
    Port,        // Port: the port an engineering command runs on
};

// The one point where the two copies of the settings meet; every copy from
// one to the other goes through here, in whichever direction it is needed.
// The controller's boot set-up on a CPU with fixed ratios leaves them in its
// own copy (TakeFixedRatios), so its engineering steps take the new bit
// rate's fields from the window again first; the port and speed then stay
// the controller's, since in re-write mode the port dialog sets them there
// alone.
void SyncSettings(TFlashWrConfig& to, const TFlashWrConfig& from, SettingsPart part);

using DeviceCodeBytes = std::array<char, 4>;

// What SetCpuRomSize derives from the CPU type and the ROM-size code.
struct RomWindow {
    DeviceCodeBytes DeviceCode{};  // all zero in a freshly made controller
    std::uint32_t RomStart = 0;
    std::uint32_t RomEnd = 0;
    std::uint32_t CrcEnd = 0;
};

constexpr std::uint32_t kCrcEnd = 0xFFFFBFFF;  // the top 16 KiB hold the user boot program

// Applies both tables: device code by CPU type (the CPU table's row; of the
// older types without one, 2 and 4 keep the old code), window by ROM-size
// code (for the CPU table's types and the older types 2 to 4).
void SetCpuRomSize(RomWindow& window, std::int32_t cpuType, std::int32_t romSizeCode);

// RomStart for a ROM-size code; codes without a window of their own get 64 KiB.
std::uint32_t RomStartForSizeCode(std::int32_t romSizeCode);

}  // namespace nv7
