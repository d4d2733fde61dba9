// The replay of a capture: requests compared as a byte stream, replies at
// their recorded delays and speeds, the first difference named.
#include <gtest/gtest.h>

#include "sim/ReplayPlayer.h"

namespace {

using nv7sim::ReplayPlayer;
using Bytes = std::vector<std::uint8_t>;

// The request went out in two writes; the reply came in two reads, 30 ms and
// 32 ms after the second write; then a speed change and a one-byte exchange.
const char kCapture[] =
    "# nv7 wire capture 1\n"
    "   0.000000 OPEN COM9 19200 8N1 none\n"
    "   1.000000 TX 02 00 4F 01\n"
    "   1.000100 TX 93 03 E8 0D\n"
    "   1.030100 RX 02 00 30\n"
    "   1.032100 RX 0A 93 0D\n"
    "   1.100000 SPEED 115200\n"
    "   1.200000 TX 55\n"
    "   1.201000 RX E6\n";

ReplayPlayer playerOf(const QByteArray& text) {
    QString error;
    const auto events = nv7::parseCapture(text, &error);
    EXPECT_TRUE(events) << error.toStdString();
    return ReplayPlayer(events.value_or(std::vector<nv7::CaptureEvent>{}), "run.capture");
}

void hear(ReplayPlayer& player, const Bytes& bytes, std::uint32_t speed, std::uint64_t at) {
    player.hear(bytes.data(), bytes.size(), speed, at);
}

TEST(ReplayPlayer, AnswersTheByteStreamHoweverItIsSplit) {
    ReplayPlayer player = playerOf(kCapture);
    hear(player, {0x02, 0x00}, 19200, 10'000);
    hear(player, {0x4F, 0x01, 0x93, 0x03, 0xE8}, 19200, 11'000);
    EXPECT_FALSE(player.nextDueMicros()) << "nothing is due before the request is whole";
    EXPECT_TRUE(player.due(19200, 50'000).empty());
    hear(player, {0x0D}, 19200, 20'000);
    // Measured from the last byte of the request, as recorded from its last
    // write, 20 ms early: the capture stamped the bytes when the tool read them.
    EXPECT_EQ(player.nextDueMicros(), std::optional<std::uint64_t>(30'000));
    EXPECT_TRUE(player.due(19200, 29'999).empty());
    EXPECT_EQ(player.due(19200, 30'000), (Bytes{0x02, 0x00, 0x30}));
    EXPECT_TRUE(player.due(19200, 31'999).empty());
    EXPECT_EQ(player.due(19200, 32'000), (Bytes{0x0A, 0x93, 0x0D}));
    // A reply the tool read within 20 ms goes out as soon as it is asked for.
    hear(player, {0x55}, 115200, 50'000);
    EXPECT_EQ(player.due(115200, 50'000), (Bytes{0xE6}));
    EXPECT_TRUE(player.finished());
    EXPECT_FALSE(player.differed());
    const auto reports = player.takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "replay: end of run.capture reached, every request as recorded");
}

struct DifferenceCase {
    const char* name;
    Bytes bytes;
    std::uint32_t speed;
    const char* report;
};

void PrintTo(const DifferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplayDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(ReplayDifference, NamesTheFirstAndStopsAnswering) {
    const DifferenceCase& c = GetParam();
    ReplayPlayer player = playerOf(kCapture);
    hear(player, c.bytes, c.speed, 1'000);
    EXPECT_TRUE(player.differed());
    const auto reports = player.takeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], c.report);
    EXPECT_TRUE(player.due(c.speed, 10'000'000).empty());
    EXPECT_EQ(player.summary(), "replay: stopped at the first difference");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ReplayDifference,
    ::testing::Values(
        DifferenceCase{"OtherByte",
                       {0x02, 0x00, 0x4E},
                       19200,
                       "replay: first difference at line 3 of run.capture, offset 2: expected 4F "
                       "at 19200 bit/s, got 4E at 19200 bit/s"},
        DifferenceCase{"InTheSecondWrite",
                       {0x02, 0x00, 0x4F, 0x01, 0x93, 0x04},
                       19200,
                       "replay: first difference at line 4 of run.capture, offset 1: expected 03 "
                       "at 19200 bit/s, got 04 at 19200 bit/s"},
        DifferenceCase{"OtherSpeed",
                       {0x02},
                       38400,
                       "replay: first difference at line 3 of run.capture, offset 0: expected 02 "
                       "at 19200 bit/s, got 02 at 38400 bit/s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayPlayer, MoreThanTheCaptureSentIsADifference) {
    ReplayPlayer player = playerOf("   0.000000 TX 00\n");
    hear(player, {0x00, 0x00}, 0, 0);
    EXPECT_TRUE(player.differed());
    EXPECT_EQ(player.takeReports().at(0),
              "replay: first difference after the end of run.capture: the capture sends nothing "
              "more, got 00");
}

// Masked bytes match anything; a code the device sent back is filled in
// with what the host sent now, never with a fixed value.
TEST(ReplayPlayer, MaskedBytesMatchAnythingAndEchoesCarryTheCodeHeard) {
    ReplayPlayer player = playerOf(
        "   0.000000 OPEN COM9 19200 8N1 none\n"
        "   0.001000 TX 9B ** ** ** 03 ** 0D\n"
        "   0.002000 RX 30 ** ** ** 0D\n");
    hear(player, {0x9B, 'A', 'B', 'C', 0x03, 0x77, 0x0D}, 19200, 0);
    EXPECT_FALSE(player.differed());
    EXPECT_EQ(player.due(19200, 1'000), (Bytes{0x30, 'A', 'B', 'C', 0x0D}));
}

// A reply due while the host listens at another speed is lost, as on a line.
TEST(ReplayPlayer, AReplyAtAnotherSpeedIsLost) {
    ReplayPlayer player = playerOf(kCapture);
    hear(player, {0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D}, 19200, 0);
    EXPECT_TRUE(player.due(9600, 10'000).empty());
    const auto reports = player.takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "replay: the reply of line 5 is lost: the host listens at 9600 bit/s, the capture "
              "answered at 19200");
    EXPECT_EQ(player.summary(), "replay: stopped before the end of run.capture, at line 6");
}

}  // namespace
