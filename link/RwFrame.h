#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/SerialPort.h"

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
// The bytes of such a frame that carry a code: data from index codeFrom on,
// and the SUM computed over them.
SecretBytes RwFrameSecret(const std::vector<std::uint8_t>& frame, std::size_t codeFrom);

// Where a reply frame lies among received bytes.
struct RwFrameSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// What a command awaits of its reply: at least minLength bytes (the byte
// count the command has always waited for) and, for queries, the echoed
// sub-command in byte 4 (echo < 0: any). Where a reply's data is kept,
// only an accepted one is awaited.
struct RwReplyShape {
    std::size_t minLength = 0;
    int echo = -1;
    bool acceptedOnly = false;  // a refusal counts as no answer
};

// The earliest whole reply frame among the bytes: STX, address, code, LEN,
// LEN data bytes, ETX, SUM over STX..ETX, CR. Leftovers of an earlier
// exchange, line noise and frames of another shape before it are passed
// over; a frame still coming in does not hide a whole one behind it.
std::optional<RwFrameSpan> FindRwFrame(const std::uint8_t* bytes, std::size_t count,
                                       const RwReplyShape& shape);

// A reply that is whole by its LEN (STX, and ETX and CR where LEN puts them)
// but that the command cannot take: its SUM is not the sum over STX..ETX, or
// its shape is not the awaited one (too short, another echo, a refusal where
// only an accepted reply will do).
struct RwReplyMismatch {
    enum class Kind { SumDiffers, TooShort, OtherEcho, Refused };
    Kind kind = Kind::SumDiffers;
    RwFrameSpan span;
    std::uint8_t sumReceived = 0;
    std::uint8_t sumOverStxToEtx = 0;
};

// The earliest frame among the bytes that is whole by its LEN but not one
// that FindRwFrame takes for the shape; nothing when there is none.
std::optional<RwReplyMismatch> FindMismatchedRwFrame(const std::uint8_t* bytes, std::size_t count,
                                                     const RwReplyShape& shape);

// The earliest frame that starts as a reply does (STX, address 0) and whose
// LEN puts its end within the bytes, but without ETX and CR where LEN puts
// them: a framing other than ours, or a byte lost or added on the line. The
// span runs from STX to where LEN puts the CR.
std::optional<RwFrameSpan> FindMisframedRwFrame(const std::uint8_t* bytes, std::size_t count);

}  // namespace nv7
