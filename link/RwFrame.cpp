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
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(kEtx);
    frame.push_back(RwSum(frame.data(), frame.size()));
    frame.push_back(kCr);
    return frame;
}

SecretBytes RwFrameSecret(const std::vector<std::uint8_t>& frame, std::size_t codeFrom) {
    SecretBytes secrets;
    const std::size_t dataLength = frame.size() >= 7 ? frame.size() - 7 : 0;
    secrets.codeOffset = 4 + std::min(codeFrom, dataLength);
    secrets.codeCount = dataLength - std::min(codeFrom, dataLength);
    if (frame.size() >= 2)
        secrets.derived = {frame.size() - 2};
    return secrets;
}

std::optional<RwFrameSpan> FindRwFrame(const std::uint8_t* bytes, std::size_t count,
                                       const RwReplyShape& shape) {
    constexpr std::size_t kOverhead = 7;  // STX, address, code, LEN, ETX, SUM, CR
    for (std::size_t start = 0; start + kOverhead <= count; ++start) {
        if (bytes[start] != kStx)
            continue;
        const std::size_t length = bytes[start + 3] + kOverhead;
        if (start + length > count || length < shape.minLength)
            continue;
        const std::uint8_t* frame = bytes + start;
        const std::size_t etx = length - 3;
        if (frame[etx] != kEtx || frame[length - 1] != kCr ||
            frame[length - 2] != RwSum(frame, etx + 1))
            continue;
        if (shape.echo >= 0 && (length <= kOverhead || frame[4] != shape.echo))
            continue;
        if (shape.acceptedOnly && frame[2] != kResponseAccepted)
            continue;
        return RwFrameSpan{start, length};
    }
    return std::nullopt;
}

}  // namespace nv7
