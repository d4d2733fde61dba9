#pragma once

#include <cstddef>
#include <cstdint>

namespace nv7sim {

// CRC-16/X-25: polynomial 0x1021 reflected, initial 0xFFFF, final XOR 0xFFFF.
// The user boot program answers its CRC query with this value.
std::uint16_t crc16X25(const std::uint8_t* data, std::size_t count);

}  // namespace nv7sim
