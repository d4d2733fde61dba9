#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/CpuTable.h"
#include "link/FlashWrConfig.h"
#include "platform/SerialPort.h"

namespace nv7 {

// Command codes of the RX serial boot mode, and of the R/W's user boot
// program (0x9D, 0x9F).
enum BootCommandCode : std::uint8_t {
    kBootSupportDeviceInquiry = 0x20,
    kBootDeviceSelect = 0x10,
    kBootClockModeInquiry = 0x21,
    kBootClockModeSelect = 0x11,
    kBootTeibaiInquiry = 0x22,
    kBootFrequencyInquiry = 0x23,
    kBootUserBootAreaInquiry = 0x24,
    kBootUserAreaInquiry = 0x25,
    kBootWriteSizeInquiry = 0x27,
    kBootDataAreaCheckInquiry = 0x2A,
    kBootDataAreaInquiry = 0x2B,
    kBootNewBitRateSelect = 0x3F,
    kBootProgEraseTransition = 0x40,
    kBootStatusInquiry = 0x4F,
    kBootIdCodeSend = 0x60,
    kBootUserBootAreaSelect = 0x42,
    kBootUserAreaSelect = 0x43,
    kBootWrite256 = 0x50,
    kBootEraseSelect = 0x48,
    kBootBlockErase = 0x58,
    kBootBlockEraseAddr = 0x59,
    kBootMemoryRead = 0x52,
    kBootMemoryReadUserBoot = 0xFF,  // memory read as the user boot program takes it
    kBootUserBootAreaSum = 0x4A,
    kBootUserAreaSum = 0x4B,
    kBootDataAreaSum = 0x61,
    kBootUserBootAreaBlankCheck = 0x4C,
    kBootUserAreaBlankCheck = 0x4D,
    kBootReadLockBitStatus = 0x71,
    kBootLockBitProgram = 0x77,
    kBootLockBitEnable = 0x7A,
    kBootLockBitDisable = 0x75,
    kBootUserBootRestart = 0x9D,
    kBootUserBootCrcQuery = 0x9F,
};

// First bytes of the replies, by the command that asks for them.
enum BootReplyCode : std::uint8_t {
    kReplySupportDevice = 0x30,
    kReplyClockMode = 0x31,
    kReplyTeibai = 0x32,
    kReplyFrequency = 0x33,
    kReplyUserBootArea = 0x34,
    kReplyUserArea = 0x35,
    kReplyWriteSize = 0x37,
    kReplyDataAreaCheck = 0x3A,
    kReplyDataArea = 0x3B,
    kReplyBootStatus = 0x5F,
    kReplyUserBootAreaSum = 0x5A,
    kReplyUserAreaSum = 0x5B,
    kReplyDataAreaSum = 0x71,
    kReplyMemoryRead = 0x52,
    kReplyCrc = 0x9F,
};

// Single bytes of the handshake that are not replies of the table.
enum BootSignal : std::uint8_t {
    kBootAck = 0x06,
    kBootMatchByte = 0x00,          // sent until the boot program echoes it
    kBootMatchConfirm = 0x55,       // sent once the echo came
    kBootMatchConfirmed = 0xE6,     // the boot program's answer to 0x55
    kBootStateIdCodeWanted = 0x16,  // state after 0x40: the ID code must follow
    kBootLockBitError = 0xF1,       // error response to 0x71
};

// Time limits and pauses of the boot mode, in milliseconds.
constexpr std::uint32_t kBootReplyLimitMs = 1000;  // every ACK and sized reply
constexpr std::uint32_t kMemoryReadLimitMs = 3000;
constexpr std::uint32_t kNewBitRatePauseMs = 100;  // before the confirmation 0x06
constexpr std::uint32_t kMatchStartPauseMs = 100;  // before the first 0x00
constexpr std::uint32_t kMatchBytePauseMs = 50;    // between the 0x00 bytes
constexpr int kMatchByteTries = 30;

// Whether a state byte after 0x40 means success on this CPU.
bool TransitionAccepted(std::int32_t cpuType, std::uint8_t state);

constexpr std::size_t kBootReplyBufferSize = 1280;
constexpr std::size_t kSizedReplyMaxLength = 255 + 3;  // code, size, 255 data, SUM
constexpr std::size_t kLongReplyOverhead = 6;          // code, 4 size bytes, SUM
constexpr std::size_t kBootFrameMaxLength = 262;       // the 256-byte programming frame
constexpr std::size_t kWriteBlockSize = 256;
constexpr std::uint32_t kEndAddress = 0xFFFFFFFF;  // ends programming and address erasure
constexpr std::uint8_t kEndBlock = 0xFF;           // ends block-number erasure
constexpr std::uint8_t kUserArea = 0x01;           // area byte of 0x52, 0x71 and 0x77

// SUM of a frame: the two's complement of the 8-bit sum of its bytes.
std::uint8_t BootFrameSum(const std::uint8_t* bytes, std::size_t count);

// A request in a fixed array, as it goes out in one write.
struct BootFrame {
    std::array<std::uint8_t, kBootFrameMaxLength> bytes{};
    std::size_t size = 0;

    const std::uint8_t* data() const { return bytes.data(); }
    void push(std::uint8_t byte) { bytes[size++] = byte; }
    void pushBigEndian32(std::uint32_t value);
    void pushBigEndian16(std::uint16_t value);
    void pushSum() { push(BootFrameSum(bytes.data(), size)); }
    // Overwrites every byte, for frames that carried a secret.
    void wipe();
};

// code, size, data, SUM.
BootFrame BuildBootDataFrame(std::uint8_t code, const std::uint8_t* data, std::uint8_t count);
// The bytes of such a frame that carry a code: all its data, and the SUM.
SecretBytes BootDataFrameSecret(const BootFrame& frame);
// 0x50, address, 256 data bytes, SUM; for 0xFFFFFFFF the 6-byte end frame.
BootFrame BuildWrite256Frame(std::uint32_t address, const std::uint8_t* data);
// code, 0x09, area, address, length, SUM; code 0xFF for the user boot program.
BootFrame BuildMemoryReadFrame(std::uint8_t area, std::uint32_t address, std::uint32_t length,
                               bool userBoot);
// code, 0x04, area 0x01, address bits 23-0, SUM (0x71 and 0x77).
BootFrame BuildLockBitFrame(std::uint8_t code, std::uint32_t address);

// The fields of the new bit rate selection 0x3F.
struct NewBitRateFields {
    std::uint16_t rate = 0;       // bit/s / 100
    std::uint16_t frequency = 0;  // MHz * 100, truncated
    std::uint8_t ratio1 = 0;
    std::uint8_t ratio2 = 0;
};
// The rate always from the settings; with fixed ratios no frequency and
// those ratios, else the settings' frequency and ratios.
NewBitRateFields EncodeNewBitRate(const TFlashWrConfig& config,
                                  const std::optional<FixedRatios>& fixed);
// As the connection set-up sends it: as the settings' CPU type takes it.
NewBitRateFields EncodeNewBitRate(const TFlashWrConfig& config);
BootFrame BuildNewBitRateFrame(const NewBitRateFields& fields);

}  // namespace nv7
