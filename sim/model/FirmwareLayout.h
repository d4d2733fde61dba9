#pragma once

#include <cstdint>

// Where things live in the R/W's 256 KiB flash window. The demo image and the
// model both use these, so a version written by an update is the one the
// firmware reports afterwards.
namespace nv7sim::layout {

constexpr std::uint32_t kWindowStart = 0xFFFC0000;
constexpr std::uint32_t kWindowSize = 0x40000;  // 256 KiB, up to 0xFFFFFFFF
constexpr std::uint32_t kWindowEnd = 0xFFFFFFFF;

// The top 16 KiB hold the user boot program; an update never touches them.
constexpr std::uint32_t kUserBootStart = 0xFFFFC000;
constexpr std::uint32_t kUserBootSize = 0x4000;

// The user boot program's CRC (command 0x9F) covers the firmware part only.
constexpr std::uint32_t kCrcEnd = 0xFFFFBFFF;

// The firmware's ROM version: nine ASCII characters at a fixed address near
// the start of the firmware, read by the R/W's version query (0x4F 0x90).
constexpr std::uint32_t kRomVersionAddress = 0xFFFC0200;
constexpr std::uint32_t kRomVersionOffset = kRomVersionAddress - kWindowStart;
constexpr std::uint32_t kRomVersionLength = 9;

}  // namespace nv7sim::layout
