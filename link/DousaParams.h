#pragma once

#include <cstdint>

namespace nv7 {

// The R/W's operation-mode values, held by the main window.
struct TDousaParams {
    std::uint8_t mode = 0;
    std::uint8_t second = 0;
    std::uint16_t word = 0;   // never read from the R/W; sent unchanged
    std::uint8_t option = 8;  // bits 7 and 6: host-link speed
};

}  // namespace nv7
