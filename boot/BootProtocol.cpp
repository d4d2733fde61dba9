// Frames, SUM and the CPU-dependent bytes of the boot mode: pure, no I/O.
#include "boot/BootProtocol.h"

#include <cmath>

namespace nv7 {

// The state 0x16 passes on every CPU type, because there the boot program only waits for the ID
// code; otherwise the byte must equal transitionDone of that CPU's table entry.
bool TransitionAccepted(std::int32_t cpuType, std::uint8_t state) {
    return state == kBootStateIdCodeWanted || state == CpuOfType(cpuType).transitionDone;
}

// With this SUM appended, the bytes of a frame add up to 0 modulo 256. The readers use the same
// function to check a reply over all bytes but its last.
std::uint8_t BootFrameSum(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    // A sum of 0x14 gives 0xEC; a sum of 0 gives 0x100, which the cast cuts to 0x00.
    return static_cast<std::uint8_t>(0x100 - sum);
}

// Highest byte first: 0x12345678 goes out as 12 34 56 78.
void BootFrame::pushBigEndian32(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        push(static_cast<std::uint8_t>(value >> shift));
}

void BootFrame::pushBigEndian16(std::uint16_t value) {
    push(static_cast<std::uint8_t>(value >> 8));
    push(static_cast<std::uint8_t>(value));
}

// The volatile pointer keeps the compiler from dropping the stores when the frame is not read
// again. The whole array is cleared, not just the first size bytes.
void BootFrame::wipe() {
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    size = 0;
}

// With count at most 255 the frame is at most 258 bytes long, which fits the array; push itself
// checks no bound.
BootFrame BuildBootDataFrame(std::uint8_t code, const std::uint8_t* data, std::uint8_t count) {
    BootFrame frame;
    frame.push(code);
    frame.push(count);
    for (std::size_t i = 0; i < count; ++i)
        frame.push(data[i]);
    frame.pushSum();
    return frame;
}

// The frame must be a finished one, since size - 1 is taken as the SUM's place. For 16 data bytes
// the size is 19: the code lies at 2 to 17 and the SUM at 18.
SecretBytes BootDataFrameSecret(const BootFrame& frame) {
    SecretBytes secrets;
    secrets.codeOffset = 2;
    secrets.codeCount = frame.size > 3 ? frame.size - 3 : 0;
    secrets.derived = {frame.size - 1};
    return secrets;
}

// A data frame takes 1 + 4 + 256 + 1 = 262 bytes and fills the array exactly. For kEndAddress data
// is not read.
BootFrame BuildWrite256Frame(std::uint32_t address, const std::uint8_t* data) {
    BootFrame frame;
    frame.push(kBootWrite256);
    frame.pushBigEndian32(address);
    if (address != kEndAddress) {
        for (std::size_t i = 0; i < kWriteBlockSize; ++i)
            frame.push(data[i]);
    }
    frame.pushSum();
    return frame;
}

BootFrame BuildMemoryReadFrame(std::uint8_t area, std::uint32_t address, std::uint32_t length,
                               bool userBoot) {
    BootFrame frame;
    frame.push(userBoot ? kBootMemoryReadUserBoot : kBootMemoryRead);
    // Size byte: 1 for the area, 4 for the address and 4 for the length.
    frame.push(0x09);
    frame.push(area);
    frame.pushBigEndian32(address);
    frame.pushBigEndian32(length);
    frame.pushSum();
    return frame;
}

// Bits 31 to 24 are dropped: 0xFFFF8000 is sent as FF 80 00.
BootFrame BuildLockBitFrame(std::uint8_t code, std::uint32_t address) {
    const std::uint8_t data[] = {kUserArea, static_cast<std::uint8_t>(address >> 16),
                                 static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address)};
    return BuildBootDataFrame(code, data, sizeof data);
}

namespace {

// MHz * 100 toward zero. The product is taken in double: in single precision
// 8.2f * 100 rounds up to 820, while the setting lies just below 8.2. Values
// the 16-bit field cannot hold are clamped, never converted out of range.
std::uint16_t frequencyField(float megahertz) {
    const double hundredths = std::trunc(static_cast<double>(megahertz) * 100.0);
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(hundredths > 0.0))
        return 0;
    if (hundredths >= 65535.0)
        return 0xFFFF;
    return static_cast<std::uint16_t>(hundredths);
}

}  // namespace

NewBitRateFields EncodeNewBitRate(const TFlashWrConfig& config,
                                  const std::optional<FixedRatios>& fixed) {
    NewBitRateFields fields;
    // In units of 100 bit/s, remainder dropped: 115200 becomes 1152.
    fields.rate = static_cast<std::uint16_t>(static_cast<std::uint32_t>(config.BPSspeed) / 100);
    if (fixed) {
        fields.frequency = 0;
        fields.ratio1 = fixed->ratio1;
        fields.ratio2 = fixed->ratio2;
    } else {
        fields.frequency = frequencyField(config.freq);
        fields.ratio1 = config.teibai1;
        fields.ratio2 = config.teibai2;
    }
    return fields;
}

NewBitRateFields EncodeNewBitRate(const TFlashWrConfig& config) {
    return EncodeNewBitRate(config, CpuOfType(config.fCPUType).fixedRatios);
}

BootFrame BuildNewBitRateFrame(const NewBitRateFields& fields) {
    BootFrame frame;
    frame.push(kBootNewBitRateSelect);
    // Size byte: 2 for the rate, 2 for the frequency, 1 for the number of ratios and 2 for the
    // ratios.
    frame.push(0x07);
    frame.pushBigEndian16(fields.rate);
    frame.pushBigEndian16(fields.frequency);
    frame.push(0x02);  // number of ratios
    frame.push(fields.ratio1);
    frame.push(fields.ratio2);
    frame.pushSum();
    return frame;
}

}  // namespace nv7
