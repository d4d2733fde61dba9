/*
 * Models the flash window as one byte array plus a lock byte for each granule, addressed by
 * absolute addresses. Ranges include both ends and must lie inside the window; contains is the
 * check for that, and the other methods do not repeat it. Erase and program do not look at the
 * lock bytes, so the caller has to ask locked first.
 */
#include "sim/model/Flash.h"

#include <algorithm>

#include "sim/model/Crc16.h"
#include "sim/model/FirmwareLayout.h"

namespace nv7sim {

Flash::Flash()
    : bytes_(layout::kWindowSize, 0xFF), lockBits_(layout::kWindowSize / kLockGranule, 0) {}

bool Flash::contains(std::uint32_t address, std::uint32_t length) {
    if (length == 0 || address < layout::kWindowStart)
        return false;
    // Computed in 64 bits: address 0xFFFFFFFF with length 2 ends at 0x100000000 and is refused,
    // where 32 bits would wrap to 0 and pass.
    return std::uint64_t{address} + length - 1 <= layout::kWindowEnd;
}

std::size_t Flash::offsetOf(std::uint32_t address) const {
    return address - layout::kWindowStart;
}

std::uint8_t Flash::at(std::uint32_t address) const {
    return bytes_[offsetOf(address)];
}

void Flash::load(const std::vector<std::uint8_t>& content) {
    std::fill(bytes_.begin(), bytes_.end(), 0xFF);
    std::copy_n(content.begin(), std::min(content.size(), bytes_.size()), bytes_.begin());
}

bool Flash::isBlank(std::uint32_t first, std::uint32_t last) const {
    return std::all_of(bytes_.begin() + offsetOf(first), bytes_.begin() + offsetOf(last) + 1,
                       [](std::uint8_t b) { return b == 0xFF; });
}

void Flash::erase(std::uint32_t first, std::uint32_t last) {
    std::fill(bytes_.begin() + offsetOf(first), bytes_.begin() + offsetOf(last) + 1, 0xFF);
}

// length must be at least 1. The whole range is tested before the copy, so a refusal leaves the
// flash unchanged.
bool Flash::program(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    if (!isBlank(address, address + (length - 1)))
        return false;
    std::copy_n(data, length, bytes_.begin() + offsetOf(address));
    return true;
}

std::uint32_t Flash::sum(std::uint32_t first, std::uint32_t last) const {
    std::uint32_t total = 0;
    for (std::size_t i = offsetOf(first); i <= offsetOf(last); ++i)
        total += bytes_[i];
    return total;
}

std::uint16_t Flash::crc(std::uint32_t first, std::uint32_t last) const {
    return crc16X25(bytes_.data() + offsetOf(first), offsetOf(last) - offsetOf(first) + 1);
}

// One locked granule is enough: 0xFFFC07FF to 0xFFFC0800 touches granules 0 and 1.
bool Flash::locked(std::uint32_t first, std::uint32_t last) const {
    for (std::size_t g = offsetOf(first) / kLockGranule; g <= offsetOf(last) / kLockGranule; ++g) {
        if (lockBits_[g])
            return true;
    }
    return false;
}

// Whole granules change, even where the range covers only part of one.
void Flash::setLocked(std::uint32_t first, std::uint32_t last, bool locked) {
    for (std::size_t g = offsetOf(first) / kLockGranule; g <= offsetOf(last) / kLockGranule; ++g) {
        lockBits_[g] = locked ? 1 : 0;
    }
}

// A list of the wrong size is ignored and the present bits stay.
void Flash::loadLockBits(const std::vector<std::uint8_t>& bits) {
    if (bits.size() == lockBits_.size())
        lockBits_ = bits;
}

}  // namespace nv7sim
