/*
 * Keeps received bytes in a circular buffer between store, which moves only the write position,
 * and take, which moves only the read position. The unread count is derived from the two positions
 * alone.
 */
#include "link/ReceiveRing.h"

namespace nv7 {

std::size_t ReceiveRing::store(const std::uint8_t* data, std::size_t count) {
    // One slot stays free, because a full ring would otherwise have equal positions and look
    // empty.
    const std::size_t room = static_cast<std::size_t>(kCapacity - this->count());
    const std::size_t stored = count < room ? count : room;
    for (std::size_t i = 0; i < stored; ++i) {
        storage_[static_cast<std::size_t>(writePosition_)] = data[i];
        writePosition_ = (writePosition_ + 1) % kSize;
    }
    return count - stored;
}

std::int32_t ReceiveRing::count() const {
    if (writePosition_ > readPosition_)
        return writePosition_ - readPosition_;
    // The writer has wrapped: write 2 and read 16380 give 2 - 16380 + 16384 = 6 unread bytes.
    if (writePosition_ < readPosition_)
        return writePosition_ - readPosition_ + kSize;
    return 0;
}

std::uint8_t ReceiveRing::take() {
    const std::uint8_t byte = storage_[static_cast<std::size_t>(readPosition_)];
    if (readPosition_ != writePosition_)
        readPosition_ = (readPosition_ + 1) % kSize;
    return byte;
}

void ReceiveRing::clear() {
    while (count() > 0)
        take();
    resetPositions();
}

}  // namespace nv7
