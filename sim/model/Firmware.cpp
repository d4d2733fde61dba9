/*
 * Receives host frames byte by byte, checks them and carries out the queries and settings they ask
 * for. FrameReader assembles a frame, take turns it into a Request, and execute passes it to query
 * or set by its command code; their answers are built by reply and refuse. Lasting changes go into
 * the PersistentState shared by reference and bump its revision, while the current operation mode
 * and the transmitter switch live only in this object. A restart is not done here but asked for in
 * the Outcome.
 */
#include "sim/model/Firmware.h"

#include <algorithm>

#include "sim/model/FirmwareLayout.h"

namespace nv7sim {

namespace rw {

// The total is cut to its low eight bits, so sums wrap at 256.
std::uint8_t frameSum(const std::uint8_t* bytes, std::size_t count) {
    unsigned total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += bytes[i];
    return static_cast<std::uint8_t>(total);
}

std::vector<std::uint8_t> frame(std::uint8_t response, const std::vector<std::uint8_t>& data,
                                std::size_t sumFrom) {
    // Reserved first: growing a list-initialised vector trips GCC 12's
    // -Warray-bounds with a false alarm.
    std::vector<std::uint8_t> out;
    // Seven bytes surround the data: STX, address, response, LEN, ETX, SUM and CR.
    out.reserve(data.size() + 7);
    for (std::uint8_t head :
         {kStx, std::uint8_t{0x00}, response, static_cast<std::uint8_t>(data.size())})
        out.push_back(head);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(kEtx);
    // ETX is already in place and so is counted. With response 0x30 and the single data byte 0x10,
    // the sum over 02 00 30 01 10 03 is 0x46, or 0x44 when it starts at index 1.
    out.push_back(frameSum(out.data() + sumFrom, out.size() - sumFrom));
    out.push_back(kCr);
    return out;
}

// With LEN n, the data starts at index 4, ETX is at 4 + n, SUM at 5 + n and CR at 6 + n. The gap
// is measured between neighbouring bytes, not over the whole frame, and the byte that ends a long
// gap may itself start a new frame.
std::optional<std::pair<std::vector<std::uint8_t>, bool>> FrameReader::take(
    std::uint8_t byte, std::uint64_t atMicros) {
    // A frame that stalls is abandoned, so a stray byte cannot wedge the reader.
    if (!bytes_.empty() && atMicros - lastMicros_ > gapMicros_)
        bytes_.clear();
    lastMicros_ = atMicros;
    // Bytes between frames are dropped until an STX. Inside a frame 0x02 is ordinary content,
    // because LEN alone decides where the frame ends.
    if (bytes_.empty() && byte != kStx)
        return std::nullopt;
    bytes_.push_back(byte);
    // The first test guarantees that LEN has arrived before bytes_[3] is read. A LEN of 1
    // completes the frame at eight bytes.
    if (bytes_.size() < 4 || bytes_.size() < bytes_[3] + 7u)
        return std::nullopt;
    std::vector<std::uint8_t> complete;
    // The swap empties bytes_ before the checks, so the reader is idle again even when the frame
    // is discarded.
    complete.swap(bytes_);
    std::size_t length = complete[3];
    // A wrong ETX or CR gets no answer at all, whereas a wrong SUM is passed on so that execute
    // can refuse it.
    if (complete[4 + length] != kEtx || complete[6 + length] != kCr)
        return std::nullopt;
    bool sumOk = frameSum(complete.data(), 5 + length) == complete[5 + length];
    return std::make_pair(std::move(complete), sumOk);
}

}  // namespace rw

using namespace rw;

namespace {
constexpr std::uint16_t kTransmitPower = 245;  // what the power meter reads with the carrier on
}

Firmware::Firmware(const DeviceConfig& config, PersistentState& state)
    : config_(config), state_(state), reader_(config.timings.frameGap), current_(state.saved) {}

std::optional<Request> Firmware::take(std::uint8_t byte, std::uint64_t atMicros) {
    auto complete = reader_.take(byte, atMicros);
    if (!complete)
        return std::nullopt;
    auto& [bytes, sumOk] = *complete;
    // Address 0 is this R/W; 0x45 frames are for an interface board.
    if (bytes[1] != 0x00 || bytes[2] == kBoardCommand)
        return std::nullopt;
    Request request;
    std::size_t length = bytes[3];
    request.key.protocol = Protocol::ReaderWriter;
    request.key.frameCommand = bytes[2];
    // A frame without data gets code 0, the same value as OperationMode; only LEN tells them
    // apart.
    request.key.code = length > 0 ? bytes[4] : 0;
    request.sumOk = sumOk;
    request.secret.assign(bytes.size(), false);
    // A sub-command with a code behind it has the code bytes and the SUM marked, as the SUM and
    // the known bytes together would give away the sum of the code. With four code bytes LEN is 5,
    // so indexes 5 to 8 and 10 are marked.
    if (bytes[2] == kSetCommand && length > 1 && bytes[4] == ProgramMode) {
        for (std::size_t i = 5; i < 4 + length; ++i)
            request.secret[i] = true;
        request.secret[5 + length] = true;
    }
    // The move comes last because the lines above still read from bytes.
    request.bytes = std::move(bytes);
    return request;
}

Outcome Firmware::reply(std::uint8_t response, const std::vector<std::uint8_t>& data) {
    Outcome out;
    out.reply = frame(response, data, config_.replySumFromAddress ? 1 : 0);
    // SUM is the last byte but one, followed only by CR.
    out.sumIndex = out.reply.size() - 2;
    return out;
}

// Echoes the sub-command behind the response code. LEN is tested rather than key.code, which is 0
// for an empty frame as well.
Outcome Firmware::refuse(const Request& request, std::uint8_t response) {
    if (request.bytes[3] == 0)
        return reply(response, {});
    return reply(response, {request.key.code});
}

Outcome Firmware::errorResponse(const Request& request, std::uint8_t code) {
    return refuse(request, code);
}

// The SUM is checked first, so a damaged frame changes no state. The test for empty data must
// precede query and set, which read data[0] unconditionally.
Outcome Firmware::execute(const Request& request, const std::optional<FaultSpec>& fault) {
    if (!request.sumOk)
        return refuse(request, kFrameCheckError);
    std::vector<std::uint8_t> data(request.bytes.begin() + 4,
                                   request.bytes.begin() + 4 + request.bytes[3]);
    if (data.empty())
        return refuse(request, kUnknownCommand);
    if (request.key.frameCommand == kQueryCommand)
        return query(request, data, fault);
    if (request.key.frameCommand == kSetCommand)
        return set(request, data, fault);
    return refuse(request, kUnknownCommand);
}

// Read from the flash on each call, not cached, so it follows any change to those bytes. Erased
// flash gives nine 0xFF characters.
std::string Firmware::romVersion() const {
    std::string version;
    for (std::uint32_t i = 0; i < layout::kRomVersionLength; ++i) {
        version += static_cast<char>(state_.flash.at(layout::kRomVersionAddress + i));
    }
    return version;
}

Outcome Firmware::query(const Request& request, const std::vector<std::uint8_t>& data,
                        const std::optional<FaultSpec>& fault) {
    switch (data[0]) {
        case OperationMode:
            if (data.size() != 1)
                return refuse(request, kRefused);
            // Mode, second, option and word sit at the same indexes at which set reads them. The
            // word goes out high byte first: 0x1234 becomes 12 34.
            return reply(kAccepted, {OperationMode, current_.mode, current_.second, current_.option,
                                     0x01, static_cast<std::uint8_t>(current_.word >> 8),
                                     static_cast<std::uint8_t>(current_.word), 0x00, 0x00});
        case Power: {
            // Both values are sent low byte first, unlike the word of the operation mode: 245 goes
            // out as F5 00.
            std::uint16_t power = transmitterOn_ ? kTransmitPower : 0;
            std::uint16_t reference = state_.eeprom.wordLowFirst(Eeprom::kRefPowerWord);
            return reply(kAccepted, {Power, 0x00, static_cast<std::uint8_t>(power),
                                     static_cast<std::uint8_t>(power >> 8),
                                     static_cast<std::uint8_t>(reference),
                                     static_cast<std::uint8_t>(reference >> 8), 0x00, 0x00});
        }
        case EepromRead0:
        case EepromRead1:
        case EepromRead2:
        case EepromBlock:
        case ChipEepromRead:
            return eepromRead(request, data);
        case RomVersion: {
            std::string version = romVersion();
            std::vector<std::uint8_t> out = {RomVersion};
            out.insert(out.end(), version.begin(), version.end());
            return reply(kAccepted, out);
        }
        case ModelName: {
            std::string name =
                fault && fault->kind == FaultKind::WrongModel ? fault->text : config_.modelName;
            // Either name is brought to nine characters, padded with spaces or cut, so the reply
            // has a fixed length.
            name.resize(9, ' ');
            std::vector<std::uint8_t> out = {ModelName};
            out.insert(out.end(), name.begin(), name.end());
            return reply(kAccepted, out);
        }
        default:
            return refuse(request, kUnknownCommand);
    }
}

Outcome Firmware::eepromRead(const Request& request, const std::vector<std::uint8_t>& data) {
    // The block byte follows only the numbered-block read; the others name their block.
    bool numbered = data[0] == EepromBlock;
    // The numbered read has the form 83, block, word, count; the other reads have no block byte,
    // which moves word and count one place forward.
    if (data.size() != (numbered ? 4u : 3u))
        return refuse(request, kRefused);
    unsigned word = data[numbered ? 2 : 1], count = data[numbered ? 3 : 2];
    std::vector<std::uint8_t> words;
    bool ok = false;
    switch (data[0]) {
        case EepromRead0:
            ok = state_.eeprom.read(0, word, count, words);
            break;
        case EepromRead1:
            ok = state_.eeprom.read(1, word, count, words);
            break;
        case EepromRead2:
            ok = state_.eeprom.read(2, word, count, words);
            break;
        case EepromBlock:
            ok = state_.eeprom.read(data[1], word, count, words);
            break;
        // Only ChipEepromRead gets here, since query passes on no other sub-command.
        default:
            ok = state_.eeprom.readChip(word, count, words);
            break;
    }
    if (!ok || count == 0)
        return refuse(request, kRefused);
    // The reply repeats the sub-command, word and count but not the block, even for a numbered
    // read.
    std::vector<std::uint8_t> out = {data[0], static_cast<std::uint8_t>(word),
                                     static_cast<std::uint8_t>(count)};
    out.insert(out.end(), words.begin(), words.end());
    return reply(kAccepted, out);
}

Outcome Firmware::set(const Request& request, const std::vector<std::uint8_t>& data,
                      const std::optional<FaultSpec>& fault) {
    switch (data[0]) {
        case OperationMode:
        case OperationModeSave:
            if (data.size() != 7)
                return refuse(request, kRefused);
            // data[4] is accepted with any value and not stored. Bytes 12 34 at indexes 5 and 6
            // make the word 0x1234.
            current_ = {data[1], data[2], data[3],
                        static_cast<std::uint16_t>((data[5] << 8) | data[6])};
            // Saved values, the link speed among them, take effect at the next start.
            if (data[0] == OperationModeSave) {
                state_.saved = current_;
                ++state_.revision;
            }
            return reply(kAccepted, {data[0]});
        // Nothing is sent back: the reply stays empty and only the restart is requested.
        case Restart: {
            Outcome out;
            out.restartAfterReply = Mode::Firmware;
            return out;
        }
        case Transmitter:
            if (data.size() != 2 || data[1] > 1)
                return refuse(request, kRefused);
            transmitterOn_ = data[1] == 1;
            return reply(kAccepted, {Transmitter, data[1]});
        case EepromBlock: {
            // The size is tested first so that data[3] exists. Each word takes two bytes, so a
            // count of 3 needs 4 + 6 = 10 bytes, and a count of 0 is refused.
            if (data.size() < 4 || data.size() != 4u + 2u * data[3] || data[3] == 0) {
                return refuse(request, kRefused);
            }
            if (!state_.eeprom.write(data[1], data[2], data[3], &data[4])) {
                return refuse(request, kRefused);
            }
            ++state_.revision;
            return reply(kAccepted, {EepromBlock});
        }
        case EepromInitialise:
            // Accepts the bare sub-command or one followed by 0x01; initialise is told which of
            // the two forms came.
            if (data.size() > 2 || (data.size() == 2 && data[1] != 0x01)) {
                return refuse(request, kRefused);
            }
            state_.eeprom.initialise(data.size() == 2);
            ++state_.revision;
            return reply(kAccepted, {EepromInitialise});
        case EepromStoreFactory:
            state_.eeprom.storeFactoryData();
            ++state_.revision;
            return reply(kAccepted, {EepromStoreFactory});
        case ProgramMode: {
            const std::string& code = config_.programModeCode;
            bool refused = fault && fault->kind == FaultKind::RefuseProgramMode;
            // An empty configured code refuses each attempt. The length must be compared before
            // the content, because std::equal reads code.size() bytes from data without a check of
            // its own.
            if (refused || code.empty() || data.size() != 1 + code.size() ||
                !std::equal(code.begin(), code.end(), data.begin() + 1)) {
                return refuse(request, kRefused);
            }
            // Unlike Restart, this sends an acceptance, and the user boot program takes over only
            // after that reply.
            Outcome out = reply(kAccepted, {ProgramMode});
            out.restartAfterReply = Mode::UserBootProgram;
            return out;
        }
        default:
            return refuse(request, kUnknownCommand);
    }
}

}  // namespace nv7sim
