/*
 * Turns timed host bytes into device replies on a clock that the caller supplies. Bytes written by
 * the host wait in an input queue until their arrival time; each then passes the speed check, an
 * optional interface board and the running engine, which hands back a request once a frame is
 * complete. The request runs through fault injection and execution, and its outcome becomes timed
 * bytes in an output queue, followed by any speed change or restart. Reads and writes first
 * advance the input queue to the given time, so times passed in should not go backwards. Flash,
 * EEPROM and saved settings live in one persistent state that outlasts engine restarts.
 */
#include "sim/model/DeviceModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/model/BootProgram.h"
#include "sim/model/Firmware.h"
#include "sim/model/InterfaceBoard.h"

namespace nv7sim {

namespace {

constexpr std::uint32_t kBootNominalSpeed = 19200;
// Speeds a boot program can lock on to while it is still matching the host's bit rate; a host byte
// at another speed is dropped unless the link already runs at it.
constexpr std::uint32_t kSupportedSpeeds[] = {9600, 19200, 38400, 57600, 115200};
constexpr char kStateMagic[] = "NV7SIM-STATE 1\n";

// What a fresh device carries: a firmware whose version sits at its fixed
// place, and the user boot program at the top with the reset vector into it.
std::vector<std::uint8_t> defaultFlash() {
    // Starts as erased flash, all 0xFF, so whatever is not written below reads as blank.
    std::vector<std::uint8_t> bytes(layout::kWindowSize, 0xFF);
    auto put = [&](std::uint32_t address, const char* text) {
        std::memcpy(&bytes[address - layout::kWindowStart], text, std::strlen(text));
    };
    put(layout::kWindowStart, "NV7 K505 firmware (simulated)");
    put(layout::kRomVersionAddress, "K505V1.00");
    put(layout::kUserBootStart, "NV7 K505 user boot program (simulated)");
    // Little-endian 0xFFFFC000, 16 KiB below the top of the address space, stored in the window's
    // last four bytes.
    const std::uint8_t resetVector[] = {0x00, 0xC0, 0xFF, 0xFF};
    std::memcpy(&bytes[layout::kWindowSize - 4], resetVector, 4);
    return bytes;
}

// Low byte first: 0x00040000 goes out as 00 00 04 00. takeSection reads lengths in the same order.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads a length-prefixed section; false when the bytes run out.
bool takeSection(const std::vector<std::uint8_t>& in, std::size_t& at,
                 std::vector<std::uint8_t>& section) {
    // The subtraction is unsigned, so at must not lie beyond the end of the input. loadState
    // ensures this by checking the magic first, and each successful call keeps it true.
    if (in.size() - at < 4)
        return false;
    // The top byte is widened before its shift, because moving a set bit 7 into bit 31 of a signed
    // int would not give a plain positive value.
    std::uint32_t length =
        in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (std::uint32_t{in[at + 3]} << 24);
    at += 4;
    // Comparing with the bytes left, rather than adding the length to at, keeps a huge length from
    // wrapping round and passing the test. A failure here leaves at past the length field, so the
    // caller has to give up the load.
    if (in.size() - at < length)
        return false;
    section.assign(in.begin() + static_cast<std::ptrdiff_t>(at),
                   in.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    return true;
}

void putSection(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& section) {
    putU32(out, static_cast<std::uint32_t>(section.size()));
    out.insert(out.end(), section.begin(), section.end());
}

}  // namespace

DeviceModel::DeviceModel(DeviceConfig config)
    : config_(std::move(config)), faults_(config_.faults) {
    // Flash and saved options must be in place before start, which takes the firmware's link speed
    // from the saved option byte.
    state_.flash.load(defaultFlash());
    state_.saved.option = static_cast<std::uint8_t>(0x08 | speedBitsOf(config_.rwSpeed));
    if (config_.interfaceBoard)
        board_ = std::make_unique<InterfaceBoard>(config_);
    start(powerOnMode());
}

// Defined here because the header only forward-declares the engine and board classes, and
// unique_ptr needs the complete types to delete them.
DeviceModel::~DeviceModel() = default;

Mode DeviceModel::powerOnMode() const {
    return config_.userBootAtPowerOn ? Mode::UserBootProgram : Mode::Firmware;
}

// Replaces the running engine and sets the link speed that goes with it. Queued bytes, deaf times
// and the interface board are left alone, so callers set those themselves. The mode that results
// can differ from the one asked for.
void DeviceModel::start(Mode mode) {
    // The reset vector leads to the user boot program; it starts the firmware
    // only when a programming has completed. The boot-mode pin overrides both.
    if (config_.bootModePin) {
        mode = Mode::BootProgram;
    } else if (mode == Mode::Firmware && !state_.firmwareValid) {
        mode = Mode::UserBootProgram;
    }
    mode_ = mode;
    // Both engines go before one is created, so exactly one exists afterwards. engine() depends on
    // that when it dereferences boot_ without a test.
    firmware_.reset();
    boot_.reset();
    if (mode == Mode::Firmware) {
        firmware_ = std::make_unique<Firmware>(config_, state_);
        // The firmware comes up at the speed stored in its option byte, which may not be the
        // configured rwSpeed once a saved state has been loaded.
        linkSpeed_ = speedOfBits(state_.saved.option);
    } else {
        boot_ = std::make_unique<BootProgram>(config_, mode == Mode::UserBootProgram, state_);
        linkSpeed_ = kBootNominalSpeed;
    }
}

Engine& DeviceModel::engine() {
    if (firmware_)
        return *firmware_;
    return *boot_;
}

bool DeviceModel::matchesAnySpeed() const {
    return boot_ && boot_->matchesAnySpeed();
}

// Integer division rounds down: at 19200 bit/s a byte takes 520 microseconds, at 115200 it takes
// 86.
std::uint64_t DeviceModel::byteMicros() const {
    return config_.wireTiming ? 10'000'000u / linkSpeed_ : 0;
}

void DeviceModel::hostWrite(const std::uint8_t* data, std::size_t count, std::uint32_t hostBaud,
                            std::uint64_t nowMs) {
    hostWriteMicros(data, count, hostBaud, nowMs * 1000);
}

// Queues each byte with the moment its last bit arrives. Three bytes written at time 0 at 19200
// bit/s arrive at 520, 1040 and 1560.
void DeviceModel::hostWriteMicros(const std::uint8_t* data, std::size_t count,
                                  std::uint32_t hostBaud, std::uint64_t now) {
    advance(now);
    // Tested after advance, since a byte that was already due may have triggered a line drop. The
    // zero test also protects the division below.
    if (dropped_ || hostBaud == 0)
        return;
    std::uint64_t step = config_.wireTiming ? 10'000'000u / hostBaud : 0;
    // A write made while earlier bytes are still on the wire queues behind them. This keeps
    // arrival times in order, and advance relies on that by looking at the front only.
    std::uint64_t at = std::max(now, inputFreeMicros_);
    for (std::size_t i = 0; i < count; ++i) {
        at += step;
        input_.push_back({at, data[i], hostBaud});
    }
    inputFreeMicros_ = at;
    // With wire timing off the new bytes are due at once, so they are processed before returning.
    advance(now);
}

std::vector<std::uint8_t> DeviceModel::hostRead(std::uint32_t hostBaud, std::uint64_t nowMs) {
    std::vector<std::uint8_t> bytes;
    for (const ArrivedByte& b : hostReadTimed(hostBaud, nowMs))
        bytes.push_back(b.byte);
    return bytes;
}

std::vector<ArrivedByte> DeviceModel::hostReadTimed(std::uint32_t hostBaud, std::uint64_t nowMs) {
    return hostReadTimedMicros(hostBaud, nowMs * 1000);
}

// Advancing first lets host bytes that are due produce their replies before the output queue is
// drained. Bytes sent at a speed other than hostBaud are removed and counted as lost, so a later
// read at the right speed does not bring them back.
std::vector<ArrivedByte> DeviceModel::hostReadTimedMicros(std::uint32_t hostBaud,
                                                          std::uint64_t now) {
    advance(now);
    std::vector<ArrivedByte> bytes;
    std::size_t lost = 0;
    while (!output_.empty() && output_.front().atMicros <= now) {
        if (output_.front().baud == hostBaud) {
            bytes.push_back({output_.front().atMicros, output_.front().byte});
        } else {
            ++lost;
        }
        output_.pop_front();
    }
    if (lost) {
        note(now, std::to_string(lost) + " byte(s) lost: the host listens at " +
                      std::to_string(hostBaud) + " bit/s");
    }
    return bytes;
}

std::optional<std::uint64_t> DeviceModel::nextOutputTime() const {
    const std::optional<std::uint64_t> next = nextOutputMicros();
    if (!next)
        return std::nullopt;
    // Rounds up, because a read at the rounded-down time would come too early: a byte due at 1001
    // microseconds is not there at 1 ms, but is at 2 ms.
    return (*next + 999) / 1000;
}

// A pending host byte counts as an event too, since its arrival may complete a request and queue a
// reply. Both queues are in time order, so comparing the fronts is enough.
std::optional<std::uint64_t> DeviceModel::nextOutputMicros() const {
    std::optional<std::uint64_t> next;
    if (!output_.empty())
        next = output_.front().atMicros;
    if (!input_.empty() && (!next || input_.front().atMicros < *next)) {
        next = input_.front().atMicros;
    }
    return next;
}

void DeviceModel::powerCycle(std::uint64_t nowMs) {
    std::uint64_t now = nowMs * 1000;
    // Host bytes that arrived before the power went still take effect; whatever is left in the
    // queues after that is discarded.
    advance(now);
    input_.clear();
    output_.clear();
    inputFreeMicros_ = outputFreeMicros_ = now;
    note(now, "power cycle");
    if (board_)
        board_ = std::make_unique<InterfaceBoard>(config_);
    start(powerOnMode());
    // Set last and for both receivers, so host bytes arriving during the restart time are ignored
    // whether or not a board is fitted. A dropped line stays dropped.
    deafUntilMicros_ = boardDeafUntilMicros_ = now + config_.timings.restart;
}

void DeviceModel::advance(std::uint64_t nowMicros) {
    while (!dropped_ && !input_.empty() && input_.front().atMicros <= nowMicros) {
        // Copied and popped before it is handled, because a line-drop fault clears input_ while
        // receive is still running.
        TimedByte b = input_.front();
        input_.pop_front();
        receive(b);
    }
}

void DeviceModel::receive(const TimedByte& b) {
    bool speedOk =
        b.baud == linkSpeed_ ||
        (matchesAnySpeed() && std::find(std::begin(kSupportedSpeeds), std::end(kSupportedSpeeds),
                                        b.baud) != std::end(kSupportedSpeeds));
    // Each ignored byte extends the quiet period, so a burst gives one trace line. With the
    // default gap, bytes lost at 1000 and 1520 are noted once, and the next note needs a loss
    // after 101520.
    if (!speedOk) {
        // A UART at another speed sees framing errors, not bytes.
        if (b.atMicros > lostUntilMicros_) {
            note(b.atMicros, "host bytes at " + std::to_string(b.baud) +
                                 " bit/s ignored: link at " + std::to_string(linkSpeed_));
        }
        lostUntilMicros_ = b.atMicros + config_.timings.frameGap;
        return;
    }
    if (!board_) {
        deliver(b.byte, b.atMicros, b.baud);
        return;
    }
    if (b.atMicros < boardDeafUntilMicros_)
        return;
    // The engine's idle state is sampled before the board sees the byte, so bytes forwarded below
    // cannot influence the board's decision.
    bool idle = engine().idle();
    auto taken = board_->take(b.byte, b.atMicros, idle);
    for (std::uint8_t byte : taken.forward)
        deliver(byte, b.atMicros, b.baud);
    if (taken.request)
        handle(*taken.request, b.atMicros, true);
}

void DeviceModel::deliver(std::uint8_t byte, std::uint64_t atMicros, std::uint32_t baud) {
    // Checked for every byte, as one of several bytes forwarded by the board may itself have
    // dropped the line or started a restart.
    if (dropped_ || atMicros < deafUntilMicros_)
        return;
    if (baud != linkSpeed_) {
        // Bit-rate matching: the boot program measures the host's 0x00 bytes.
        if (!matchesAnySpeed() || byte != 0x00)
            return;
        // The link takes on the host's speed and the same 0x00 still goes to the engine. Bytes
        // with other values at an unmatched speed have been dropped above.
        linkSpeed_ = baud;
    }
    auto request = engine().take(byte, atMicros);
    if (request)
        handle(*request, atMicros, false);
}

// Carries one complete request through trace, fault check, execution, accounting and reply. The
// fault check runs once per request, for the board's requests as well as the engine's.
void DeviceModel::handle(Request& request, std::uint64_t atMicros, bool forBoard) {
    traceBytes(atMicros, "H>D", request.bytes, request.secret);
    std::optional<FaultSpec> fault = faults_.check(request.key);
    if (fault)
        note(atMicros, "fault " + describeFault(*fault));
    // Line drop and no-answer return before execution, so the request changes nothing in the
    // device. With an error fault, errorResponse takes the place of execute.
    if (fault && fault->kind == FaultKind::LineDrop) {
        dropped_ = true;
        input_.clear();
        output_.clear();
        return;
    }
    if (fault && fault->kind == FaultKind::NoAnswer)
        return;
    Outcome out;
    std::uint64_t latency;
    if (forBoard) {
        latency = config_.timings.interfaceBoardReply;
        out = fault && fault->kind == FaultKind::Error
                  ? board_->errorResponse(request, fault->errorCode)
                  : board_->execute(request);
    } else {
        // Picked before execution, from the engine that received the request; a restart it asks
        // for happens later, in schedule.
        latency = firmware_ ? config_.timings.firmwareReply : config_.timings.bootReply;
        out = fault && fault->kind == FaultKind::Error
                  ? engine().errorResponse(request, fault->errorCode)
                  : engine().execute(request, fault);
    }
    if (fault && fault->kind == FaultKind::BadSum && out.sumIndex) {
        // Adding one always gives a wrong sum, also at the top of the range, where 0xFF wraps to
        // 0x00.
        out.reply[*out.sumIndex] = static_cast<std::uint8_t>(out.reply[*out.sumIndex] + 1);
    }
    if (fault && fault->kind == FaultKind::CutShort) {
        // A 10-byte reply with cutBytes 3 keeps 7 bytes. A cut as long as the reply or longer
        // leaves nothing to send, yet a speed change or restart in the outcome still happens.
        const std::size_t keep =
            out.reply.size() > fault->cutBytes ? out.reply.size() - fault->cutBytes : 0;
        out.reply.resize(keep);
    }
    // Must come before schedule, which moves outputFreeMicros_ past this reply and would make the
    // waiting time look hidden.
    account(out, atMicros, latency + out.workMicros);
    schedule(out, atMicros + latency + out.workMicros);
}

// Splits the visible wait between the work's own kind and other time. For a request at 0 with 1000
// latency and 2000 work, while an earlier reply holds the line until 1500, the visible wait is
// 1500 and all of it counts as work.
void DeviceModel::account(const Outcome& out, std::uint64_t requestMicros,
                          std::uint64_t busyMicros) {
    if (out.reply.empty())
        return;
    // Busy time while an earlier reply still goes out costs the host nothing
    // beyond that reply's wire time; it is the latency at the start that hides.
    const std::uint64_t from = std::max(requestMicros, outputFreeMicros_);
    const std::uint64_t end = requestMicros + busyMicros;
    if (end <= from)
        return;
    const std::uint64_t visible = end - from;
    const std::uint64_t work = std::min(visible, out.workMicros);
    switch (out.work) {
        case DeviceWork::Erase:
            deviceTime_.eraseMicros += work;
            break;
        case DeviceWork::Program:
            deviceTime_.programMicros += work;
            break;
        case DeviceWork::Other:
            deviceTime_.otherMicros += work;
            break;
    }
    deviceTime_.otherMicros += visible - work;
}

void DeviceModel::schedule(Outcome& out, std::uint64_t readyMicros) {
    // Replies never overlap: one that is ready early waits for the previous one to leave the line.
    std::uint64_t at = std::max(readyMicros, outputFreeMicros_);
    std::uint64_t step = byteMicros();
    if (!out.reply.empty()) {
        traceBytes(at, "D>H", out.reply, {});
        for (std::uint8_t byte : out.reply) {
            at += step;
            // Each byte keeps the speed it was sent at, so the speed change below does not affect
            // a reply already queued.
            output_.push_back({at, byte, linkSpeed_});
        }
        outputFreeMicros_ = at;
    }
    if (out.speedAfterReply)
        linkSpeed_ = *out.speedAfterReply;
    if (out.restartBoard) {
        boardDeafUntilMicros_ = at + config_.timings.interfaceBoardRestart;
        note(at, "interface board restarts");
    }
    if (out.restartAfterReply) {
        Mode target = *out.restartAfterReply;
        bool jump = target == Mode::UserBootProgram;
        // Runs after the speed change because start sets the link speed for the new mode. The
        // engine is swapped at once, and the deaf time makes the host see the restart as following
        // the reply.
        start(target);
        // The delay follows the requested target, while the note names the mode really entered.
        // The two differ when the boot-mode pin is set or the firmware is not valid.
        deafUntilMicros_ = at + (jump ? config_.timings.enterUserBoot : config_.timings.restart);
        note(at, std::string("restart into the ") + modeName(mode_) + " at " +
                     std::to_string(linkSpeed_) + " bit/s");
    }
}

void DeviceModel::note(std::uint64_t atMicros, const std::string& text) {
    if (!trace_)
        return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%llu.%03llu",
                  static_cast<unsigned long long>(atMicros / 1000),
                  static_cast<unsigned long long>(atMicros % 1000));
    trace_(std::string(stamp) + " -- " + text);
}

void DeviceModel::traceBytes(std::uint64_t atMicros, const char* direction,
                             const std::vector<std::uint8_t>& bytes,
                             const std::vector<bool>& secret) {
    if (!trace_)
        return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%llu.%03llu ",
                  static_cast<unsigned long long>(atMicros / 1000),
                  static_cast<unsigned long long>(atMicros % 1000));
    std::string line = std::string(stamp) + direction;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        // The secret list may be shorter than the frame; bytes beyond its end are shown in hex.
        // Replies pass an empty list.
        line += i < secret.size() && secret[i] ? " **" : hex;
    }
    trace_(line);
}

const std::vector<std::uint8_t>& DeviceModel::flash() const {
    return state_.flash.bytes();
}

std::uint8_t DeviceModel::flashAt(std::uint32_t address) const {
    return state_.flash.at(address);
}

std::string DeviceModel::romVersion() const {
    std::string version;
    for (std::uint32_t i = 0; i < layout::kRomVersionLength; ++i) {
        version += static_cast<char>(state_.flash.at(layout::kRomVersionAddress + i));
    }
    return version;
}

std::vector<std::uint8_t> DeviceModel::eepromWords(unsigned block, unsigned word,
                                                   unsigned count) const {
    std::vector<std::uint8_t> bytes;
    // A read that fails part way can leave the first words in the buffer, so it is emptied; an
    // empty result then means an invalid range.
    if (!state_.eeprom.read(block, word, count, bytes))
        bytes.clear();
    return bytes;
}

std::optional<OperationValues> DeviceModel::currentOperationValues() const {
    if (!firmware_)
        return std::nullopt;
    return firmware_->current();
}

bool DeviceModel::transmitterOn() const {
    return firmware_ && firmware_->transmitterOn();
}

std::optional<std::uint8_t> DeviceModel::bootStatus() const {
    if (!boot_)
        return std::nullopt;
    return boot_->status();
}

// Asks about a range of one address, with the same address as start and end.
bool DeviceModel::flashLocked(std::uint32_t address) const {
    return state_.flash.locked(address, address);
}

std::vector<std::uint8_t> DeviceModel::interfaceBoardParameter(std::uint8_t number) const {
    if (!board_)
        return {};
    return board_->parameter(number);
}

void DeviceModel::loadFlash(const std::vector<std::uint8_t>& content) {
    state_.flash.load(content);
    ++state_.revision;
}

// Writes the magic text without its terminating zero, then four length-prefixed sections.
// loadState reads them in this order, so the two must change together.
std::vector<std::uint8_t> DeviceModel::saveState() const {
    std::vector<std::uint8_t> out(kStateMagic, kStateMagic + sizeof kStateMagic - 1);
    putSection(out, state_.flash.bytes());
    putSection(out, state_.flash.lockBits());
    putSection(out, state_.eeprom.save());
    const OperationValues& saved = state_.saved;
    // Six bytes, with the 16-bit word high byte first: 0x1234 is stored as 12 34.
    putSection(out,
               {saved.mode, saved.second, saved.option, static_cast<std::uint8_t>(saved.word >> 8),
                static_cast<std::uint8_t>(saved.word),
                static_cast<std::uint8_t>(state_.firmwareValid ? 1 : 0)});
    return out;
}

// Checks everything before touching state_, so a refused file leaves the device as it was. The
// problem pointer may be null.
bool DeviceModel::loadState(const std::vector<std::uint8_t>& bytes, std::string* problem) {
    auto fail = [&](const char* why) {
        if (problem)
            *problem = why;
        return false;
    };
    std::size_t magic = sizeof kStateMagic - 1;
    if (bytes.size() < magic || std::memcmp(bytes.data(), kStateMagic, magic) != 0) {
        return fail("not a state file of this simulator");
    }
    std::size_t at = magic;
    std::vector<std::uint8_t> flash, locks, eeprom, values;
    if (!takeSection(bytes, at, flash) || !takeSection(bytes, at, locks) ||
        !takeSection(bytes, at, eeprom) || !takeSection(bytes, at, values)) {
        return fail("state file is truncated");
    }
    if (flash.size() != layout::kWindowSize || locks.size() != state_.flash.lockBits().size() ||
        values.size() != 6) {
        return fail("state file has sections of the wrong size");
    }
    // Loaded into a spare object first, so an EEPROM section of the wrong size cannot disturb the
    // current contents.
    Eeprom loaded;
    if (!loaded.load(eeprom))
        return fail("state file has an EEPROM of the wrong size");
    state_.flash.load(flash);
    state_.flash.loadLockBits(locks);
    state_.eeprom = loaded;
    state_.saved = {values[0], values[1], values[2],
                    static_cast<std::uint16_t>((values[3] << 8) | values[4])};
    state_.firmwareValid = values[5] != 0;
    ++state_.revision;
    // The engine is rebuilt last, so that it starts from the loaded option byte and firmware-valid
    // flag.
    start(powerOnMode());
    return true;
}

}  // namespace nv7sim
