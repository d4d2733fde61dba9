/*
 * Plays the device side of a fuzz run on a simulated clock. FuzzedController opens a controller on
 * a DeviceBytesPort that is both its serial port and its message pump. The controller's first
 * write starts the delivery schedule; pumping then moves due bytes into arrived_ and notifies, and
 * read drains them. Time advances here only in waitForMessages, so pauses cost no real time.
 */
#include "FuzzSupport.h"

#include <QChar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace nv7fuzz {

void invariantBroken(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "\n==== invariant broken: %s\n==== at %s:%d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

// 0x35 gives 5-byte chunks 12 ms apart; the longest gap is 60 ms. With a zero low nibble the gap
// has no effect.
DeliveryShape DeliveryShape::fromByte(std::uint8_t byte) {
    DeliveryShape shape;
    shape.chunkBytes = byte & 0x0F;
    shape.gapMs = static_cast<std::uint32_t>(byte >> 4) * 4;
    return shape;
}

std::int64_t DeviceBytesPort::write(const std::uint8_t* data, std::size_t count) {
    // Later writes leave the schedule alone, so a retry does not restart the bytes.
    if (!firstWrite_)
        firstWrite_ = clock_.now();
    ++writes_;
    lastWrite_.assign(data, data + count);
    return static_cast<std::int64_t>(count);
}

std::size_t DeviceBytesPort::read(std::uint8_t* data, std::size_t count) {
    // readFrom_ never passes the end of arrived_, so the subtraction cannot wrap; with nothing
    // unread, n is 0.
    const std::size_t n = std::min(count, arrived_.size() - readFrom_);
    std::copy_n(arrived_.begin() + static_cast<std::ptrdiff_t>(readFrom_), n, data);
    readFrom_ += n;
    if (readFrom_ == arrived_.size()) {
        arrived_.clear();
        readFrom_ = 0;
    }
    return n;
}

std::uint64_t DeviceBytesPort::arrivalAfterWriteMs(std::size_t index) const {
    if (shape_.whole())
        return kFirstChunkDelayMs;
    // With 4-byte chunks and an 8 ms gap, byte 9 is in chunk 2 and comes at 5 + 2 * 8 = 21 ms.
    return kFirstChunkDelayMs + (index / shape_.chunkBytes) * std::uint64_t{shape_.gapMs};
}

std::optional<std::uint64_t> DeviceBytesPort::nextDueMs() const {
    if (!firstWrite_ || handedIn_ >= bytes_.size())
        return std::nullopt;
    return *firstWrite_ + arrivalAfterWriteMs(handedIn_);
}

void DeviceBytesPort::processMessages() {
    if (!open_ || !firstWrite_)
        return;
    const std::size_t before = handedIn_;
    while (handedIn_ < bytes_.size() &&
           *firstWrite_ + arrivalAfterWriteMs(handedIn_) <= clock_.now()) {
        arrived_.push_back(bytes_[handedIn_]);
        ++handedIn_;
    }
    if (handedIn_ > before)
        notifyBytesReceived(arrived_.size() - readFrom_);
}

// The shipped pump's pause on the simulated clock: up to ms, over at the
// moment bytes are handed in.
void DeviceBytesPort::waitForMessages(std::uint32_t ms) {
    processMessages();
    const std::uint64_t end = clock_.now() + ms;
    while (!woken_ && clock_.now() < end) {
        const std::optional<std::uint64_t> next = open_ ? nextDueMs() : std::nullopt;
        // At least 1 ms ahead, so the loop must progress; with nothing due or the port closed, it
        // jumps straight to end.
        const std::uint64_t step = next ? std::max(*next, clock_.now() + 1) : end;
        clock_.advance(std::min(step, end) - clock_.now());
        processMessages();
    }
    // Uses up the wake; one set before the call ends the pause with no time passed.
    woken_ = false;
}

nv7::AccessSettings demoAccessSettings() {
    return nv7::parseAccessSettings(
        "[access]\nProgramModeCode=NV7PROG01\nIdCode1=NV7-ID-CODE-0001\nIdCode2=NV7-ID-CODE-0002\n",
        QStringLiteral("demo"));
}

FuzzedController::FuzzedController(Bytes bytes, DeliveryShape shape, std::int32_t cpuType) {
    auto device = std::make_unique<DeviceBytesPort>(clock, std::move(bytes), shape);
    // Taken before the move below, which empties device.
    port = device.get();
    nv7::LinkServices services;
    services.port = std::move(device);
    services.pump = port;
    services.accessSettings = demoAccessSettings;
    nv7::TFlashWrConfig settings;
    settings.fCPUType = cpuType;
    cont = std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, settings, std::move(services));
    cont->fDispDebugInfo = true;  // every line is built, as with the debug display on
    FUZZ_CHECK(cont->OpenPort(1));
}

FuzzedController::~FuzzedController() {
    cont.reset();
}

std::uint64_t FuzzedController::elapsedSinceWriteMs() const {
    const std::optional<std::uint64_t> start = port->firstWriteMs();
    return start ? clock.now() - *start : 0;
}

bool isPrintableAscii(const QString& text) {
    // Empty text passes; tabs and line breaks do not.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

}  // namespace nv7fuzz
