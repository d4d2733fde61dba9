// Finding a reply by its frame among whatever else the line brought.
#include <gtest/gtest.h>

#include <optional>

#include "link/RwFrame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using nv7::RwReplyShape;

// A frame is STX, address, response, LEN, the data, ETX, SUM and CR, so it is 7 bytes longer than
// its data: 17 bytes for the 10 of kVersion, 8 for the single one of kAck.
Bytes reply(std::uint8_t response, Bytes data) {
    return nv7::BuildRwFrame(response, data);
}
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kVersion = reply(0x30, {0x90, 'K', '5', '0', '5', 'V', '1', '.', '0', '0'});
const Bytes kAck = reply(0x30, {0x00});

Bytes withBadSum(Bytes frame) {
    // SUM is the next to last byte. Flipping one bit makes it wrong while LEN, ETX and CR stay in
    // place.
    frame[frame.size() - 2] ^= 0x01;
    return frame;
}
Bytes cut(Bytes frame, std::size_t keep) {
    frame.resize(keep);
    return frame;
}

struct FrameCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits or underscores.
    const char* name;
    Bytes bytes;
    RwReplyShape shape;
    bool found;
    std::size_t offset;  // where the awaited frame starts
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in a
// failure instead of its raw contents.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FindRwFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FindRwFrameTest, FindsTheAwaitedFrameWhereverItStarts) {
    const FrameCase& c = GetParam();
    const auto span = nv7::FindRwFrame(c.bytes.data(), c.bytes.size(), c.shape);
    ASSERT_EQ(span.has_value(), c.found);
    if (span) {
        EXPECT_EQ(span->offset, c.offset);
        EXPECT_EQ(span->length, c.bytes[span->offset + 3] + 7u);
    }
}

// A shape gives the least length, then the echo expected in the first data byte, then whether a
// refusal (0x31) is passed over. CrStillMissing has 7 bytes, enough for its shape, but its LEN of
// 1 calls for 8. In StrayStxWithAHugeLength LEN 0xFF calls for 262 bytes where 22 have come, so
// the search has to move on to a later STX instead of waiting.
INSTANTIATE_TEST_SUITE_P(
    Table, FindRwFrameTest,
    ::testing::Values(
        FrameCase{"WholeAtTheStart", kVersion, {17, 0x90, true}, true, 0},
        FrameCase{"LateTailOfTheLastReplyInFront", join({{0x0D}, kVersion}), {17, 0x90}, true, 1},
        FrameCase{"LateSumAndCrInFront", join({{0xF1, 0x0D}, kAck}), {7}, true, 2},
        FrameCase{"NotYetWhole", cut(kVersion, 16), {17, 0x90}, false, 0},
        FrameCase{"CrStillMissing", cut(kAck, 7), {7}, false, 0},
        FrameCase{"BadSumIsNoReply", withBadSum(kVersion), {17, 0x90}, false, 0},
        FrameCase{"BadSumThenTheRealOne", join({withBadSum(kAck), kAck}), {7}, true, 8},
        FrameCase{"ShorterThanAwaitedIsPassedOver", join({kAck, kVersion}), {17}, true, 8},
        FrameCase{
            "AnotherQuerysEchoIsPassedOver",
            join({reply(0x30, {0x93, 'K', '5', '0', '5', ' ', ' ', ' ', ' ', ' '}), kVersion}),
            {17, 0x90},
            true,
            17},
        FrameCase{"RefusalIsNoAnswerWhereDataIsKept",
                  reply(0x31, {0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  {17, 0x90, true},
                  false,
                  0},
        FrameCase{"RefusalIsAnAnswerToAnAckCommand", reply(0x31, {0x00}), {7}, true, 0},
        // A stray STX whose LEN promises more than will come must not hide
        // the whole frame behind it.
        FrameCase{"StrayStxWithAHugeLength",
                  join({{0x02, 0x00, 0x30, 0xFF, 0x00}, kVersion}),
                  {17, 0x90},
                  true,
                  5},
        FrameCase{"NoiseOnly",
                  Bytes{0x02, 0x02, 0x03, 0x0D, 0x00, 0x02, 0x03, 0x05, 0x0D},
                  {7},
                  false,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// A R/W that sums its replies from the address byte on.
Bytes summedFromAddress(Bytes frame) {
    // A sum begun at the address byte lacks the STX, so taking kStx off the right sum gives it;
    // the cast wraps the result to one byte.
    frame[frame.size() - 2] = static_cast<std::uint8_t>(frame[frame.size() - 2] - nv7::kStx);
    return frame;
}

using Kind = nv7::RwReplyMismatch::Kind;

struct MismatchCase {
    const char* name;
    Bytes bytes;
    RwReplyShape shape;
    std::optional<Kind> kind;  // nothing: no frame to say anything about
    std::size_t offset;
};

void PrintTo(const MismatchCase& c, std::ostream* os) {
    *os << c.name;
}

class FindMismatchedRwFrameTest : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(FindMismatchedRwFrameTest, NamesAFrameWholeByItsLenThatIsNotTaken) {
    const MismatchCase& c = GetParam();
    const auto mismatch = nv7::FindMismatchedRwFrame(c.bytes.data(), c.bytes.size(), c.shape);
    ASSERT_EQ(mismatch.has_value(), c.kind.has_value());
    if (!mismatch)
        return;
    EXPECT_EQ(mismatch->kind, *c.kind);
    EXPECT_EQ(mismatch->span.offset, c.offset);
    EXPECT_EQ(mismatch->span.length, c.bytes[c.offset + 3] + 7u);
    const std::uint8_t* frame = c.bytes.data() + c.offset;
    // The report carries both the SUM byte that came and the sum over the bytes before it, so the
    // two can be compared: after summedFromAddress they differ by kStx.
    EXPECT_EQ(mismatch->sumReceived, frame[mismatch->span.length - 2]);
    EXPECT_EQ(mismatch->sumOverStxToEtx, nv7::RwSum(frame, mismatch->span.length - 2));
    EXPECT_FALSE(nv7::FindRwFrame(c.bytes.data(), c.bytes.size(), c.shape)) << "never both";
}

// ShorterThanAwaited also lacks the 0x90 echo, yet the answer is TooShort, so length is judged
// before echo. NotYetWhole has 16 of its 17 bytes, so its wrong sum is not reported yet.
// EtxNotWhereLenPutsIt has a right sum, 0x33, but no 0x03 at index 5 where LEN 1 puts the ETX, so
// it does not count as a whole frame.
INSTANTIATE_TEST_SUITE_P(
    Table, FindMismatchedRwFrameTest,
    ::testing::Values(
        MismatchCase{"SumFromTheAddressByte",
                     summedFromAddress(kVersion),
                     {17, 0x90, true},
                     Kind::SumDiffers,
                     0},
        MismatchCase{
            "SumOffAfterNoise", join({{0x0D, 0x55}, withBadSum(kAck)}), {7}, Kind::SumDiffers, 2},
        MismatchCase{"ShorterThanAwaited", kAck, {17, 0x90, true}, Kind::TooShort, 0},
        MismatchCase{"AnotherQuerysEcho",
                     reply(0x30, {0x93, 'K', '5', '0', '5', ' ', ' ', ' ', ' ', ' '}),
                     {17, 0x90, true},
                     Kind::OtherEcho,
                     0},
        MismatchCase{"RefusedWhereDataIsKept",
                     reply(0x31, {0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                     {17, 0x90, true},
                     Kind::Refused,
                     0},
        MismatchCase{"TheAwaitedFrame", kVersion, {17, 0x90, true}, std::nullopt, 0},
        MismatchCase{
            "NotYetWhole", cut(summedFromAddress(kVersion), 16), {17, 0x90}, std::nullopt, 0},
        MismatchCase{"EtxNotWhereLenPutsIt",
                     Bytes{0x02, 0x00, 0x30, 0x01, 0x00, 0x00, 0x33, 0x0D},
                     {7},
                     std::nullopt,
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a frame starts as a reply does but has no ETX and CR where its LEN
// puts them, the diagnostic names it from STX to where LEN puts the CR.
struct MisframedCase {
    const char* name;
    Bytes bytes;
    std::optional<std::size_t> offset;  // nothing: no such frame
};

void PrintTo(const MisframedCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes withByteAfter(Bytes frame, std::size_t index, std::uint8_t byte) {
    // insert puts the byte before the given position, hence the + 1. LEN is not raised, so ETX,
    // SUM and CR now lie one place past where LEN puts them.
    frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(index) + 1, byte);
    return frame;
}

class FindMisframedRwFrameTest : public ::testing::TestWithParam<MisframedCase> {};

TEST_P(FindMisframedRwFrameTest, NamesAFrameWithoutEtxAndCrWhereItsLenPutsThem) {
    const MisframedCase& c = GetParam();
    const auto span = nv7::FindMisframedRwFrame(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(span.has_value(), c.offset.has_value());
    if (!span)
        return;
    EXPECT_EQ(span->offset, *c.offset);
    // The length comes from LEN and not from where a CR is found: kVersion with a byte added takes
    // 18 bytes, but its span is 17.
    EXPECT_EQ(span->length, c.bytes[*c.offset + 3] + 7u);
}

// ALostCrAfterNoise has its ETX in place, so a wrong CR alone is enough. LenLongerThanTheData
// claims 2 data bytes, which puts ETX at index 6 and CR at index 8, where 0x35 and 0x00 stand. A
// frame cut to 12 of its 17 bytes cannot be judged yet, and one with address 0x05 does not start
// as a reply does.
INSTANTIATE_TEST_SUITE_P(
    Table, FindMisframedRwFrameTest,
    ::testing::Values(
        MisframedCase{"AByteAddedInTheData", withByteAfter(kVersion, 6, 0x00), 0},
        MisframedCase{"ALostCrAfterNoise", join({{0x55, 0x0D}, cut(kVersion, 16), {0x00, 0x00}}),
                      2},
        MisframedCase{"LenLongerThanTheData",
                      Bytes{0x02, 0x00, 0x30, 0x02, 0x00, 0x03, 0x35, 0x0D, 0x00}, 0},
        MisframedCase{"AWholeFrame", kVersion, std::nullopt},
        MisframedCase{"AWholeFrameWithABadSum", withBadSum(kAck), std::nullopt},
        MisframedCase{"NotYetInByItsLen", cut(withByteAfter(kVersion, 6, 0x00), 12), std::nullopt},
        MisframedCase{"AnotherAddress", Bytes{0x02, 0x05, 0x30, 0x01, 0x00, 0x00, 0x38, 0x0D},
                      std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
