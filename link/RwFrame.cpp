#include "link/RwFrame.h"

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

}  // namespace nv7
