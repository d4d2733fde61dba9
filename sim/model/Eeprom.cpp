/*
 * Keeps the settings record, its factory copy, the separate word 0 of blocks 0 to 3 and the RF
 * chip's words as four byte arrays of fixed size, two bytes per word. Block and word numbers are
 * turned into a place in the first three by locate, which reads and writes share; chip words are
 * range-checked and copied directly. Blocks 0 to 3 hold no copies beyond their word 0, so a write
 * through one shows up in block 255 at once.
 */
#include "sim/model/Eeprom.h"

#include <algorithm>

namespace nv7sim {

namespace {

// Blocks 0 to 3: the all-data word that their word 1 maps to, and their size.
struct View {
    unsigned firstAllWord;
    unsigned words;  // word 0 included
};
// Word n of a view is all-data word firstAllWord + n - 1, so block 3 word 3 is word 41, the
// reference power. The views cover words 1 to 62 without overlap; words 0 and 63 are reached
// through block 255.
const View kViews[4] = {{1, 21}, {21, 11}, {31, 9}, {39, 25}};

constexpr unsigned kFactoryBlock = 254;
constexpr unsigned kAllBlock = 255;

// Gives each word a recognisable pattern: word 35 holds 0x23 0x13. The reference power is then
// overwritten with 250.
std::vector<std::uint8_t> factoryDefaults() {
    std::vector<std::uint8_t> bytes(Eeprom::kAllWords * 2);
    for (unsigned w = 0; w < Eeprom::kAllWords; ++w) {
        bytes[2 * w] = static_cast<std::uint8_t>(w);
        bytes[2 * w + 1] = static_cast<std::uint8_t>(0x10 + (w & 0x0F));
    }
    bytes[2 * Eeprom::kRefPowerWord] = 250;  // reference power, low byte first
    bytes[2 * Eeprom::kRefPowerWord + 1] = 0;
    return bytes;
}

}  // namespace

Eeprom::Eeprom()
    : all_(factoryDefaults()), factory_(all_), heads_(8, 0), chip_(kChipWords * 2, 0) {}

// Returns the word's two bytes, or null when the word is out of range or the block belongs to the
// RF chip.
const std::uint8_t* Eeprom::locate(unsigned block, unsigned word) const {
    if (block < 4) {
        if (word >= kViews[block].words)
            return nullptr;
        if (word == 0)
            return &heads_[2 * block];
        return &all_[2 * (kViews[block].firstAllWord + word - 1)];
    }
    if (word >= kAllWords)
        return nullptr;
    if (block == kAllBlock)
        return &all_[2 * word];
    if (block == kFactoryBlock)
        return &factory_[2 * word];
    return nullptr;
}

std::uint8_t* Eeprom::locate(unsigned block, unsigned word) {
    return const_cast<std::uint8_t*>(static_cast<const Eeprom*>(this)->locate(block, word));
}

// Words are appended until one is out of range, so a failed read can leave a partial result: block
// 1, word 9, count 3 yields words 9 and 10, then fails at 11.
bool Eeprom::read(unsigned block, unsigned word, unsigned count,
                  std::vector<std::uint8_t>& out) const {
    if (block != kAllBlock && block != kFactoryBlock && block >= 4) {
        return readChip(word, count, out);
    }
    out.clear();
    for (unsigned w = word; w < word + count; ++w) {
        const std::uint8_t* at = locate(block, w);
        if (!at)
            return false;
        out.insert(out.end(), at, at + 2);
    }
    return true;
}

bool Eeprom::readChip(unsigned word, unsigned count, std::vector<std::uint8_t>& out) const {
    if (word + count > kChipWords)
        return false;
    out.assign(chip_.begin() + 2 * word, chip_.begin() + 2 * (word + count));
    return true;
}

// Data must hold two bytes for each word. The whole range is checked before anything is copied.
bool Eeprom::write(unsigned block, unsigned word, unsigned count, const std::uint8_t* data) {
    if (block == kFactoryBlock)
        return false;
    if (block != kAllBlock && block >= 4) {
        if (word + count > kChipWords)
            return false;
        std::copy_n(data, 2 * count, chip_.begin() + 2 * word);
        return true;
    }
    for (unsigned w = word; w < word + count; ++w) {
        if (!locate(block, w))
            return false;  // all or nothing
    }
    for (unsigned i = 0; i < count; ++i)
        std::copy_n(data + 2 * i, 2, locate(block, word + i));
    return true;
}

// The RF chip's words are left as they are. In the last word just the low byte is set; the high
// byte comes from the factory data.
void Eeprom::initialise(bool scanMode) {
    all_ = factory_;
    std::fill(heads_.begin(), heads_.end(), 0);
    all_[2 * (kAllWords - 1)] = scanMode ? 1 : 0;  // the last word keeps the scan mode
}

void Eeprom::storeFactoryData() {
    factory_ = all_;
}

std::uint16_t Eeprom::wordLowFirst(unsigned allDataWord) const {
    return static_cast<std::uint16_t>(all_[2 * allDataWord] | (all_[2 * allDataWord + 1] << 8));
}

// The order of the parts is the format: settings, factory data, heads, chip, 520 bytes in all.
// load walks them in the same order.
std::vector<std::uint8_t> Eeprom::save() const {
    std::vector<std::uint8_t> bytes = all_;
    bytes.insert(bytes.end(), factory_.begin(), factory_.end());
    bytes.insert(bytes.end(), heads_.begin(), heads_.end());
    bytes.insert(bytes.end(), chip_.begin(), chip_.end());
    return bytes;
}

bool Eeprom::load(const std::vector<std::uint8_t>& bytes) {
    // An exact match is required before copying, so a refused load changes nothing and the arrays
    // keep their sizes.
    if (bytes.size() != all_.size() + factory_.size() + heads_.size() + chip_.size())
        return false;
    auto from = bytes.begin();
    for (auto* part : {&all_, &factory_, &heads_, &chip_}) {
        std::copy_n(from, part->size(), part->begin());
        from += static_cast<std::ptrdiff_t>(part->size());
    }
    return true;
}

}  // namespace nv7sim
