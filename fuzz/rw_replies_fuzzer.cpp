// The R/W reply handling: the frame search and the commands that take a
// reply's data, fed whatever the R/W might send.
//
// Input: byte 0 picks what runs, byte 1 how the bytes arrive (see
// DeliveryShape), bytes 2 to 4 are the command's parameters, the rest is what
// the R/W sends after the command went out. The parameters: FindRwFrame the
// least length, the echo and flags (bit 0 accepted only, bit 1 echo awaited,
// bit 2 the least length plus 256); EepromRead block, address and words;
// PassThroughCmd the awaited length, the code and the number of data bytes;
// TxOnOff the on byte; the others none.
//
// A reply frame is STX, address, code, LEN, LEN data bytes, ETX, SUM over
// STX..ETX, CR. The checks take that definition, written out here, as the
// oracle:
// - FindRwFrame finds exactly the earliest whole frame of the awaited shape,
//   inside the bytes, with ETX, CR and SUM right;
// - a command that accepts a reply took its data from such a frame (the
//   earliest one when the bytes came at once), and one of the right shape
//   that came in time is accepted where only accepted frames are awaited;
// - a command that accepts no reply leaves the values it would have set;
// - a frame named as whole by its LEN but not taken is whole by its LEN and
//   not of the awaited shape;
// - the program-mode request's reply is a whole frame or, when none comes,
//   six bytes from STX, but never a frame whole by its LEN with another SUM;
// - every command ends within its time bound, the log shows version and model
//   only as printable text, and the program-mode code reaches the log neither
//   as text nor as bytes.

#include <algorithm>
#include <array>

#include "FuzzSupport.h"
#include "link/RwFrame.h"

namespace {

using nv7::RwReplyShape;
using nv7fuzz::Bytes;
using nv7fuzz::FuzzedController;

enum class Run : std::uint8_t {
    FindRwFrame,
    GetRomVersion,
    GetModelName,
    DousaModeGet,
    EepromRead,
    PassThroughCmd,
    SetProgMode,
    TxOnOff,
    Count
};

constexpr std::size_t kHeaderBytes = 5;
constexpr std::uint32_t kReplyLimitMs = 1000;
constexpr std::uint32_t kProgModeLimitMs = 1500;
constexpr std::uint64_t kPassMarginMs = 30;

// Whether a whole reply frame of the shape starts at start.
bool wholeFrameAt(const Bytes& bytes, std::size_t start, const RwReplyShape& shape) {
    if (start + 7 > bytes.size() || bytes[start] != nv7::kStx)
        return false;
    const std::size_t length = bytes[start + 3] + std::size_t{7};
    if (start + length > bytes.size() || length < shape.minLength)
        return false;
    const std::uint8_t* frame = bytes.data() + start;
    unsigned sum = 0;
    for (std::size_t i = 0; i < length - 2; ++i)
        sum += frame[i];
    if (frame[length - 3] != nv7::kEtx || frame[length - 2] != (sum & 0xFF) ||
        frame[length - 1] != nv7::kCr)
        return false;
    if (shape.echo >= 0 && (length == 7 || frame[4] != shape.echo))
        return false;
    return !shape.acceptedOnly || frame[2] == nv7::kResponseAccepted;
}

std::vector<std::size_t> frameStarts(const Bytes& bytes, const RwReplyShape& shape) {
    std::vector<std::size_t> starts;
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        if (wholeFrameAt(bytes, start, shape))
            starts.push_back(start);
    }
    return starts;
}

std::size_t frameLength(const Bytes& bytes, std::size_t start) {
    return bytes[start + 3] + std::size_t{7};
}

// A frame named as whole by its LEN but not taken is whole by its LEN, and
// not one that FindRwFrame takes for the shape.
void checkMismatchedFrame(const Bytes& bytes, const RwReplyShape& shape) {
    const auto mismatch = nv7::FindMismatchedRwFrame(bytes.data(), bytes.size(), shape);
    if (!mismatch)
        return;
    const std::size_t start = mismatch->span.offset;
    const std::size_t length = mismatch->span.length;
    FUZZ_CHECK(start + length <= bytes.size() && length == frameLength(bytes, start));
    FUZZ_CHECK(bytes[start] == nv7::kStx && bytes[start + length - 3] == nv7::kEtx &&
               bytes[start + length - 1] == nv7::kCr);
    FUZZ_CHECK(!wholeFrameAt(bytes, start, shape));
}

void checkFindRwFrame(const Bytes& bytes, std::uint8_t minLength, std::uint8_t echo,
                      std::uint8_t flags) {
    RwReplyShape shape;
    shape.minLength = minLength + ((flags & 0x04) ? 256u : 0u);
    shape.echo = (flags & 0x02) ? echo : -1;
    shape.acceptedOnly = (flags & 0x01) != 0;
    const auto found = nv7::FindRwFrame(bytes.data(), bytes.size(), shape);
    checkMismatchedFrame(bytes, shape);
    const std::vector<std::size_t> starts = frameStarts(bytes, shape);
    FUZZ_CHECK(found.has_value() == !starts.empty());
    if (!found)
        return;
    FUZZ_CHECK(found->offset == starts.front());
    FUZZ_CHECK(found->length == frameLength(bytes, found->offset));
    const std::size_t end = found->offset + found->length;
    FUZZ_CHECK(end <= bytes.size());
    const std::uint8_t* frame = bytes.data() + found->offset;
    FUZZ_CHECK(frame[0] == nv7::kStx && frame[found->length - 3] == nv7::kEtx &&
               frame[found->length - 1] == nv7::kCr &&
               frame[found->length - 2] == nv7::RwSum(frame, found->length - 2));
    // The bytes up to its end hold the same earliest frame: nothing after
    // a frame decides whether it is found.
    const auto again = nv7::FindRwFrame(bytes.data(), end, shape);
    FUZZ_CHECK(again && again->offset == found->offset && again->length == found->length);
}

// What the R/W sent and when it came.
struct Reply {
    const Bytes& bytes;
    const FuzzedController& k;

    std::vector<std::size_t> starts(const RwReplyShape& shape) const {
        return frameStarts(bytes, shape);
    }
    bool cameAtOnce() const {
        return bytes.empty() ||
               k.port->arrivalAfterWriteMs(bytes.size() - 1) == nv7fuzz::kFirstChunkDelayMs;
    }
    bool inTime(std::size_t start, std::uint32_t limitMs) const {
        const std::size_t last = start + frameLength(bytes, start) - 1;
        return k.port->arrivalAfterWriteMs(last) + kPassMarginMs <= limitMs;
    }
    bool anyInTime(const std::vector<std::size_t>& starts, std::uint32_t limitMs) const {
        return std::any_of(starts.begin(), starts.end(),
                           [&](std::size_t s) { return inTime(s, limitMs); });
    }
    // Whether the frame at start holds want from byte from on.
    bool holds(std::size_t start, std::size_t from, const std::uint8_t* want,
               std::size_t count) const {
        return std::equal(want, want + count,
                          bytes.begin() + static_cast<std::ptrdiff_t>(start + from));
    }
};

// Where only accepted frames are awaited: true exactly when one came, and
// the data is that of the earliest one when all came at once.
template <typename Holds>
void checkAcceptedOnly(const Reply& reply, const RwReplyShape& shape, bool taken,
                       const Holds& holds) {
    const std::vector<std::size_t> starts = reply.starts(shape);
    if (taken)
        FUZZ_CHECK(std::any_of(starts.begin(), starts.end(), holds));
    if (reply.anyInTime(starts, kReplyLimitMs))
        FUZZ_CHECK(taken);
    if (reply.cameAtOnce()) {
        FUZZ_CHECK(taken == !starts.empty());
        if (taken)
            FUZZ_CHECK(holds(starts.front()));
    }
}

void checkShownLine(const FuzzedController& k, const QString& prefix) {
    for (const QString& line : k.memo.lines) {
        if (line.startsWith(prefix))
            FUZZ_CHECK(nv7fuzz::isPrintableAscii(line));
    }
}

void checkNineCharacters(FuzzedController& k, const Reply& reply, bool version) {
    std::array<char, 10>& kept = version ? k.cont->RomVersion : k.cont->ModelName;
    kept.fill('#');
    const std::array<char, 10> before = kept;
    const bool taken = version ? k.cont->GetRomVersion(true) : k.cont->GetModelName(true);
    const std::uint8_t sub = version ? 0x90 : 0x93;
    const RwReplyShape shape{17, sub, true};
    FUZZ_CHECK(taken || kept == before);
    FUZZ_CHECK(!taken || kept[9] == '\0');
    checkAcceptedOnly(reply, shape, taken, [&](std::size_t start) {
        return reply.holds(start, 5, reinterpret_cast<const std::uint8_t*>(kept.data()), 9);
    });
    checkShownLine(k, version ? QStringLiteral("ROM Version : ") : QStringLiteral("Module : "));
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= kReplyLimitMs + 20);
}

void checkDousaModeGet(FuzzedController& k, const Reply& reply) {
    std::array<std::uint8_t, 3> values{0xA5, 0xA5, 0xA5};
    const bool taken = k.cont->DousaModeGet(values[0], values[1], values[2]);
    FUZZ_CHECK(taken || values == (std::array<std::uint8_t, 3>{0xA5, 0xA5, 0xA5}));
    checkAcceptedOnly(reply, {16, 0x00, true}, taken, [&](std::size_t start) {
        return reply.holds(start, 5, values.data(), values.size());
    });
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= kReplyLimitMs + 20);
}

// The earliest frame of a shape decides; taken only when it passes accepts.
template <typename Accepts>
void checkEarliestDecides(const Reply& reply, const RwReplyShape& shape, bool taken,
                          const Accepts& accepts) {
    const std::vector<std::size_t> starts = reply.starts(shape);
    if (taken)
        FUZZ_CHECK(std::any_of(starts.begin(), starts.end(), accepts));
    if (reply.cameAtOnce())
        FUZZ_CHECK(taken == (!starts.empty() && accepts(starts.front())));
}

void checkEepromRead(FuzzedController& k, const Reply& reply, std::uint8_t block,
                     std::uint8_t address, std::uint8_t words) {
    Bytes buffer(2 * std::size_t{words} + 1);  // +1: a vector of zero bytes has no data
    const bool taken = k.cont->EepromRead(block, address, buffer.data(), words);
    const std::uint8_t sub = k.port->lastWrite().at(4);  // the read sub-command sent
    const RwReplyShape shape{2 * std::size_t{words} + 10};
    checkEarliestDecides(reply, shape, taken, [&](std::size_t start) {
        const std::uint8_t echo[] = {sub, address, words};
        return reply.bytes[start + 2] == nv7::kResponseAccepted && reply.holds(start, 4, echo, 3) &&
               (!taken || reply.holds(start, 7, buffer.data(), 2 * std::size_t{words}));
    });
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= kReplyLimitMs + 20);
}

void checkPassThroughCmd(FuzzedController& k, const Reply& reply, std::uint8_t wanted,
                         std::uint8_t code, std::uint8_t count) {
    const Bytes data(count, 0x5A);
    std::int32_t length = wanted;
    // Exactly what the reply can fill, so a write past it is caught.
    Bytes buffer(std::max<std::size_t>(wanted, 4) - 3);
    const bool taken =
        k.cont->PassThroughCmd(code, data.data(), data.size(), length, buffer.data());
    if (wanted < 3 || count > 249) {
        FUZZ_CHECK(!taken && k.port->writes() == 0);
        return;
    }
    FUZZ_CHECK(length == (taken ? wanted - 3 : wanted));
    checkEarliestDecides(reply, {wanted}, taken, [&](std::size_t start) {
        return reply.bytes[start + 2] == nv7::kResponseAccepted &&
               (!taken || reply.holds(start, 3, buffer.data(), wanted - 3u));
    });
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= kReplyLimitMs + 20);
}

// The demo program-mode code as text and as the bytes of a dump.
bool showsProgramModeCode(const QString& line) {
    return line.contains(QLatin1String("NV7PROG01")) ||
           line.contains(QLatin1String("4E 56 37 50 52 4F 47 30 31"));
}

void checkSetProgMode(FuzzedController& k, const Reply& reply) {
    FUZZ_CHECK(k.cont->SetProgMode());  // true whenever the code was sent
    const Bytes& bytes = reply.bytes;
    const std::vector<std::size_t> starts = reply.starts({6});
    // Six bytes from STX are the reply too when no whole frame comes; a frame
    // whole by its LEN with another SUM is no reply at all.
    std::vector<std::size_t> heads;
    bool otherSum = false;
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        if (bytes[start] != nv7::kStx || start + 6 > bytes.size())
            continue;
        heads.push_back(start);
        const std::size_t length = start + 7 <= bytes.size() ? frameLength(bytes, start) : 0;
        if (length != 0 && start + length <= bytes.size() &&
            bytes[start + length - 3] == nv7::kEtx && bytes[start + length - 1] == nv7::kCr &&
            bytes[start + length - 2] != nv7::RwSum(bytes.data() + start, length - 2))
            otherSum = true;
    }
    auto refusedAt = [&](std::size_t start) { return bytes[start + 2] != nv7::kResponseAccepted; };
    if (k.cont->ProgModeRefused)
        FUZZ_CHECK(std::any_of(starts.begin(), starts.end(), refusedAt) ||
                   std::any_of(heads.begin(), heads.end(), refusedAt));
    if (reply.cameAtOnce()) {
        bool refused = false;
        if (!starts.empty())
            refused = refusedAt(starts.front());
        else if (!otherSum && !heads.empty())
            refused = refusedAt(heads.front());
        FUZZ_CHECK(k.cont->ProgModeRefused == refused);
    }
    // Unless the R/W itself sent those bytes, which its receive line shows.
    const Bytes code = {'N', 'V', '7', 'P', 'R', 'O', 'G', '0', '1'};
    const bool sentByTheRw = std::search(reply.bytes.begin(), reply.bytes.end(), code.begin(),
                                         code.end()) != reply.bytes.end();
    for (const QString& line : k.memo.lines)
        FUZZ_CHECK(sentByTheRw || !showsProgramModeCode(line));
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= kProgModeLimitMs + 20);
}

void checkTxOnOff(FuzzedController& k, const Reply& reply, std::uint8_t on) {
    const bool taken = k.cont->TxOnOff(on);
    checkEarliestDecides(reply, {9}, taken, [&](std::size_t start) {
        return reply.bytes[start + 2] == nv7::kResponseAccepted;
    });
    FUZZ_CHECK(k.elapsedSinceWriteMs() <= kReplyLimitMs + 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes || data[0] >= static_cast<std::uint8_t>(Run::Count))
        return 0;
    const auto run = static_cast<Run>(data[0]);
    const std::uint8_t* parameter = data + 2;
    // The ring keeps what fits; a device that sends more is cut there.
    const std::size_t kept =
        std::min<std::size_t>(size - kHeaderBytes, nv7::ReceiveRing::kCapacity);
    const Bytes bytes(data + kHeaderBytes, data + kHeaderBytes + kept);
    if (run == Run::FindRwFrame) {
        checkFindRwFrame(bytes, parameter[0], parameter[1], parameter[2]);
        return 0;
    }
    FuzzedController k(bytes, nv7fuzz::DeliveryShape::fromByte(data[1]));
    const Reply reply{bytes, k};
    switch (run) {
        case Run::GetRomVersion:
            checkNineCharacters(k, reply, true);
            break;
        case Run::GetModelName:
            checkNineCharacters(k, reply, false);
            break;
        case Run::DousaModeGet:
            checkDousaModeGet(k, reply);
            break;
        case Run::EepromRead:
            checkEepromRead(k, reply, parameter[0], parameter[1], parameter[2]);
            break;
        case Run::PassThroughCmd:
            checkPassThroughCmd(k, reply, parameter[0], parameter[1], parameter[2]);
            break;
        case Run::SetProgMode:
            checkSetProgMode(k, reply);
            break;
        case Run::TxOnOff:
            checkTxOnOff(k, reply, parameter[0]);
            break;
        case Run::FindRwFrame:
        case Run::Count:
            break;
    }
    return 0;
}
