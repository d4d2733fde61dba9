// The boot-mode primitives: SUM, the polling waits and the reply readers.
#include "boot/BootProtocol.h"
#include "boot/BootTexts.h"
#include "link/FlashWrRx1.h"
#include "platform/Clock.h"

namespace nv7 {

namespace {
// Longer than an adapter's latency timer (16 ms at most) holds bytes back.
constexpr std::uint32_t kQuietLineMs = 40;
}  // namespace

static_assert(TFlashWrRXCont::kSizedReplyBytes == kSizedReplyMaxLength);
static_assert(TFlashWrRXCont::kReplyBufferBytes == kBootReplyBufferSize);

std::uint8_t TFlashWrRXCont::BootSum(const std::uint8_t* bytes, std::size_t count) {
    return BootFrameSum(bytes, count);
}

// Reply readers look at a reply's head without taking it.
std::uint8_t TFlashWrRXCont::PeekByte(std::int32_t index) const {
    const ReceiveRing& ring = ReceiveBuffer();
    return ring.storage()[(ring.readPosition() + index) % ReceiveRing::kSize];
}

// An error response is the command code with its top bit set, then the code.
void TFlashWrRXCont::NoteBootAnswer(std::uint8_t replyCode) {
    bootAnswered_ = RxCount() > 0;
    if (RxCount() >= 2 && PeekByte(0) != replyCode && (PeekByte(0) & 0x80) != 0)
        bootErrorCode_ = PeekByte(1);
}

bool TFlashWrRXCont::WaitRxCount(std::uint32_t timeoutMs, std::int32_t count) {
    TickTimeout(0, timeoutMs);
    bootErrorCode_.reset();
    const bool received = PollRxCount(timeoutMs, count, false);
    bootAnswered_ = RxCount() > 0;
    return received;
}

bool TFlashWrRXCont::WaitAck(std::uint8_t expected, std::uint32_t timeoutMs) {
    TickTimeout(0, timeoutMs);
    ackAnswered_ = false;
    bootAnswered_ = false;
    bootErrorCode_.reset();
    if (!PollRxCount(timeoutMs, 1, false))
        return false;
    ackAnswered_ = bootAnswered_ = true;
    if (RxByte() == expected)
        return true;
    // Anything else opens an error response; its code follows on the same timer.
    if (!PollRxCount(timeoutMs, 1, false))
        return false;
    bootErrorCode_ = RxByte();
    AddLog(QStringLiteral("エラーコード: ") + HexDigits(*bootErrorCode_, 2));
    return false;
}

bool TFlashWrRXCont::ReadSizedReply(std::uint8_t replyCode, std::uint32_t timeoutMs,
                                    std::int32_t& length, std::uint8_t* buffer) {
    length = 0;
    TickTimeout(0, timeoutMs);
    bootErrorCode_.reset();
    const bool headed = PollRxCount(timeoutMs, 2, true);
    NoteBootAnswer(replyCode);
    if (!headed)
        return false;
    if (PeekByte(0) != replyCode)
        return RejectReply(timeoutMs);
    const std::int32_t frameLength = PeekByte(1) + 3;
    if (!PollRxCount(timeoutMs, frameLength, false))
        return false;
    length = frameLength;
    for (std::int32_t i = 0; i < frameLength; ++i)
        buffer[i] = RxByte();
    return BootSum(buffer, frameLength - 1) == buffer[frameLength - 1] || RejectReply(timeoutMs);
}

bool TFlashWrRXCont::ReadLongReply(std::uint8_t replyCode, std::uint32_t timeoutMs,
                                   std::int32_t& length) {
    length = 0;
    TickTimeout(0, timeoutMs);
    bootErrorCode_.reset();
    const bool headed = PollRxCount(timeoutMs, 5, false);
    NoteBootAnswer(replyCode);
    if (!headed)
        return false;
    if (PeekByte(0) != replyCode)
        return RejectReply(timeoutMs);
    std::uint32_t size = 0;
    for (std::int32_t i = 1; i <= 4; ++i)
        size = (size << 8) | PeekByte(i);
    // A frame that the reply buffer cannot hold is refused before any byte is copied.
    if (size > kReplyBufferBytes - kLongReplyOverhead)
        return RejectReply(timeoutMs);
    const auto frameLength = static_cast<std::int32_t>(size + kLongReplyOverhead);
    if (!PollRxCount(timeoutMs, frameLength, false))
        return false;
    length = frameLength;
    for (std::int32_t i = 0; i < frameLength; ++i)
        replyBuffer_[i] = RxByte();
    return BootSum(replyBuffer_.data(), frameLength - 1) == replyBuffer_[frameLength - 1] ||
           RejectReply(timeoutMs);
}

// A reply that is not the awaited one may still be coming in. Its rest must
// not become the head of the next command's reply, so let the line fall
// quiet and drop what came; bounded by what is left of the operation's own
// limit (its timer is still running), so a chattering line cannot stretch it.
bool TFlashWrRXCont::RejectReply(std::uint32_t limitMs) {
    const std::uint32_t ownStart = processClock().tickCount();
    std::uint32_t quietSince = ownStart;
    for (;;) {
        if (pump_)
            pump_->processMessages();
        PollPause(10);
        const std::uint32_t now = processClock().tickCount();
        if (RxCount() > 0) {
            RxClear();
            quietSince = now;
        }
        if (TickElapsed(now, quietSince, kQuietLineMs) || TickTimeout(1, limitMs) ||
            TickElapsed(now, ownStart, limitMs))
            return false;
    }
}

bool TFlashWrRXCont::SendFrameWaitAck(const std::uint8_t* frame, std::size_t size, std::uint8_t ack,
                                      const SecretBytes* secrets) {
    if (secrets)
        SendSecretBytes(frame, size, *secrets);
    else
        SendBytes(frame, size, true);
    return WaitAck(ack, kBootReplyLimitMs);
}

bool TFlashWrRXCont::SendCodeWaitAck(std::uint8_t code, std::uint8_t ack) {
    return SendFrameWaitAck(&code, 1, ack);
}

bool TFlashWrRXCont::SendInquiry(std::uint8_t code, std::uint8_t replyCode, std::int32_t& length,
                                 std::uint8_t* buffer) {
    SendBytes(&code, 1, true);
    return ReadSizedReply(replyCode, kBootReplyLimitMs, length, buffer);
}

}  // namespace nv7
