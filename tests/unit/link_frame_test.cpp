// Finding a reply by its frame among whatever else the line brought.
#include <gtest/gtest.h>

#include "link/RwFrame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using nv7::RwReplyShape;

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
    frame[frame.size() - 2] ^= 0x01;
    return frame;
}
Bytes cut(Bytes frame, std::size_t keep) {
    frame.resize(keep);
    return frame;
}

struct FrameCase {
    const char* name;
    Bytes bytes;
    RwReplyShape shape;
    bool found;
    std::size_t offset;  // where the awaited frame starts
};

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

}  // namespace
