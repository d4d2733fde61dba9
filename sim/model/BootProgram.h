#pragma once

#include "sim/model/Engine.h"

namespace nv7sim {

// Boot-mode command codes, as the RX boot programs know them.
namespace boot {
enum Command : std::uint8_t {
    SupportDeviceInquiry = 0x20,
    DeviceSelect = 0x10,
    ClockModeInquiry = 0x21,
    ClockModeSelect = 0x11,
    RatioInquiry = 0x22,
    FrequencyInquiry = 0x23,
    UserBootAreaInquiry = 0x24,
    UserAreaInquiry = 0x25,
    EraseBlockInquiry = 0x26,
    WriteSizeInquiry = 0x27,
    DataAreaCheckInquiry = 0x2A,
    DataAreaInquiry = 0x2B,
    NewBitRateSelect = 0x3F,
    ProgEraseTransition = 0x40,
    StatusInquiry = 0x4F,
    IdCodeCheck = 0x60,
    UserBootAreaSelect = 0x42,
    UserAreaSelect = 0x43,
    Program256 = 0x50,
    EraseSelect = 0x48,
    BlockErase = 0x58,
    BlockEraseByAddress = 0x59,
    MemoryRead = 0x52,
    UserBootMemoryRead = 0xFF,  // the user boot program's own code for 0x52
    UserBootAreaSum = 0x4A,
    UserAreaSum = 0x4B,
    DataAreaSum = 0x61,
    UserBootAreaBlankCheck = 0x4C,
    UserAreaBlankCheck = 0x4D,
    ReadLockBitStatus = 0x71,
    LockBitProgram = 0x77,
    LockBitEnable = 0x7A,
    LockBitDisable = 0x75,
    UserBootRestart = 0x9D,
    UserBootCrc = 0x9F,
};

// Status codes of the status inquiry; the values name the states.
enum Status : std::uint8_t {
    WaitDeviceSelect = 0x11,
    WaitClockMode = 0x12,
    WaitBitRate = 0x13,
    WaitTransition = 0x1F,
    Erasing = 0x31,
    WaitCommand = 0x3F,
    WaitProgramData = 0x4F,
    WaitEraseBlock = 0x5F,
};

// Error codes of error responses and of the status inquiry.
enum Error : std::uint8_t {
    NoError = 0x00,
    SumError = 0x11,
    DeviceCodeMismatch = 0x21,
    ClockModeMismatch = 0x22,
    BitRateNotSelectable = 0x24,
    InputFrequencyError = 0x25,
    RatioError = 0x26,
    OperatingFrequencyError = 0x27,
    BlockNumberError = 0x29,  // RX23x: block start address error (0x59)
    AddressError = 0x2A,
    DataLengthError = 0x2B,
    EraseError = 0x51,
    NotErased = 0x52,
    ProgrammingError = 0x53,
    SelectionError = 0x54,
    IdCodeMismatch = 0x61,
    IdCodeMismatchEraseError = 0x63,  // the erasure after the third miss failed
    CommandError = 0x80,
    BitRateConfirmError = 0xFF,
};

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kIdRequired = 0x16;  // answer to 0x40: send the ID code
constexpr std::uint8_t kUnlocked = 0x40;    // lock bit status: bit 6 set when unlocked
// First byte of a device ID code that makes the third wrong code in a row erase the flash.
constexpr std::uint8_t kEraseOnMismatchControl = 0x45;
constexpr unsigned kMismatchesBeforeErase = 3;

// SUM of a boot-mode frame: all bytes including SUM add up to 0.
std::uint8_t sumOf(const std::uint8_t* bytes, std::size_t count);
}  // namespace boot

// The RX serial boot program, both the microcontroller's own and the R/W's
// user boot program, which speaks the same protocol but keeps its own top
// 16 KiB out of reach and adds 0x9D (restart) and 0x9F (CRC).
class BootProgram final : public Engine {
  public:
    BootProgram(const DeviceConfig& config, bool userBoot, PersistentState& state);

    std::optional<Request> take(std::uint8_t byte, std::uint64_t atMicros) override;
    Outcome execute(const Request& request, const std::optional<FaultSpec>& fault) override;
    Outcome errorResponse(const Request& request, std::uint8_t code) override;
    bool idle() const override { return pending_.empty(); }

    // Before bit-rate matching the program measures whatever speed the host uses.
    bool matchesAnySpeed() const { return phase_ == Phase::Unmatched || phase_ == Phase::Matching; }
    std::uint8_t status() const { return status_; }
    std::uint8_t lastError() const { return lastError_; }

  private:
    enum class Phase { Unmatched, Matching, ConfirmBitRate, Commands };

    std::size_t expectedLength() const;
    RequestKey keyOf(const std::vector<std::uint8_t>& bytes) const;
    Outcome matching(std::uint8_t byte);
    Outcome command(const Request& request, const std::optional<FaultSpec>& fault);
    bool allowedNow(std::uint8_t code) const;

    Outcome ack(std::uint8_t code = boot::kAck);
    Outcome fail(std::uint8_t command, std::uint8_t error);
    Outcome sized(std::uint8_t replyCode, const std::vector<std::uint8_t>& data);

    Outcome inquiry(std::uint8_t code);
    Outcome deviceSelect(const std::vector<std::uint8_t>& data);
    Outcome clockModeSelect(const std::vector<std::uint8_t>& data);
    Outcome newBitRate(const std::vector<std::uint8_t>& data);
    Outcome transition();
    Outcome idCode(const std::vector<std::uint8_t>& data);
    Outcome areaSelect(std::uint8_t code);
    Outcome program(const Request& request);
    Outcome eraseBlock(std::uint8_t code, const std::vector<std::uint8_t>& data);
    Outcome memoryRead(std::uint8_t code, const std::vector<std::uint8_t>& data);
    Outcome lockBit(std::uint8_t code, const std::vector<std::uint8_t>& data);
    Outcome crc(bool wrong);
    Outcome eraseBlockInquiry();
    Outcome eraseEverything(std::uint8_t ackCode);

    // The RX23x boot program generation (RX231); else the RX63x/RX610 one.
    bool rx23x() const { return traits_.cpu == Cpu::RX231; }
    std::uint32_t dataAreaLast() const;
    std::uint32_t userAreaFirst() const;
    std::uint32_t userAreaLast() const;
    bool reachable(std::uint32_t first, std::uint32_t last) const;
    void touched(std::uint32_t first);

    const DeviceConfig& config_;
    const CpuTraits& traits_;
    bool userBoot_;
    PersistentState& state_;
    std::vector<std::uint8_t> pending_;
    Phase phase_ = Phase::Unmatched;
    std::uint8_t status_ = boot::WaitDeviceSelect;
    std::uint8_t lastError_ = boot::NoError;
    bool idPending_ = false;
    unsigned idMisses_ = 0;
    std::uint32_t newSpeed_ = 0;
    // Programming session: which area 0x42/0x43 selected, and whether a unit failed.
    std::uint32_t programFirst_ = 0, programLast_ = 0;
    bool programFailed_ = false;
    bool lockProtection_ = true;
};

}  // namespace nv7sim
