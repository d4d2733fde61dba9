#pragma once

#include <cstddef>
#include <cstdint>

namespace nv7 {

// CRC-16/X-25 pieces: the table of the reflected CCITT polynomial 0x8408,
// one lookup per byte. The running value is neither preset nor inverted
// here, so a check value can be fed in pieces.
const std::uint16_t* crc16Table();
std::uint16_t crc16Update(std::uint16_t crc, const std::uint8_t* data, std::size_t count);
// The same, for count bytes that all have one value.
std::uint16_t crc16UpdateRepeated(std::uint16_t crc, std::uint8_t value, std::size_t count);

}  // namespace nv7
