/*
 * Runs a CRC over bytes through a 256-entry table built and spot-checked at compile time. Both
 * update functions share one step, so real bytes and a run of padding chain into one value.
 */
#include "image/RomCrc.h"

#include <array>

namespace nv7 {

namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        // Eight shifts, low bit first, turn n into its entry: 1 becomes 0x8408, 0x4204, 0x2102,
        // 0x1081, 0x8C48, 0x4624, 0x2312 and at last 0x1189.
        unsigned value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0x8408 : value >> 1;
        table[n] = static_cast<std::uint16_t>(value);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0x1189 && kTable[2] == 0x2312, "reflected CCITT table");

inline std::uint16_t step(std::uint16_t crc, std::uint8_t byte) {
    return static_cast<std::uint16_t>(kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}

}  // namespace

const std::uint16_t* crc16Table() {
    return kTable.data();
}

std::uint16_t crc16Update(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        crc = step(crc, data[i]);
    return crc;
}

std::uint16_t crc16UpdateRepeated(std::uint16_t crc, std::uint8_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        crc = step(crc, value);
    return crc;
}

}  // namespace nv7
