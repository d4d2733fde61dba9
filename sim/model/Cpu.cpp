#include "sim/model/Cpu.h"

#include "sim/model/FirmwareLayout.h"

namespace nv7sim {

namespace {

const CpuTraits kTraits[] = {
    {Cpu::RX231, "rx231", "8a02", "RX231", 0x46, 0x06, 0x06, false, true},
    {Cpu::RX630, "rx630", "7505", "RX630", 0x06, 0x26, 0x26, true, false},
    {Cpu::RX63T, "rx63t", "7n05", "RX63T", 0x06, 0x26, 0x26, true, false},
};

std::vector<EraseBlock> uniformBlocks(std::uint32_t size) {
    std::vector<EraseBlock> blocks;
    std::uint32_t start = layout::kWindowEnd - size + 1;
    for (unsigned n = 0; n < layout::kWindowSize / size; ++n, start -= size) {
        blocks.push_back({n, start, size});
    }
    return blocks;
}

// 30 numbered blocks cover the window: 8 of 4 KiB at the top (0-7), then
// 16 of 8 KiB (8-23) and 6 of 16 KiB (24-29) down to 0xFFFC0000.
std::vector<EraseBlock> numberedBlocks() {
    std::vector<EraseBlock> blocks;
    std::uint32_t next = 0;  // one past the window's end, 2^32, cut to 32 bits
    auto add = [&](unsigned count, std::uint32_t size) {
        for (unsigned i = 0; i < count; ++i) {
            next -= size;
            blocks.push_back({static_cast<unsigned>(blocks.size()), next, size});
        }
    };
    add(8, 0x1000);
    add(16, 0x2000);
    add(6, 0x4000);
    return blocks;
}

}  // namespace

const CpuTraits& traitsOf(Cpu cpu) {
    for (const auto& traits : kTraits) {
        if (traits.cpu == cpu)
            return traits;
    }
    return kTraits[0];
}

std::optional<Cpu> cpuFromName(const std::string& name) {
    for (const auto& traits : kTraits) {
        if (name == traits.name)
            return traits.cpu;
    }
    return std::nullopt;
}

const std::vector<EraseBlock>& eraseBlocksOf(Cpu cpu) {
    static const std::vector<EraseBlock> byAddress = uniformBlocks(0x800);
    static const std::vector<EraseBlock> byNumber = numberedBlocks();
    return traitsOf(cpu).eraseByAddress ? byAddress : byNumber;
}

std::optional<EraseBlock> eraseBlockAt(Cpu cpu, std::uint32_t address) {
    for (const auto& block : eraseBlocksOf(cpu)) {
        if (address >= block.start && address <= block.last())
            return block;
    }
    return std::nullopt;
}

}  // namespace nv7sim
