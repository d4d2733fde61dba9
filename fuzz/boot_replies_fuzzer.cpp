// The boot-mode reply readers, fed whatever a device might send.
//
// Input: byte 0 picks the command, byte 1 how the bytes arrive (see
// DeliveryShape), the rest is what the device sends after the command went
// out. The controller runs on a simulated clock, so its waits cost nothing.
//
// Checked beyond "no crash": every command ends within its time bound; an
// accepted reply is the device's bytes, whole, with the awaited code and a
// right SUM; a right reply that came in time is accepted; no buffer is
// written past (the caller's buffer of a sized reply is exactly as large as
// documented, on the heap, under the address sanitizer; a long reply taken
// fits the controller's reply buffer); the log never holds a raw device byte.

#include <algorithm>

#include "FuzzSupport.h"
#include "boot/BootProtocol.h"

namespace {

using nv7fuzz::Bytes;
using nv7fuzz::FuzzedController;

enum class Command : std::uint8_t {
    EraseSelect,           // WaitAck
    SupportDeviceInquiry,  // ReadSizedReply
    MemoryRead,            // ReadLongReply
    UserBootCrcQuery,
    ProgEraseTransition,
    ReadLockBitStatus,
    BitRateMatch,
    NewBitRateSelect,
    BootConnectRx231,
    BootConnectRx63t,
    Count
};

// A reply that is whole by this many ms before its limit must be accepted:
// the waits test in passes of 10 ms (20 ms in the first wait of a sized
// reply).
constexpr std::uint64_t kPassMarginMs = 30;

struct Device {
    const Bytes& bytes;
    const nv7fuzz::DeviceBytesPort& port;

    std::size_t size() const { return bytes.size(); }
    std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
    // Whether the first count bytes are in within limitMs of the command.
    bool inTime(std::size_t count, std::uint32_t limitMs) const {
        return count <= bytes.size() &&
               (count == 0 || port.arrivalAfterWriteMs(count - 1) + kPassMarginMs <= limitMs);
    }
    bool startsWith(std::uint8_t value) const { return !bytes.empty() && bytes[0] == value; }
    // Whether value comes anywhere after index from.
    bool holdsAfter(std::size_t from, std::uint8_t value) const {
        return std::find(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, size())),
                         bytes.end(), value) != bytes.end();
    }
};

bool rightSum(const Bytes& bytes, std::size_t frameLength) {
    return nv7::BootFrameSum(bytes.data(), frameLength - 1) == bytes[frameLength - 1];
}

void checkEraseSelect(FuzzedController& k, const Device& device) {
    const bool acknowledged = k.cont->EraseSelect();
    FUZZ_CHECK(acknowledged == device.startsWith(nv7::kBootAck));
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= nv7::kBootReplyLimitMs + 20);
}

void checkSizedReply(FuzzedController& k, const Device& device) {
    // Exactly the documented size, so a write past it is caught.
    Bytes buffer(nv7::TFlashWrRXCont::kSizedReplyBytes);
    std::int32_t length = -1;
    const bool accepted = k.cont->SupportDeviceInquiry(buffer.data(), length);
    const bool rightHead = device.size() >= 2 && device[0] == nv7::kReplySupportDevice;
    const std::size_t frameLength = rightHead ? device[1] + 3u : 0;
    const bool rightFrame =
        rightHead && device.size() >= frameLength && rightSum(device.bytes, frameLength);
    if (accepted) {
        FUZZ_CHECK(rightFrame && length == static_cast<std::int32_t>(frameLength));
        FUZZ_CHECK(std::equal(buffer.begin(), buffer.begin() + length, device.bytes.begin()));
    }
    if (rightFrame && device.inTime(frameLength, nv7::kBootReplyLimitMs))
        FUZZ_CHECK(accepted);
    // A rejected reply is let land: at most the limit, then at most the limit again.
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= 2 * nv7::kBootReplyLimitMs + 40);
}

void checkLongReply(FuzzedController& k, const Device& device) {
    std::int32_t length = -1;
    const bool accepted = k.cont->MemoryRead(nv7::kUserArea, 0xFFFC0000, 1024, false, length);
    const bool rightHead = device.size() >= 5 && device[0] == nv7::kReplyMemoryRead;
    std::uint64_t size = 0;
    for (std::size_t i = 1; rightHead && i <= 4; ++i)
        size = (size << 8) | device[i];
    const std::size_t frameLength = rightHead ? size + nv7::kLongReplyOverhead : 0;
    const bool fits = frameLength <= nv7::kBootReplyBufferSize;
    const bool rightFrame =
        rightHead && fits && device.size() >= frameLength && rightSum(device.bytes, frameLength);
    if (accepted) {
        FUZZ_CHECK(rightFrame && length == static_cast<std::int32_t>(frameLength));
        const auto& reply = k.cont->ReplyBuffer();
        FUZZ_CHECK(std::equal(reply.begin(), reply.begin() + length, device.bytes.begin()));
    }
    if (rightFrame && device.inTime(frameLength, nv7::kMemoryReadLimitMs))
        FUZZ_CHECK(accepted);
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= nv7::kMemoryReadLimitMs + nv7::kBootReplyLimitMs + 40);
}

void checkCrcQuery(FuzzedController& k, const Device& device) {
    const std::uint16_t imageCrc = k.cont->RomImageCrc();
    const bool matches = k.cont->UserBootCrcQuery();
    const bool rightReply = device.size() >= 3 && device[0] == nv7::kReplyCrc &&
                            ((device[1] << 8) | device[2]) == imageCrc;
    FUZZ_CHECK(!matches || rightReply);
    if (rightReply && device.inTime(3, nv7::kBootReplyLimitMs))
        FUZZ_CHECK(matches);
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= nv7::kBootReplyLimitMs + 20);
}

void checkTransition(FuzzedController& k, const Device& device) {
    std::uint8_t state = 0xEE;
    const bool accepted = k.cont->ProgEraseTransition(state);
    if (device.size() == 0) {
        FUZZ_CHECK(!accepted && state == 0);
    } else {
        FUZZ_CHECK(state == device[0]);
        FUZZ_CHECK(accepted == nv7::TransitionAccepted(k.cont->FlashWrConfig.fCPUType, state));
    }
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= nv7::kBootReplyLimitMs + 20);
}

void checkLockBitStatus(FuzzedController& k, const Device& device) {
    std::uint8_t status = 0xEE;
    const bool read = k.cont->ReadLockBitStatus(0xFFFC0000, status);
    if (device.size() == 0) {
        FUZZ_CHECK(!read && status == 0);
    } else if (device[0] != nv7::kBootLockBitError) {
        FUZZ_CHECK(read && status == device[0]);
    } else {
        FUZZ_CHECK(!read);
        if (device.inTime(2, nv7::kBootReplyLimitMs))
            FUZZ_CHECK(status == device[1]);
    }
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= nv7::kBootReplyLimitMs + 20);
}

void checkBitRateMatch(FuzzedController& k, const Device& device) {
    const bool matched = k.cont->BitRateMatch();
    if (matched)
        FUZZ_CHECK(device.startsWith(nv7::kBootMatchByte) &&
                   device.holdsAfter(1, nv7::kBootMatchConfirmed));
    FUZZ_CHECK(k.elapsedSinceWriteMs() <=
               nv7::kMatchByteTries * nv7::kMatchBytePauseMs + nv7::kBootReplyLimitMs + 20);
}

void checkNewBitRateSelect(FuzzedController& k, const Device& device) {
    const bool selected = k.cont->NewBitRateSelect(192, 0, 2, 1);
    if (selected)
        FUZZ_CHECK(device.startsWith(nv7::kBootAck) && device.holdsAfter(1, nv7::kBootAck));
    FUZZ_CHECK(k.elapsedSinceWriteMs() <=
               2 * (nv7::kBootReplyLimitMs + 20) + nv7::kNewBitRatePauseMs);
}

void checkBootConnect(FuzzedController& k, const Device& device) {
    const bool connected = k.cont->BootConnect();
    if (connected)
        FUZZ_CHECK(device.startsWith(nv7::kBootMatchByte));
    // Matching, device select, clock mode inquiry and select, new bit rate.
    const std::uint32_t bound = nv7::kMatchByteTries * nv7::kMatchBytePauseMs +
                                nv7::kBootReplyLimitMs + 20 + nv7::kBootReplyLimitMs + 20 +
                                2 * nv7::kBootReplyLimitMs + 40 + nv7::kBootReplyLimitMs + 20 +
                                2 * (nv7::kBootReplyLimitMs + 20) + nv7::kNewBitRatePauseMs;
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= bound);
}

// Device bytes reach the log only as hexadecimal dumps.
void checkLog(const FuzzedController& k) {
    for (const QString& line : k.memo.lines) {
        for (QChar c : line)
            FUZZ_CHECK(c.unicode() >= 0x20 && !(c.unicode() >= 0x7F && c.unicode() < 0xA0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] >= static_cast<std::uint8_t>(Command::Count))
        return 0;
    const auto command = static_cast<Command>(data[0]);
    const Bytes bytes(data + 2, data + size);
    const std::int32_t cpuType = command == Command::BootConnectRx63t ? 7 : 5;
    FuzzedController k(bytes, nv7fuzz::DeliveryShape::fromByte(data[1]), cpuType);
    // The ring keeps what fits; a device that sends more is cut there.
    const Bytes visible(bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                            bytes.size(), nv7::ReceiveRing::kCapacity)));
    const Device device{visible, *k.port};
    switch (command) {
        case Command::EraseSelect:
            checkEraseSelect(k, device);
            break;
        case Command::SupportDeviceInquiry:
            checkSizedReply(k, device);
            break;
        case Command::MemoryRead:
            checkLongReply(k, device);
            break;
        case Command::UserBootCrcQuery:
            checkCrcQuery(k, device);
            break;
        case Command::ProgEraseTransition:
            checkTransition(k, device);
            break;
        case Command::ReadLockBitStatus:
            checkLockBitStatus(k, device);
            break;
        case Command::BitRateMatch:
            checkBitRateMatch(k, device);
            break;
        case Command::NewBitRateSelect:
            checkNewBitRateSelect(k, device);
            break;
        case Command::BootConnectRx231:
        case Command::BootConnectRx63t:
            checkBootConnect(k, device);
            break;
        case Command::Count:
            break;
    }
    checkLog(k);
    return 0;
}
