#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nv7 {

// The ROM image: a growable byte stream with a cursor. Offset k holds the
// byte for address RomStart + k; 0xFF is erased flash. A write past the end
// grows the stream; a read never does.
class RomImageStream {
  public:
    std::size_t size() const { return bytes_.size(); }
    void setSize(std::size_t size) { bytes_.resize(size, 0xFF); }
    std::size_t position() const { return position_; }
    void seek(std::size_t offset) { position_ = offset; }
    // Reads count bytes at the cursor; false, and nothing read, when fewer remain.
    bool read(std::uint8_t* into, std::size_t count);
    void write(const std::uint8_t* from, std::size_t count);
    void fill(std::uint8_t value);
    // Copies count bytes from offset without moving the cursor or growing the
    // stream. Positions past the end read as 0xFF, erased flash: after the
    // window has been enlarged the image is shorter than the window, and the
    // check value and the program and verify flows treat the missing part as
    // blank rather than reading past the image.
    void readPadded(std::size_t offset, std::uint8_t* into, std::size_t count) const;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace nv7
