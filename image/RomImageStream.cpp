/*
 * Copies bytes in and out of a vector at a cursor that read and write share and advance; fill and
 * readPadded leave it where it is.
 */
#include "image/RomImageStream.h"

#include <algorithm>
#include <cstring>

namespace nv7 {

bool RomImageStream::read(std::uint8_t* into, std::size_t count) {
    // Tested first because seek may put the cursor past the end, where the subtraction would wrap.
    if (position_ > bytes_.size() || bytes_.size() - position_ < count)
        return false;
    if (count > 0)
        std::memcpy(into, bytes_.data() + position_, count);
    position_ += count;
    return true;
}

void RomImageStream::write(const std::uint8_t* from, std::size_t count) {
    // Growth blanks any gap before the cursor: 2 bytes written at 6 into 4 stored leave offsets 4
    // and 5 at 0xFF.
    if (position_ + count > bytes_.size())
        bytes_.resize(position_ + count, 0xFF);
    if (count > 0)
        std::memcpy(bytes_.data() + position_, from, count);
    position_ += count;
}

void RomImageStream::readPadded(std::size_t offset, std::uint8_t* into, std::size_t count) const {
    const std::size_t available =
        offset < bytes_.size() ? std::min(count, bytes_.size() - offset) : 0;
    if (available > 0)
        std::memcpy(into, bytes_.data() + offset, available);
    std::fill(into + available, into + count, std::uint8_t{0xFF});
}

void RomImageStream::fill(std::uint8_t value) {
    std::fill(bytes_.begin(), bytes_.end(), value);
}

}  // namespace nv7
