#pragma once

#include <QString>
#include <cstdint>

namespace nv7 {

// The "###.00" format of the engineering menu's frequency lines: no integer
// digit is required, so 5 hundredths show as ".05".
QString FormatHundredths(std::uint16_t hundredths);

}  // namespace nv7
