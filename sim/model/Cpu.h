#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nv7sim {

enum class Cpu { RX231, RX630, RX63T };

// What distinguishes the boot programs of the CPU variants on the wire.
struct CpuTraits {
    Cpu cpu;
    const char* name;        // "rx231" etc., as the command line spells it
    const char* deviceCode;  // accepted by device selection (0x10)
    const char* productName;
    std::uint8_t deviceSelectAck;  // ACK of 0x10
    std::uint8_t transitionNoId;   // answer to 0x40 when no ID code is set
    std::uint8_t idCheckAck;       // ACK of 0x60
    bool clockModeSteps;           // needs clock mode selection (0x11)
    bool eraseByAddress;           // 0x59 with 2 KiB blocks, else 0x58 with numbers
};

const CpuTraits& traitsOf(Cpu cpu);
std::optional<Cpu> cpuFromName(const std::string& name);

// One erase block of the 256 KiB window. Numbers count from the top of the
// window down, so blocks 0 to 3 of the RX63x are the top 16 KiB.
struct EraseBlock {
    unsigned number;
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t last() const { return start + (size - 1); }
};

const std::vector<EraseBlock>& eraseBlocksOf(Cpu cpu);
std::optional<EraseBlock> eraseBlockAt(Cpu cpu, std::uint32_t address);

}  // namespace nv7sim
