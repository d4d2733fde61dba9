/*
 * Builds the R/W's command frames and searches received bytes for replies. The finders only read
 * the buffer they are given and return offsets into it, so the caller decides what to drop.
 * FindRwFrame and FindMismatchedRwFrame share the same two tests, framing by LEN and then the
 * expected shape, so a whole frame is either a match or has a kind of mismatch.
 * FindMisframedRwFrame covers frames whose LEN points at the wrong end bytes.
 */
#include "link/RwFrame.h"

#include <algorithm>

namespace nv7 {

std::uint8_t RwSum(const std::uint8_t* bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::vector<std::uint8_t> BuildRwFrame(std::uint8_t code, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> frame;
    frame.reserve(data.size() + 7);
    frame.push_back(kStx);
    frame.push_back(0x00);
    frame.push_back(code);
    // LEN is one byte, so data must stay within 255 bytes; 256 would be sent as 0.
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(kEtx);
    // SUM covers STX to ETX, so it is taken after ETX is in and before CR follows.
    frame.push_back(RwSum(frame.data(), frame.size()));
    frame.push_back(kCr);
    return frame;
}

// Marks the data from codeFrom on as secret, and SUM too, since it is computed from those bytes.
// With 9 data bytes and codeFrom 1 the frame has 16 bytes: the secret starts at offset 5, runs for
// 8 bytes, and SUM is at 14. A codeFrom past the data gives a count of 0.
SecretBytes RwFrameSecret(const std::vector<std::uint8_t>& frame, std::size_t codeFrom) {
    SecretBytes secrets;
    const std::size_t dataLength = frame.size() >= 7 ? frame.size() - 7 : 0;
    secrets.codeOffset = 4 + std::min(codeFrom, dataLength);
    secrets.codeCount = dataLength - std::min(codeFrom, dataLength);
    if (frame.size() >= 2)
        secrets.derived = {frame.size() - 2};
    return secrets;
}

namespace {

constexpr std::size_t kOverhead = 7;  // STX, address, code, LEN, ETX, SUM, CR

// The length of the frame at start when it is whole by its LEN: STX there,
// and ETX and CR where LEN puts them; 0 otherwise.
std::size_t wholeByLength(const std::uint8_t* bytes, std::size_t count, std::size_t start) {
    // The smallest frame must fit before LEN at start + 3 may be read.
    if (start + kOverhead > count || bytes[start] != kStx)
        return 0;
    const std::size_t length = bytes[start + 3] + kOverhead;
    if (start + length > count)
        return 0;
    const std::uint8_t* frame = bytes + start;
    if (frame[length - 3] != kEtx || frame[length - 1] != kCr)
        return 0;
    return length;
}

// Why a frame whole by its LEN does not do for the shape; nothing when it does.
std::optional<RwReplyMismatch::Kind> mismatchOf(const std::uint8_t* frame, std::size_t length,
                                                const RwReplyShape& shape) {
    // SUM comes first, so the later kinds are reported only for frames that arrived intact.
    if (frame[length - 2] != RwSum(frame, length - 2))
        return RwReplyMismatch::Kind::SumDiffers;
    if (length < shape.minLength)
        return RwReplyMismatch::Kind::TooShort;
    // A negative echo turns this test off. A frame of just 7 bytes has no data, and its byte 4
    // would be ETX.
    if (shape.echo >= 0 && (length <= kOverhead || frame[4] != shape.echo))
        return RwReplyMismatch::Kind::OtherEcho;
    if (shape.acceptedOnly && frame[2] != kResponseAccepted)
        return RwReplyMismatch::Kind::Refused;
    return std::nullopt;
}

}  // namespace

std::optional<RwFrameSpan> FindRwFrame(const std::uint8_t* bytes, std::size_t count,
                                       const RwReplyShape& shape) {
    // Moves on by one byte, not by a frame's length, so a chance STX in noise cannot hide a real
    // frame that begins inside its supposed span.
    for (std::size_t start = 0; start + kOverhead <= count; ++start) {
        const std::size_t length = wholeByLength(bytes, count, start);
        if (length != 0 && !mismatchOf(bytes + start, length, shape))
            return RwFrameSpan{start, length};
    }
    return std::nullopt;
}

std::optional<RwReplyMismatch> FindMismatchedRwFrame(const std::uint8_t* bytes, std::size_t count,
                                                     const RwReplyShape& shape) {
    for (std::size_t start = 0; start + kOverhead <= count; ++start) {
        const std::size_t length = wholeByLength(bytes, count, start);
        if (length == 0)
            continue;
        const auto kind = mismatchOf(bytes + start, length, shape);
        if (!kind)
            continue;
        RwReplyMismatch mismatch;
        mismatch.kind = *kind;
        mismatch.span = {start, length};
        mismatch.sumReceived = bytes[start + length - 2];
        mismatch.sumOverStxToEtx = RwSum(bytes + start, length - 2);
        return mismatch;
    }
    return std::nullopt;
}

std::optional<RwFrameSpan> FindMisframedRwFrame(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t start = 0; start + kOverhead <= count; ++start) {
        // With the end bytes wrong, STX alone is weak evidence of a frame, so the zero address is
        // required as well.
        if (bytes[start] != kStx || bytes[start + 1] != 0x00)
            continue;
        const std::size_t length = bytes[start + 3] + kOverhead;
        // The frame may still be arriving, so it does not count as misframed yet.
        if (start + length > count)
            continue;
        const std::uint8_t* frame = bytes + start;
        if (frame[length - 3] != kEtx || frame[length - 1] != kCr)
            return RwFrameSpan{start, length};
    }
    return std::nullopt;
}

}  // namespace nv7
