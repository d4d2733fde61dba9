#pragma once

#include <cstdint>
#include <vector>

#include "sim/model/Cpu.h"

namespace nv7sim {

// The 256 KiB flash window with its lock bits. Only the rules of the memory
// itself live here; which program may touch which part is the boot program's
// business.
class Flash {
  public:
    static constexpr std::uint32_t kLockGranule = 0x800;

    Flash();

    static bool contains(std::uint32_t address, std::uint32_t length);
    std::uint8_t at(std::uint32_t address) const;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Replaces the whole window; shorter content is padded with erased bytes.
    void load(const std::vector<std::uint8_t>& content);

    bool isBlank(std::uint32_t first, std::uint32_t last) const;
    void erase(std::uint32_t first, std::uint32_t last);
    // Programs an erased range; false when any target byte is not erased.
    bool program(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
    std::uint32_t sum(std::uint32_t first, std::uint32_t last) const;
    std::uint16_t crc(std::uint32_t first, std::uint32_t last) const;

    bool locked(std::uint32_t first, std::uint32_t last) const;
    void setLocked(std::uint32_t first, std::uint32_t last, bool locked);
    const std::vector<std::uint8_t>& lockBits() const { return lockBits_; }
    void loadLockBits(const std::vector<std::uint8_t>& bits);

  private:
    std::size_t offsetOf(std::uint32_t address) const;

    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> lockBits_;  // one per 2 KiB, 1 = locked
};

}  // namespace nv7sim
