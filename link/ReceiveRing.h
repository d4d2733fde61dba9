#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nv7 {

// The controller's 16384-byte receive ring. It holds at most 16383 unread
// bytes; bytes that would overwrite unread ones are dropped and counted,
// so the positions never pass each other.
class ReceiveRing {
  public:
    static constexpr std::int32_t kSize = 16384;
    static constexpr std::int32_t kCapacity = kSize - 1;

    // Stores as many of the bytes as fit; returns how many were dropped.
    std::size_t store(const std::uint8_t* data, std::size_t count);
    std::int32_t count() const;
    // The next unread byte. Callers test count() first; on an empty ring it
    // returns the byte at the read position without moving.
    std::uint8_t take();
    // The unread byte index places after the read position, left in place.
    std::uint8_t peek(std::int32_t index) const {
        return storage_[static_cast<std::size_t>((readPosition_ + index) % kSize)];
    }
    // Drops every unread byte and puts both positions back to 0.
    void clear();
    void resetPositions() { writePosition_ = readPosition_ = 0; }

    // The storage in place: the boot-mode reply readers look at the first
    // bytes after a clear, which land at index 0.
    const std::uint8_t* storage() const { return storage_.data(); }
    std::int32_t writePosition() const { return writePosition_; }
    std::int32_t readPosition() const { return readPosition_; }
    // For tests of the wrap: start both positions elsewhere.
    void setPositionsForTest(std::int32_t position) { writePosition_ = readPosition_ = position; }

  private:
    std::array<std::uint8_t, kSize> storage_{};
    std::int32_t writePosition_ = 0;
    std::int32_t readPosition_ = 0;
};

}  // namespace nv7
