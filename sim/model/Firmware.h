#pragma once

#include <string>

#include "sim/model/Engine.h"

namespace nv7sim {

// Response codes of the R/W's reply frames.
namespace rw {
constexpr std::uint8_t kStx = 0x02, kEtx = 0x03, kCr = 0x0D;
constexpr std::uint8_t kSetCommand = 0x4E, kQueryCommand = 0x4F, kBoardCommand = 0x45;
constexpr std::uint8_t kAccepted = 0x30;
constexpr std::uint8_t kRefused = 0x31;  // bad values, wrong program-mode code
constexpr std::uint8_t kUnknownCommand = 0x32;
constexpr std::uint8_t kFrameCheckError = 0x33;  // SUM mismatch

// Sub-commands (first data byte) of the R/W's own commands.
enum Sub : std::uint8_t {
    OperationMode = 0x00,      // 0x4F: get; 0x4E: set without saving
    OperationModeSave = 0x10,  // 0x4E: set and save
    Restart = 0x9D,
    Transmitter = 0x9E,
    Power = 0x84,
    EepromBlock = 0x83,  // write (0x4E) or read of a numbered block (0x4F)
    EepromRead0 = 0x70,
    EepromRead1 = 0x72,
    EepromRead2 = 0x73,
    ChipEepromRead = 0x7C,
    EepromInitialise = 0x71,
    EepromStoreFactory = 0x6F,
    RomVersion = 0x90,
    ModelName = 0x93,
    ProgramMode = 0x9B,
};

// 8-bit sum of the frame from STX to ETX.
std::uint8_t frameSum(const std::uint8_t* bytes, std::size_t count);
// sumFrom: the index the SUM starts at; 0 (STX) as the host expects.
std::vector<std::uint8_t> frame(std::uint8_t response, const std::vector<std::uint8_t>& data,
                                std::size_t sumFrom = 0);

// Collects host frames STX, address, command, LEN, data, ETX, SUM, CR.
class FrameReader {
  public:
    explicit FrameReader(std::uint64_t gapMicros) : gapMicros_(gapMicros) {}
    // The complete frame this byte ends, with its SUM verdict; malformed frames vanish.
    std::optional<std::pair<std::vector<std::uint8_t>, bool>> take(std::uint8_t byte,
                                                                   std::uint64_t atMicros);
    bool idle() const { return bytes_.empty(); }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t lastMicros_ = 0;
    std::uint64_t gapMicros_;
};
}  // namespace rw

// The R/W firmware: its host command protocol, operation mode, EEPROM,
// transmitter and the switch into its user boot program.
class Firmware final : public Engine {
  public:
    Firmware(const DeviceConfig& config, PersistentState& state);

    std::optional<Request> take(std::uint8_t byte, std::uint64_t atMicros) override;
    Outcome execute(const Request& request, const std::optional<FaultSpec>& fault) override;
    Outcome errorResponse(const Request& request, std::uint8_t code) override;
    bool idle() const override { return reader_.idle(); }

    const OperationValues& current() const { return current_; }
    bool transmitterOn() const { return transmitterOn_; }
    std::string romVersion() const;

  private:
    Outcome reply(std::uint8_t response, const std::vector<std::uint8_t>& data);
    Outcome refuse(const Request& request, std::uint8_t response);
    Outcome query(const Request& request, const std::vector<std::uint8_t>& data,
                  const std::optional<FaultSpec>& fault);
    Outcome set(const Request& request, const std::vector<std::uint8_t>& data,
                const std::optional<FaultSpec>& fault);
    Outcome eepromRead(const Request& request, const std::vector<std::uint8_t>& data);

    const DeviceConfig& config_;
    PersistentState& state_;
    rw::FrameReader reader_;
    OperationValues current_;
    bool transmitterOn_ = false;
};

}  // namespace nv7sim
