#pragma once

#include <QString>
#include <cstdint>

namespace nv7 {

// Text of a status code of the boot program's status reply 0x5F; "????"
// for codes it does not define.
QString BootStatusText(std::uint8_t status);
// Text of an error code of reply 0x5F or of an error response; "????" for
// codes it does not define.
QString BootErrorText(std::uint8_t error);

// A number as the format "#,##0.00" shows it: ',' between thousands, at
// least one integer digit, two decimals (1234.5 gives "1,234.50").
QString FormatGroupedTwoDecimals(double value);

// Upper-case hexadecimal, zero-filled to the given number of digits.
QString HexDigits(std::uint32_t value, int digits);

}  // namespace nv7
