#pragma once

#include <cstdint>
#include <vector>

namespace nv7sim {

// The R/W's EEPROM as its host protocol addresses it: blocks of 16-bit words,
// each word kept as the two bytes the host sent. Block 255 ("all data") is
// the whole settings record; blocks 0 to 3 are views of parts of it, each
// with a word 0 of its own; block 254 is the factory data, read-only from the
// host; every other block number reaches the RF chip's EEPROM.
class Eeprom {
  public:
    static constexpr unsigned kAllWords = 64;
    static constexpr unsigned kChipWords = 128;
    static constexpr unsigned kRefPowerWord = 0x29;

    Eeprom();

    bool read(unsigned block, unsigned word, unsigned count, std::vector<std::uint8_t>& out) const;
    bool write(unsigned block, unsigned word, unsigned count, const std::uint8_t* data);
    // The RF chip's EEPROM is read with a sub-command of its own.
    bool readChip(unsigned word, unsigned count, std::vector<std::uint8_t>& out) const;

    // Back to the factory data (0x71).
    void initialise(bool scanMode);
    // The current settings become the factory data (0x6F).
    void storeFactoryData();

    std::uint16_t wordLowFirst(unsigned allDataWord) const;

    std::vector<std::uint8_t> save() const;
    bool load(const std::vector<std::uint8_t>& bytes);

  private:
    std::uint8_t* locate(unsigned block, unsigned word);
    const std::uint8_t* locate(unsigned block, unsigned word) const;

    std::vector<std::uint8_t> all_;
    std::vector<std::uint8_t> factory_;
    std::vector<std::uint8_t> heads_;  // word 0 of blocks 0 to 3
    std::vector<std::uint8_t> chip_;
};

}  // namespace nv7sim
