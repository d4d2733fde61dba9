/*
 * Simulates the boot mode of RX23x and RX63x microcontrollers, and with userBoot_ set that of a
 * user boot program. take gathers bytes until expectedLength is met and yields a Request with its
 * SUM checked; execute answers it through matching while the bit rate is being settled and through
 * command afterwards. command refuses what allowedNow forbids in the current status_, so a session
 * goes through device select, clock mode on chips with that step, new bit rate and transition,
 * with an ID code if one is set, before it can read, erase or program. Flash changes land in the
 * PersistentState passed in.
 */
#include "sim/model/BootProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sim/model/FirmwareLayout.h"

namespace nv7sim {

namespace boot {
std::uint8_t sumOf(const std::uint8_t* bytes, std::size_t count) {
    unsigned total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += bytes[i];
    // The two's complement of the total, so a frame with its SUM adds up to 0 modulo 256. For 10
    // 04 the total is 0x14 and the SUM 0xEC; sumOf over all three bytes gives 0, which is how take
    // checks a frame.
    return static_cast<std::uint8_t>(0x100 - (total & 0xFF));
}
}  // namespace boot

namespace {

using namespace boot;

// In the address field of a program or erase-by-address request, this ends the session instead of
// naming flash.
constexpr std::uint32_t kEndMarker = 0xFFFFFFFF;
constexpr std::uint32_t kDataAreaStart = 0x00100000;
constexpr std::uint32_t kDataBlockSize = 0x400;  // RX23x data flash erase unit
constexpr std::uint8_t kRatios[] = {1, 2, 4, 8};
// The RX63x boot program takes the usual rates only; the RX23x one takes
// any rate its 32 MHz peripheral clock reaches within the tolerance.
constexpr std::uint32_t kSpeeds[] = {9600, 19200, 38400, 57600, 115200};
constexpr unsigned kRx23xPeripheralClock = 3200;  // 0.01 MHz
// Data area availability: RX23x data area, area protection and data
// programming available; the RX63x value is the one the tool tests for.
constexpr std::uint8_t kRx23xDataAreaAvailable = 0x1D;
constexpr std::uint8_t kRx63xDataAreaAvailable = 0x21;
// The first data byte of the RX23x block information reply.
constexpr std::uint8_t kBlockInformationTag = 0xDD;

// Commands that carry a size byte, data and a SUM.
bool isSized(std::uint8_t code) {
    // UserBootMemoryRead has the same frame but is not listed, since it counts as sized only for
    // the user boot program; expectedLength adds it there.
    switch (code) {
        case DeviceSelect:
        case ClockModeSelect:
        case NewBitRateSelect:
        case IdCodeCheck:
        case BlockErase:
        case BlockEraseByAddress:
        case MemoryRead:
        case ReadLockBitStatus:
        case LockBitProgram:
            return true;
        default:
            return false;
    }
}

bool isInquiry(std::uint8_t code) {
    // 0x28 and 0x29 are cut out of the range, so allowedNow does not let them pass as inquiries.
    return (code >= SupportDeviceInquiry && code <= DataAreaInquiry && code != 0x28 &&
            code != 0x29) ||
           code == StatusInquiry;
}

// Decides only which error a command out of turn gets: SelectionError for these, CommandError for
// the others.
bool isSelection(std::uint8_t code) {
    switch (code) {
        case DeviceSelect:
        case ClockModeSelect:
        case NewBitRateSelect:
        case ProgEraseTransition:
        case IdCodeCheck:
        case UserBootAreaSelect:
        case UserAreaSelect:
        case EraseSelect:
            return true;
        default:
            return false;
    }
}

std::uint32_t be32(const std::uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more shifted
    // by 24 would not fit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putBe16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Operating frequency limits in 0.01 MHz: input, system clock, peripheral clock.
struct ClockLimits {
    unsigned inputMin, inputMax, systemMin, systemMax, peripheralMin, peripheralMax;
};
// In these units an input of 800 to 1400 is 8 to 14 MHz, and the system clock may reach 100 MHz.
const ClockLimits kRx63xClocks{800, 1400, 800, 10000, 800, 5000};
const ClockLimits kRx231Clocks{100, 2000, 100, 5400, 100, 3200};

// The peripheral clock must give the bit rate with an error under 4 %, as the SCI divides it.
bool bitRateReachable(unsigned peripheral, std::uint32_t rate) {
    if (rate == 0)
        return false;
    // Times 10000 turns 0.01 MHz into Hz. At 32 MHz a rate of 115200 needs a divider of 8.68,
    // rounded to 9, which gives 111111 bit/s, 3.5 % off and accepted. For 230400 the divider 4.34
    // becomes 4 and gives 250000, 8.5 % off and refused.
    double clock = peripheral * 10000.0;
    long divider = std::lround(clock / (32.0 * rate));
    // A very high rate rounds the divider to 0, which must not reach the division below; a very
    // low one exceeds 256.
    if (divider < 1 || divider > 256)
        return false;
    double actual = clock / (32.0 * static_cast<double>(divider));
    return std::abs(actual - rate) / rate < 0.04;
}

}  // namespace

BootProgram::BootProgram(const DeviceConfig& config, bool userBoot, PersistentState& state)
    : config_(config), traits_(traitsOf(config.cpu)), userBoot_(userBoot), state_(state) {}

// take asks after each byte, so the answer is the length known so far and grows as the frame shows
// more of itself. pending_ must hold at least one byte.
std::size_t BootProgram::expectedLength() const {
    if (phase_ != Phase::Commands)
        return 1;
    std::uint8_t code = pending_[0];
    if (code == Program256) {
        if (pending_.size() < 5)
            return 5;
        // The end marker is followed by its SUM alone, 1 + 4 + 1 = 6 bytes. Any other address
        // brings 256 data bytes, 1 + 4 + 256 + 1 = 262.
        return be32(&pending_[1]) == kEndMarker ? 6 : 262;
    }
    if (isSized(code) || (userBoot_ && code == UserBootMemoryRead)) {
        if (pending_.size() < 2)
            return 2;
        // Code, size byte and SUM around the data: a size of 4 makes a frame of 7 bytes. Until the
        // size byte is in, 2 is the answer.
        return 3u + pending_[1];
    }
    return 1;
}

RequestKey BootProgram::keyOf(const std::vector<std::uint8_t>& bytes) const {
    RequestKey key;
    key.protocol = Protocol::Boot;
    key.code = bytes[0];
    if (phase_ != Phase::Commands)
        return key;
    // The guards ask for a frame that holds the whole field and a SUM: a block number at index 2
    // needs 4 bytes, an address there 7, and an address behind an area byte 8. A shorter frame
    // keeps the default where.
    switch (bytes[0]) {
        case BlockErase:
            if (bytes.size() > 3)
                key.where = bytes[2];
            break;
        case BlockEraseByAddress:
            if (bytes.size() > 6)
                key.where = be32(&bytes[2]);
            break;
        case Program256:
            // Needs no guard, as take completes this command at 6 or 262 bytes only.
            key.where = be32(&bytes[1]);
            break;
        case MemoryRead:
        case UserBootMemoryRead:
            if (bytes.size() > 7)
                key.where = be32(&bytes[3]);
            break;
        case ReadLockBitStatus:
        case LockBitProgram:
            // These frames carry an area byte and the lower three address bytes. The area byte
            // gives way to FF, so 01 F8 00 00 becomes 0xFFF80000.
            if (bytes.size() > 6)
                key.where = 0xFF000000u | (be32(&bytes[2]) & 0x00FFFFFFu);
            break;
        default:
            break;
    }
    return key;
}

std::optional<Request> BootProgram::take(std::uint8_t byte, std::uint64_t) {
    pending_.push_back(byte);
    if (pending_.size() < expectedLength())
        return std::nullopt;
    Request request;
    // Taken before the swap, which leaves pending_ empty for the next request.
    request.key = keyOf(pending_);
    request.bytes.swap(pending_);
    std::size_t length = request.bytes.size();
    // Bit-rate matching bytes and one-byte commands carry no SUM, so sumOk keeps its default for
    // them.
    if (phase_ == Phase::Commands && length > 1) {
        request.sumOk = sumOf(request.bytes.data(), length) == 0;
    }
    request.secret.assign(length, false);
    if (phase_ == Phase::Commands && request.bytes[0] == IdCodeCheck) {
        // Leaves the command and size bytes open and marks the rest. The SUM is marked as well,
        // since it is computed from the code bytes.
        std::fill(request.secret.begin() + std::min<std::size_t>(2, length), request.secret.end(),
                  true);
    }
    return request;
}

Outcome BootProgram::execute(const Request& request, const std::optional<FaultSpec>& fault) {
    std::uint8_t code = request.bytes[0];
    // The user boot program also answers its restart and CRC commands before any bit-rate
    // matching. Once matching has begun, they are ordinary bytes to it until the command phase.
    bool ownCommand = userBoot_ && (code == UserBootRestart || code == UserBootCrc);
    if (phase_ == Phase::Commands || (phase_ == Phase::Unmatched && ownCommand)) {
        return command(request, fault);
    }
    return matching(code);
}

Outcome BootProgram::errorResponse(const Request& request, std::uint8_t code) {
    // An error given here to a Program256 does not pass through program, so the failure is noted
    // for the end marker, which then leaves the firmware unconfirmed.
    if (phase_ == Phase::Commands && request.bytes[0] == Program256)
        programFailed_ = true;
    return fail(request.bytes[0], code);
}

Outcome BootProgram::matching(std::uint8_t byte) {
    Outcome out;
    switch (phase_) {
        case Phase::Unmatched:
            // Any other byte gets no reply and leaves the phase as it is.
            if (byte == 0x00) {
                phase_ = Phase::Matching;
                out.reply = {0x00};
            }
            break;
        case Phase::Matching:
            // The host may send 0x00 as often as it likes and gets each one echoed. 0x55 opens the
            // command phase with 0xE6; anything else is answered with 0xFF and matching starts
            // over.
            if (byte == 0x00) {
                out.reply = {0x00};
            } else if (byte == 0x55) {
                phase_ = Phase::Commands;
                status_ = WaitDeviceSelect;
                out.reply = {0xE6};
            } else {
                phase_ = Phase::Unmatched;
                out.reply = {0xFF};
            }
            break;
        case Phase::ConfirmBitRate:
            // Commands are taken again whether or not the byte confirms. After a failure status_
            // is still WaitBitRate, so the host can select a rate again.
            phase_ = Phase::Commands;
            if (byte == kAck) {
                status_ = WaitTransition;
                out.reply = {kAck};
            } else {
                out = fail(NewBitRateSelect, BitRateConfirmError);
            }
            break;
        case Phase::Commands:
            break;
    }
    return out;
}

// Holds the order of a session in one place. command asks it before any handler runs, so the
// handlers do not check status_ themselves.
bool BootProgram::allowedNow(std::uint8_t code) const {
    if (code == StatusInquiry)
        return true;
    if (code == UserBootRestart || code == UserBootCrc)
        return userBoot_;
    if (isInquiry(code))
        return status_ != WaitProgramData && status_ != WaitEraseBlock;
    switch (code) {
        case DeviceSelect:
            return status_ == WaitDeviceSelect;
        case ClockModeSelect:
            // A chip without the clock mode step goes from device select to WaitBitRate, yet still
            // takes a clock mode selection there, which leaves the status unchanged.
            return traits_.clockModeSteps ? status_ == WaitClockMode : status_ == WaitBitRate;
        case NewBitRateSelect:
            return status_ == WaitBitRate;
        case ProgEraseTransition:
            return status_ == WaitTransition;
        case IdCodeCheck:
            // transition sets idPending_ when the configuration holds an ID code, so a code sent
            // before that is out of turn.
            return status_ == WaitTransition && idPending_;
        case Program256:
            return status_ == WaitProgramData;
        case BlockErase:
            // A chip takes one of the two erase commands, by block number or by address, as its
            // traits say.
            return status_ == WaitEraseBlock && !traits_.eraseByAddress;
        case BlockEraseByAddress:
            return status_ == WaitEraseBlock && traits_.eraseByAddress;
        case UserBootMemoryRead:
            if (!userBoot_)
                return false;
            return status_ == WaitCommand;
        case UserBootAreaSelect:
        case UserAreaSelect:
        case EraseSelect:
        case MemoryRead:
        case UserBootAreaSum:
        case UserAreaSum:
        case DataAreaSum:
        case UserBootAreaBlankCheck:
        case UserAreaBlankCheck:
        case ReadLockBitStatus:
        case LockBitProgram:
        case LockBitEnable:
        case LockBitDisable:
            return status_ == WaitCommand;
        default:
            return false;
    }
}

Outcome BootProgram::command(const Request& request, const std::optional<FaultSpec>& fault) {
    const auto& bytes = request.bytes;
    std::uint8_t code = bytes[0];
    // Checked before the order of commands, so a damaged frame reports its SUM even when it is
    // also out of turn.
    if (!request.sumOk)
        return fail(code, SumError);
    if (!allowedNow(code))
        return fail(code, isSelection(code) ? SelectionError : CommandError);
    std::vector<std::uint8_t> data;
    // Cuts off the code, the size byte and the SUM. A shorter frame leaves data empty, which the
    // handlers that take data answer with DataLengthError. Program256 has no size byte and reads
    // its frame itself.
    if (bytes.size() > 3 && code != Program256)
        data.assign(bytes.begin() + 2, bytes.end() - 1);
    switch (code) {
        case DeviceSelect:
            return deviceSelect(data);
        case ClockModeSelect:
            return clockModeSelect(data);
        case NewBitRateSelect:
            return newBitRate(data);
        case ProgEraseTransition:
            return transition();
        case IdCodeCheck:
            return idCode(data);
        case UserBootAreaSelect:
        case UserAreaSelect:
            return areaSelect(code);
        case Program256:
            return program(request);
        case EraseSelect:
            // Stays so over any number of erased blocks, until an end marker brings WaitCommand
            // back.
            status_ = WaitEraseBlock;
            return ack();
        case BlockErase:
        case BlockEraseByAddress:
            return eraseBlock(code, data);
        case MemoryRead:
        case UserBootMemoryRead:
            return memoryRead(code, data);
        case ReadLockBitStatus:
        case LockBitProgram:
            return lockBit(code, data);
        case LockBitEnable:
            lockProtection_ = true;
            return ack();
        case LockBitDisable:
            lockProtection_ = false;
            return ack();
        case UserBootRestart: {
            Outcome out;
            out.reply = {UserBootRestart};
            // The restart is handed to the caller with the reply, to happen after it; nothing in
            // this object changes.
            out.restartAfterReply = Mode::Firmware;
            return out;
        }
        case UserBootCrc:
            // The fault is looked at for this command alone, as it alters a value within an
            // otherwise normal reply.
            return crc(fault && fault->kind == FaultKind::BadCrc);
        default:
            return inquiry(code);
    }
}

// Clears the error that the status inquiry reports. Besides plain acknowledgements it carries
// other one-byte answers, such as the state of a lock bit.
Outcome BootProgram::ack(std::uint8_t code) {
    lastError_ = NoError;
    Outcome out;
    out.reply = {code};
    return out;
}

// The reply is the command with its top bit set, then the error: command 0x10 failing starts with
// 0x90. The error is also kept for the status inquiry until a later success clears it.
Outcome BootProgram::fail(std::uint8_t command, std::uint8_t error) {
    lastError_ = error;
    Outcome out;
    out.reply = {static_cast<std::uint8_t>(command | 0x80), error};
    return out;
}

// The size field is one byte, so data must stay below 256 bytes. lastError_ is left alone here,
// otherwise the status inquiry, which replies through this method, would clear what it reports.
Outcome BootProgram::sized(std::uint8_t replyCode, const std::vector<std::uint8_t>& data) {
    Outcome out;
    out.reply = {replyCode, static_cast<std::uint8_t>(data.size())};
    out.reply.insert(out.reply.end(), data.begin(), data.end());
    out.reply.push_back(sumOf(out.reply.data(), out.reply.size()));
    // Tells the caller where the SUM stands in the reply.
    out.sumIndex = out.reply.size() - 1;
    return out;
}

std::uint32_t BootProgram::dataAreaLast() const {
    // Makes 32 KiB on chips with the clock mode step and 8 KiB on the others, both ends included.
    return kDataAreaStart + (traits_.clockModeSteps ? 0x7FFF : 0x1FFF);
}

std::uint32_t BootProgram::userAreaFirst() const {
    return layout::kWindowStart;
}

// The user boot program keeps its own 16 KiB out of the user area.
std::uint32_t BootProgram::userAreaLast() const {
    return userBoot_ ? layout::kCrcEnd : layout::kWindowEnd;
}

bool BootProgram::reachable(std::uint32_t first, std::uint32_t last) const {
    // Both bounds are inclusive, and a block that lies only partly in the user area fails.
    return first >= userAreaFirst() && last <= userAreaLast();
}

// Goes before each erase or write. A change below the user boot area makes the firmware invalid
// until a whole programming session has ended; the revision counts changes in the user boot area
// too.
void BootProgram::touched(std::uint32_t first) {
    if (first < layout::kUserBootStart && state_.firmwareValid)
        state_.firmwareValid = false;
    ++state_.revision;
}

Outcome BootProgram::inquiry(std::uint8_t code) {
    std::vector<std::uint8_t> data;
    std::uint32_t dataAreaLast = this->dataAreaLast();
    const ClockLimits& clocks = traits_.clockModeSteps ? kRx63xClocks : kRx231Clocks;
    const Flash& flash = state_.flash;
    Outcome out;
    switch (code) {
        case SupportDeviceInquiry: {
            std::string name = traits_.productName;
            // The second byte is the length of what follows for this device, the four code bytes
            // and the name.
            data = {1, static_cast<std::uint8_t>(4 + name.size())};
            data.insert(data.end(), traits_.deviceCode, traits_.deviceCode + 4);
            data.insert(data.end(), name.begin(), name.end());
            return sized(0x30, data);
        }
        case ClockModeInquiry:
            return sized(0x31, {0x00});
        case RatioInquiry:
            // Two lists of four ratios, each led by its length. newBitRate accepts the same
            // ratios, first for the system clock, then for the peripheral clock.
            data = {2, 4};
            data.insert(data.end(), std::begin(kRatios), std::end(kRatios));
            data.push_back(4);
            data.insert(data.end(), std::begin(kRatios), std::end(kRatios));
            return sized(0x32, data);
        case FrequencyInquiry:
            data = {2};
            for (unsigned value :
                 {clocks.systemMin, clocks.systemMax, clocks.peripheralMin, clocks.peripheralMax}) {
                putBe16(data, value);
            }
            return sized(0x33, data);
        case UserBootAreaInquiry:
            data = {1};
            putBe32(data, layout::kUserBootStart);
            putBe32(data, layout::kWindowEnd);
            return sized(0x34, data);
        case UserAreaInquiry:
            data = {1};
            putBe32(data, userAreaFirst());
            putBe32(data, userAreaLast());
            return sized(0x35, data);
        case EraseBlockInquiry:
            return eraseBlockInquiry();
        case WriteSizeInquiry:
            // 0x0100 is 256, the data size of a Program256 frame.
            return sized(0x37, {0x01, 0x00});
        case DataAreaCheckInquiry:
            return sized(0x3A, {rx23x() ? kRx23xDataAreaAvailable : kRx63xDataAreaAvailable});
        case DataAreaInquiry:
            data = {1};
            putBe32(data, kDataAreaStart);
            putBe32(data, dataAreaLast);
            return sized(0x3B, data);
        case StatusInquiry:
            return sized(0x5F, {status_, lastError_});
        case UserBootAreaSum:
            putBe32(data, flash.sum(layout::kUserBootStart, layout::kWindowEnd));
            lastError_ = NoError;
            out = sized(0x5A, data);
            break;
        case UserAreaSum:
            putBe32(data, flash.sum(userAreaFirst(), userAreaLast()));
            lastError_ = NoError;
            out = sized(0x5B, data);
            break;
        case DataAreaSum:
            // The data flash is not used by the firmware and stays erased.
            putBe32(data, (dataAreaLast - kDataAreaStart + 1) * 0xFFu);
            lastError_ = NoError;
            out = sized(0x71, data);
            break;
        case UserBootAreaBlankCheck:
            out = flash.isBlank(layout::kUserBootStart, layout::kWindowEnd) ? ack()
                                                                            : fail(code, NotErased);
            break;
        case UserAreaBlankCheck:
            out = flash.isBlank(userAreaFirst(), userAreaLast()) ? ack() : fail(code, NotErased);
            break;
        default:
            return fail(code, CommandError);
    }
    // Reached by the sums and blank checks, which scan an area and take time. The other inquiries
    // have returned above without any work time.
    out.workMicros = config_.timings.areaScan;
    return out;
}

// Both generations put a two-byte size before the block information. RX23x:
// one start address, block size and block count each for the user and the
// data area. RX63x: the block count, then every erase block with its first
// and last address.
Outcome BootProgram::eraseBlockInquiry() {
    std::vector<std::uint8_t> data;
    if (rx23x()) {
        // The reply has room for one block size, so the first block stands for the whole user
        // area.
        std::uint32_t blockSize = eraseBlocksOf(config_.cpu).front().size;
        data.push_back(kBlockInformationTag);
        putBe32(data, userAreaFirst());
        putBe32(data, blockSize);
        // Follows userAreaLast, so the user boot program reports fewer blocks than the
        // microcontroller's own boot program.
        putBe32(data, (userAreaLast() - userAreaFirst() + 1) / blockSize);
        putBe32(data, kDataAreaStart);
        putBe32(data, kDataBlockSize);
        putBe32(data, (dataAreaLast() - kDataAreaStart + 1) / kDataBlockSize);
    } else {
        const auto& blocks = eraseBlocksOf(config_.cpu);
        data.push_back(static_cast<std::uint8_t>(blocks.size()));
        // The order matters: BlockErase names a block by its index in this same table.
        for (const auto& block : blocks) {
            putBe32(data, block.start);
            putBe32(data, block.last());
        }
    }
    // sized cannot build this reply, as its size field has one byte: 32 blocks already take 1 + 32
    // * 8 = 257 bytes.
    Outcome out;
    out.reply = {0x36};
    putBe16(out.reply, static_cast<unsigned>(data.size()));
    out.reply.insert(out.reply.end(), data.begin(), data.end());
    out.reply.push_back(sumOf(out.reply.data(), out.reply.size()));
    out.sumIndex = out.reply.size() - 1;
    lastError_ = NoError;
    return out;
}

Outcome BootProgram::deviceSelect(const std::vector<std::uint8_t>& data) {
    // The length goes first, as the comparison below reads as many bytes of the device code as
    // data holds.
    if (data.size() != 4)
        return fail(DeviceSelect, DataLengthError);
    if (!std::equal(data.begin(), data.end(), traits_.deviceCode)) {
        return fail(DeviceSelect, DeviceCodeMismatch);
    }
    status_ = traits_.clockModeSteps ? WaitClockMode : WaitBitRate;
    return ack(traits_.deviceSelectAck);
}

Outcome BootProgram::clockModeSelect(const std::vector<std::uint8_t>& data) {
    if (data.size() != 1)
        return fail(ClockModeSelect, DataLengthError);
    // 0x00 is the one mode that the clock mode inquiry offers.
    if (data[0] != 0x00)
        return fail(ClockModeSelect, ClockModeMismatch);
    status_ = WaitBitRate;
    return ack();
}

Outcome BootProgram::newBitRate(const std::vector<std::uint8_t>& data) {
    if (data.size() != 7)
        return fail(NewBitRateSelect, DataLengthError);
    // The rate comes in units of 100 bit/s: 04 80 is 1152 and means 115200. Behind it stand the
    // input frequency in two bytes, the number of ratios, and the ratios of the system and the
    // peripheral clock.
    std::uint32_t rate = ((data[0] << 8) | data[1]) * 100u;
    if (rx23x()) {
        if (!bitRateReachable(kRx23xPeripheralClock, rate))
            return fail(NewBitRateSelect, BitRateNotSelectable);
    } else if (std::find(std::begin(kSpeeds), std::end(kSpeeds), rate) == std::end(kSpeeds)) {
        return fail(NewBitRateSelect, BitRateNotSelectable);
    }
    // The RX231 boot program runs on its internal oscillator and ignores the
    // clock fields; the RX63x ones check them against the crystal's limits.
    if (traits_.clockModeSteps) {
        const ClockLimits& clocks = kRx63xClocks;
        unsigned input = (data[2] << 8) | data[3];
        if (input < clocks.inputMin || input > clocks.inputMax) {
            return fail(NewBitRateSelect, InputFrequencyError);
        }
        auto validRatio = [](std::uint8_t r) {
            return std::find(std::begin(kRatios), std::end(kRatios), r) != std::end(kRatios);
        };
        if (data[4] != 2 || !validRatio(data[5]) || !validRatio(data[6])) {
            return fail(NewBitRateSelect, RatioError);
        }
        // An input of 1200 with ratios 8 and 4 gives 9600 and 4800, that is 96 and 48 MHz, both
        // within the limits. With 8 for the peripheral clock as well, 9600 would exceed its 5000
        // and be refused.
        unsigned system = input * data[5], peripheral = input * data[6];
        if (system < clocks.systemMin || system > clocks.systemMax ||
            peripheral < clocks.peripheralMin || peripheral > clocks.peripheralMax) {
            return fail(NewBitRateSelect, OperatingFrequencyError);
        }
        // A listed rate must also be reachable from this clock: 48 MHz and 115200 give a divider
        // of 13 and 115385 bit/s, well within the tolerance.
        if (!bitRateReachable(peripheral, rate)) {
            return fail(NewBitRateSelect, BitRateNotSelectable);
        }
    }
    Outcome out = ack();
    // The acknowledgement still goes out at the old speed. The next byte is then taken as the
    // confirmation, and status_ moves on only when matching has seen it.
    out.speedAfterReply = rate;
    phase_ = Phase::ConfirmBitRate;
    return out;
}

Outcome BootProgram::transition() {
    if (!config_.deviceIdCode().empty()) {
        // status_ stays WaitTransition, the state in which allowedNow accepts the ID code.
        idPending_ = true;
        return ack(kIdRequired);
    }
    // Without ID protection the microcontroller's boot program erases its
    // whole flash before it takes commands; the user boot program does not.
    if (!userBoot_)
        return eraseEverything(traits_.transitionNoId);
    status_ = WaitCommand;
    return ack(traits_.transitionNoId);
}

// The user area, the user boot area and the data area (which the model
// keeps blank) together: the whole window, lock bits included.
Outcome BootProgram::eraseEverything(std::uint8_t ackCode) {
    touched(layout::kWindowStart);
    state_.flash.erase(layout::kWindowStart, layout::kWindowEnd);
    state_.flash.setLocked(layout::kWindowStart, layout::kWindowEnd, false);
    // idCode overrides this after an erase caused by wrong codes, since the host has not proved
    // the code then.
    status_ = WaitCommand;
    Outcome out = ack(ackCode);
    out.workMicros =
        config_.timings.eraseBase + config_.timings.erasePerKiB * (layout::kWindowSize / 1024);
    out.work = DeviceWork::Erase;
    return out;
}

Outcome BootProgram::idCode(const std::vector<std::uint8_t>& data) {
    if (data.size() != 16)
        return fail(IdCodeCheck, DataLengthError);
    const std::string& expected = config_.deviceIdCode();
    if (std::string(data.begin(), data.end()) != expected) {
        // The third miss in a row erases the flash when the control code asks
        // for it; the program stays in the ID code state either way.
        ++idMisses_;
        // Four conditions together: not the user boot program, enough misses, a code configured,
        // and its first byte, the control code, asking for it. The empty check must come before
        // expected[0] is read.
        bool eraseNow = !userBoot_ && idMisses_ >= kMismatchesBeforeErase && !expected.empty() &&
                        static_cast<std::uint8_t>(expected[0]) == kEraseOnMismatchControl;
        if (eraseNow) {
            // Counting starts again, so another erase takes a full row of misses once more.
            idMisses_ = 0;
            Outcome out = eraseEverything(0);
            // eraseEverything leaves WaitCommand and an acknowledgement behind. The status is put
            // back so that the host still has to give the code, and only the work and its time go
            // into the error reply.
            status_ = WaitTransition;
            // Made after the erase, whose ack clears lastError_; the status inquiry then reports
            // the mismatch.
            Outcome miss = fail(IdCodeCheck, IdCodeMismatch);
            miss.workMicros = out.workMicros;
            miss.work = out.work;
            return miss;
        }
        return fail(IdCodeCheck, IdCodeMismatch);
    }
    // Of the host's commands only a right code ends the row of misses short of an erase; a
    // repeated transition does not reset the count.
    idMisses_ = 0;
    idPending_ = false;
    status_ = WaitCommand;
    return ack(traits_.idCheckAck);
}

Outcome BootProgram::areaSelect(std::uint8_t code) {
    if (code == UserBootAreaSelect) {
        // The user boot program does not overwrite itself.
        if (userBoot_)
            return fail(code, SelectionError);
        programFirst_ = layout::kUserBootStart;
        programLast_ = layout::kWindowEnd;
    } else {
        // These bounds hold for the whole session: program checks each address against them, and
        // the end marker tells from programFirst_ whether the firmware area was the target.
        programFirst_ = userAreaFirst();
        programLast_ = userAreaLast();
    }
    // A failure in an earlier session must not count against this one.
    programFailed_ = false;
    status_ = WaitProgramData;
    return ack();
}

Outcome BootProgram::program(const Request& request) {
    const auto& bytes = request.bytes;
    std::uint32_t address = be32(&bytes[1]);
    if (address == kEndMarker) {
        status_ = WaitCommand;
        // A firmware counts as complete only when its whole session went through.
        if (!programFailed_ && programFirst_ < layout::kUserBootStart) {
            state_.firmwareValid = true;
            ++state_.revision;
        }
        return ack();
    }
    std::uint32_t last = address + 255;
    Outcome out;
    // The address must start a 256-byte unit that lies wholly in the selected area: 0xFFF80100
    // covers the bytes up to 0xFFF801FF.
    if (address % 256 != 0 || address < programFirst_ || last > programLast_ || last < address) {
        out = fail(Program256, AddressError);
    } else if (lockProtection_ && state_.flash.locked(address, last)) {
        out = fail(Program256, ProgrammingError);
    } else if (!state_.flash.isBlank(address, last)) {
        // RX23x lists only the program error for data that cannot be programmed.
        out = fail(Program256, rx23x() ? ProgrammingError : NotErased);
    } else {
        // Makes the firmware invalid before the first byte is written. The end marker confirms it
        // again, so a session cut off halfway leaves it invalid.
        touched(address);
        // The data starts at index 5, behind the code and the four address bytes.
        state_.flash.program(address, &bytes[5], 256);
        out = ack();
        out.workMicros = config_.timings.program256;
        out.work = DeviceWork::Program;
        return out;
    }
    // Reached by the three error branches alone, as a successful write has returned. The end
    // marker then still closes the session but does not confirm the firmware.
    programFailed_ = true;
    return out;
}

Outcome BootProgram::eraseBlock(std::uint8_t code, const std::vector<std::uint8_t>& data) {
    std::optional<EraseBlock> block;
    if (code == BlockErase) {
        if (data.size() != 1)
            return fail(code, DataLengthError);
        // 0xFF ends the erase session and so cannot serve as a block number.
        if (data[0] == 0xFF) {
            status_ = WaitCommand;
            return ack();
        }
        const auto& blocks = eraseBlocksOf(config_.cpu);
        if (data[0] >= blocks.size())
            return fail(code, BlockNumberError);
        block = blocks[data[0]];
        // Keeps the user boot program from erasing the blocks it lives in.
        if (!reachable(block->start, block->last()))
            return fail(code, BlockNumberError);
    } else {
        if (data.size() != 4)
            return fail(code, DataLengthError);
        std::uint32_t address = be32(data.data());
        if (address == kEndMarker) {
            status_ = WaitCommand;
            return ack();
        }
        block = eraseBlockAt(config_.cpu, address);
        // The address must be the block's first one; an address further inside the block is
        // refused.
        if (!block || block->start != address || !reachable(block->start, block->last())) {
            return fail(code, rx23x() ? BlockNumberError : AddressError);
        }
    }
    if (lockProtection_ && state_.flash.locked(block->start, block->last())) {
        return fail(code, EraseError);
    }
    // The whole block goes, its lock bits included, so it can be programmed again even with
    // protection on.
    touched(block->start);
    state_.flash.erase(block->start, block->last());
    state_.flash.setLocked(block->start, block->last(), false);
    Outcome out = ack();
    // A block of 32 KiB takes the base time plus 32 times the time per KiB.
    out.workMicros = config_.timings.eraseBase + config_.timings.erasePerKiB * (block->size / 1024);
    out.work = DeviceWork::Erase;
    return out;
}

Outcome BootProgram::memoryRead(std::uint8_t code, const std::vector<std::uint8_t>& data) {
    // One area byte, then four bytes each for the address and the length.
    if (data.size() != 9)
        return fail(code, DataLengthError);
    std::uint32_t first = 0, last = 0;
    if (data[0] == 0x01) {
        first = userAreaFirst();
        last = userAreaLast();
    } else if (data[0] == 0x00) {
        first = layout::kUserBootStart;
        last = layout::kWindowEnd;
    } else {
        return fail(code, AddressError);
    }
    std::uint32_t address = be32(&data[1]), length = be32(&data[5]);
    if (address < first || address > last)
        return fail(code, AddressError);
    // Compared as differences, since address + length could wrap: 256 bytes from 0xFFFFFF00 in an
    // area up to 0xFFFFFFFF pass as 255 against 255, while the sum would be 0. A length of 0 is
    // caught first, as length - 1 would wrap.
    if (length == 0 || length - 1 > last - address)
        return fail(code, DataLengthError);
    Outcome out;
    // The reply starts with MemoryRead for both read commands and has a four-byte length, so sized
    // does not fit.
    out.reply = {MemoryRead};
    putBe32(out.reply, length);
    const auto& flash = state_.flash.bytes();
    // The flash bytes start at kWindowStart, so the address becomes an offset into them.
    auto from = flash.begin() + (address - layout::kWindowStart);
    out.reply.insert(out.reply.end(), from, from + length);
    out.reply.push_back(sumOf(out.reply.data(), out.reply.size()));
    out.sumIndex = out.reply.size() - 1;
    lastError_ = NoError;
    return out;
}

Outcome BootProgram::lockBit(std::uint8_t code, const std::vector<std::uint8_t>& data) {
    if (data.size() != 4)
        return fail(code, DataLengthError);
    if (data[0] != 0x01)
        return fail(code, AddressError);
    // Built as in keyOf, with the area byte replaced by FF. Any address within a block will do, as
    // its lock covers the whole block.
    std::uint32_t address = 0xFF000000u | (data[1] << 16) | (data[2] << 8) | data[3];
    auto block = eraseBlockAt(config_.cpu, address);
    if (!block)
        return fail(code, AddressError);
    if (code == ReadLockBitStatus) {
        bool locked = state_.flash.locked(block->start, block->last());
        // The reply byte is the state itself: 0x00 for locked, kUnlocked otherwise.
        return ack(locked ? 0x00 : kUnlocked);
    }
    // Takes effect whether or not protection is on. No command clears a lock bit by itself;
    // erasing the block does.
    state_.flash.setLocked(block->start, block->last(), true);
    // Counted without touched, because the contents stay as they are and the firmware remains
    // valid.
    ++state_.revision;
    Outcome out = ack();
    out.workMicros = config_.timings.program256;
    return out;
}

Outcome BootProgram::crc(bool wrong) {
    // Ends at kCrcEnd, where the user area of the user boot program ends too, so its own 16 KiB do
    // not count.
    std::uint16_t value = state_.flash.crc(layout::kWindowStart, layout::kCrcEnd);
    // XOR with a mask other than 0 changes the value whatever it was, so the result is sure to be
    // wrong.
    if (wrong)
        value ^= 0x5A5A;
    Outcome out;
    // High byte first, with neither a size byte nor a SUM, so sumIndex is not set.
    out.reply = {UserBootCrc, static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value)};
    out.workMicros = config_.timings.crc;
    return out;
}

}  // namespace nv7sim
