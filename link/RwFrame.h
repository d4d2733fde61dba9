#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nv7 {

// Command codes of the R/W host protocol.
namespace rwcode {
constexpr std::uint8_t Set = 0x4E;        // R/W commands that set or trigger
constexpr std::uint8_t Query = 0x4F;      // R/W queries
constexpr std::uint8_t Interface = 0x45;  // commands for the interface board
}  // namespace rwcode

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kResponseAccepted = 0x30;  // '0' in byte 2 of a reply

// The 8-bit sum of the bytes, modulo 256.
std::uint8_t RwSum(const std::uint8_t* bytes, std::size_t count);

// STX, address 0, code, LEN, data, ETX, SUM over STX..ETX, CR.
std::vector<std::uint8_t> BuildRwFrame(std::uint8_t code, const std::vector<std::uint8_t>& data);

}  // namespace nv7
