#include <gtest/gtest.h>

#include <functional>

#include "boot_fixture.h"

namespace {

using nv7::TFlashWrRXCont;
using nv7test::Bytes;
using nv7test::bytesOf;
using nv7test::sizedReply;

class BootCommands : public nv7test::BootFixture {};

// ---- commands that await an ACK ---------------------------------------------------

struct AckCase {
    const char* name;
    std::int32_t cpu;
    std::function<bool(TFlashWrRXCont&)> run;
    Bytes frame;
    std::uint8_t ack;
    std::uint8_t wrongAck;  // a byte that opens an error response instead
};

void PrintTo(const AckCase& c, std::ostream* os) {
    *os << c.name;
}

class AckCommands : public nv7test::BootFixture, public ::testing::WithParamInterface<AckCase> {
  protected:
    AckCommands() { build(GetParam().cpu); }
};

TEST_P(AckCommands, AckErrorResponseAndTimeOut) {
    const AckCase& c = GetParam();
    ackNext(c.ack);
    EXPECT_TRUE(c.run(*cont));
    EXPECT_EQ(lastWrite(), c.frame);

    device->replyNext({c.wrongAck, 0x11});
    EXPECT_FALSE(c.run(*cont));
    EXPECT_EQ(memo.lines.count(QStringLiteral("エラーコード: 11")), 1);

    memo.lines.clear();
    device->replyNext({c.wrongAck});  // no error code follows
    std::uint64_t start = clock.now();
    EXPECT_FALSE(c.run(*cont));
    EXPECT_GE(elapsedSince(start), 1000u);
    EXPECT_LT(elapsedSince(start), 1030u);
    EXPECT_TRUE(memo.lines.isEmpty());

    device->silenceNext();
    start = clock.now();
    EXPECT_FALSE(c.run(*cont));
    EXPECT_GE(elapsedSince(start), 1000u);
    EXPECT_LT(elapsedSince(start), 1030u);
}

const TFlashWrRXCont::IdCodeBytes kIdCode{'N', 'V', '7', '-', 'I', 'D', '-', 'C',
                                          'O', 'D', 'E', '-', '0', '0', '0', '1'};
Bytes idFrame() {
    Bytes frame;
    frame.reserve(19);
    frame.insert(frame.end(), {0x60, 0x10});
    frame.insert(frame.end(), kIdCode.begin(), kIdCode.end());
    frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AckCommands,
    ::testing::Values(AckCase{"DeviceSelectRx231",
                              5,
                              [](TFlashWrRXCont& c) {
                                  return c.DeviceSelect({'8', 'a', '0', '2'});
                              },
                              {0x10, 0x04, 0x38, 0x61, 0x30, 0x32, 0xF1},
                              0x46,
                              0x06},
                      AckCase{"DeviceSelectRx63T",
                              7,
                              [](TFlashWrRXCont& c) { return c.DeviceSelect(c.DeviceCode); },
                              {0x10, 0x04, '7', 'n', '0', '5', 0xE2},
                              0x06,
                              0x46},
                      AckCase{"ClockModeSelect",
                              7,
                              [](TFlashWrRXCont& c) { return c.ClockModeSelect(0); },
                              {0x11, 0x01, 0x00, 0xEE},
                              0x06,
                              0x91},
                      AckCase{"IdCodeSendRx231", 5,
                              [](TFlashWrRXCont& c) { return c.IdCodeSend(kIdCode); }, idFrame(),
                              0x06, 0x26},
                      AckCase{"IdCodeSendRx630", 6,
                              [](TFlashWrRXCont& c) { return c.IdCodeSend(kIdCode); }, idFrame(),
                              0x26, 0x06},
                      AckCase{"UserBootAreaSelect",
                              5,
                              [](TFlashWrRXCont& c) { return c.UserBootAreaSelect(); },
                              {0x42},
                              0x06,
                              0xC2},
                      AckCase{"UserAreaSelect",
                              5,
                              [](TFlashWrRXCont& c) { return c.UserAreaSelect(); },
                              {0x43},
                              0x06,
                              0xC3},
                      AckCase{"EndOfProgramming",
                              5,
                              [](TFlashWrRXCont& c) { return c.Write256(0xFFFFFFFF, nullptr); },
                              {0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4},
                              0x06,
                              0xD0},
                      AckCase{"EraseSelect",
                              5,
                              [](TFlashWrRXCont& c) { return c.EraseSelect(); },
                              {0x48},
                              0x06,
                              0xC8},
                      AckCase{"BlockErase",
                              7,
                              [](TFlashWrRXCont& c) { return c.BlockErase(0xFF); },
                              {0x58, 0x01, 0xFF, 0xA8},
                              0x06,
                              0xD8},
                      AckCase{"BlockEraseAddr",
                              5,
                              [](TFlashWrRXCont& c) { return c.BlockEraseAddr(0xFFFFB800); },
                              {0x59, 0x04, 0xFF, 0xFF, 0xB8, 0x00, 0xED},
                              0x06,
                              0xD9},
                      AckCase{"UserBootAreaBlankCheck",
                              5,
                              [](TFlashWrRXCont& c) { return c.UserBootAreaBlankCheck(); },
                              {0x4C},
                              0x06,
                              0xCC},
                      AckCase{"UserAreaBlankCheck",
                              5,
                              [](TFlashWrRXCont& c) { return c.UserAreaBlankCheck(); },
                              {0x4D},
                              0x06,
                              0xCD},
                      AckCase{"LockBitProgram",
                              5,
                              [](TFlashWrRXCont& c) { return c.LockBitProgram(0xFFFEFFFF); },
                              {0x77, 0x04, 0x01, 0xFE, 0xFF, 0xFF, 0x88},
                              0x06,
                              0xF7},
                      AckCase{"LockBitEnable",
                              5,
                              [](TFlashWrRXCont& c) { return c.LockBitEnable(); },
                              {0x7A},
                              0x06,
                              0xFA},
                      AckCase{"LockBitDisable",
                              5,
                              [](TFlashWrRXCont& c) { return c.LockBitDisable(); },
                              {0x75},
                              0x06,
                              0xF5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootCommands, ProgrammingFrameCarriesAddressAndData) {
    Bytes data(256);
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<std::uint8_t>(255 - i);
    ackNext();
    EXPECT_TRUE(cont->Write256(0xFFFC0200, data.data()));
    Bytes expected{0x50, 0xFF, 0xFC, 0x02, 0x00};
    expected.insert(expected.end(), data.begin(), data.end());
    expected.push_back(nv7::BootFrameSum(expected.data(), expected.size()));
    EXPECT_EQ(lastWrite(), expected);
    EXPECT_FALSE(cont->Write256(0xFFFC0300, nullptr));  // no data: nothing goes out
    EXPECT_EQ(device->writes.size(), 1u);
}

TEST_F(BootCommands, IdCodeFrameNeverReachesTheLog) {
    cont->fDispTxInfo = true;
    ackNext();
    ASSERT_TRUE(cont->EraseSelect());
    ASSERT_TRUE(memo.lines.contains(QStringLiteral("TX: 48 ")));  // the transmit log is on
    memo.lines.clear();
    device->replyNext({0x15, 0x11});
    EXPECT_FALSE(cont->IdCodeSend(kIdCode));
    EXPECT_EQ(lastWrite(), idFrame());
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("エラーコード: 11")});
}

// ---- inquiries with a sized reply -------------------------------------------------

using Inquiry = bool (TFlashWrRXCont::*)(std::uint8_t*, std::int32_t&);

struct InquiryCase {
    const char* name;
    Inquiry run;
    std::uint8_t request;
    std::uint8_t reply;
};

void PrintTo(const InquiryCase& c, std::ostream* os) {
    *os << c.name;
}

class Inquiries : public nv7test::BootFixture, public ::testing::WithParamInterface<InquiryCase> {
  protected:
    bool run(std::int32_t& length) { return ((*cont).*GetParam().run)(buffer.data(), length); }
    std::array<std::uint8_t, TFlashWrRXCont::kSizedReplyBytes> buffer{};
};

TEST_P(Inquiries, ReplyIsCopiedAndChecked) {
    const InquiryCase& c = GetParam();
    const Bytes reply = sizedReply(c.reply, {0x02, 0x11, 0x22, 0xFE});
    device->replyNext(reply);
    std::int32_t length = -1;
    EXPECT_TRUE(run(length));
    EXPECT_EQ(lastWrite(), Bytes{c.request});
    ASSERT_EQ(length, 7);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), reply);

    Bytes badSum = reply;
    badSum.back() ^= 0x01;
    device->replyNext(badSum);
    EXPECT_FALSE(run(length));

    device->replyNext(sizedReply(static_cast<std::uint8_t>(c.reply + 1), {0x01}));
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(run(length));
    // Fails on the first byte, not at the limit; the rest of that reply is let
    // land and dropped (the line quiet for 40 ms) before the next command.
    EXPECT_LT(elapsedSince(start), 100u);

    device->silenceNext();
    EXPECT_FALSE(run(length));
    EXPECT_GE(elapsedSince(start), 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Inquiries,
    ::testing::Values(
        InquiryCase{"SupportDevice", &TFlashWrRXCont::SupportDeviceInquiry, 0x20, 0x30},
        InquiryCase{"ClockMode", &TFlashWrRXCont::ClockModeInquiry, 0x21, 0x31},
        InquiryCase{"Teibai", &TFlashWrRXCont::TeibaiInquiry, 0x22, 0x32},
        InquiryCase{"Frequency", &TFlashWrRXCont::FrequencyInquiry, 0x23, 0x33},
        InquiryCase{"UserBootArea", &TFlashWrRXCont::UserBootAreaInquiry, 0x24, 0x34},
        InquiryCase{"UserArea", &TFlashWrRXCont::UserAreaInquiry, 0x25, 0x35},
        InquiryCase{"WriteSize", &TFlashWrRXCont::WriteSizeInquiry, 0x27, 0x37},
        InquiryCase{"DataAreaCheck", &TFlashWrRXCont::DataAreaCheckInquiry, 0x2A, 0x3A},
        InquiryCase{"DataArea", &TFlashWrRXCont::DataAreaInquiry, 0x2B, 0x3B},
        InquiryCase{"BootStatus", &TFlashWrRXCont::BootStatusInquiry, 0x4F, 0x5F},
        InquiryCase{"UserBootAreaSum", &TFlashWrRXCont::UserBootAreaSum, 0x4A, 0x5A},
        InquiryCase{"UserAreaSum", &TFlashWrRXCont::UserAreaSum, 0x4B, 0x5B},
        InquiryCase{"DataAreaSum", &TFlashWrRXCont::DataAreaSum, 0x61, 0x71}),
    [](const auto& info) { return std::string(info.param.name); });

// The quiet wait after a rejected reply stays inside the inquiry's own
// limit, however late the reply came and however long the line chatters.
TEST_F(BootCommands, ARejectedReplyNeverStretchesTheLimit) {
    for (std::uint32_t lateBy : {0u, 600u, 950u}) {
        SCOPED_TRACE(lateBy);
        device->replyNext({0x7E, 0x01}, lateBy);
        for (std::uint32_t at = lateBy + 20; at < 3000; at += 20)
            device->injectLater({0x55}, at);
        std::array<std::uint8_t, TFlashWrRXCont::kSizedReplyBytes> buffer{};
        std::int32_t length = 0;
        const std::uint64_t start = clock.now();
        EXPECT_FALSE(cont->SupportDeviceInquiry(buffer.data(), length));
        EXPECT_LE(elapsedSince(start), 1030u);
        clock.advance(3000);  // the chatter ends before the next round
        device->processMessages();
        cont->RxClear();
    }
}

TEST_F(BootCommands, SizedReplyOfSizeZeroIsThreeBytes) {
    device->replyNext({0x5F, 0x00, 0xA1});
    std::array<std::uint8_t, TFlashWrRXCont::kSizedReplyBytes> buffer{};
    std::int32_t length = 0;
    EXPECT_TRUE(cont->BootStatusInquiry(buffer.data(), length));
    EXPECT_EQ(length, 3);
}

TEST_F(BootCommands, LargeSizeByteIsUnsignedAndAwaitedToTheEnd) {
    const Bytes reply = sizedReply(0x30, Bytes(0xC8, 0x41));
    ASSERT_EQ(reply.size(), 203u);
    device->replyNext(Bytes(reply.begin(), reply.begin() + 100));
    device->injectLater(Bytes(reply.begin() + 100, reply.end()), 600);
    std::array<std::uint8_t, TFlashWrRXCont::kSizedReplyBytes> buffer{};
    std::int32_t length = 0;
    const std::uint64_t start = clock.now();
    EXPECT_TRUE(cont->SupportDeviceInquiry(buffer.data(), length));
    EXPECT_EQ(length, 203);
    EXPECT_GE(elapsedSince(start), 600u);
    EXPECT_EQ(buffer[202], reply[202]);
}

TEST_F(BootCommands, TimeLimitCoversBothPhasesOfASizedReply) {
    const Bytes reply = sizedReply(0x30, Bytes(10, 0x41));
    device->replyNext(Bytes(reply.begin(), reply.begin() + 2), 900);
    device->injectLater(Bytes(reply.begin() + 2, reply.end()), 1200);
    std::array<std::uint8_t, TFlashWrRXCont::kSizedReplyBytes> buffer{};
    std::int32_t length = 0;
    EXPECT_FALSE(cont->SupportDeviceInquiry(buffer.data(), length));
}

// ---- memory read and its long reply ----------------------------------------------

TEST_F(BootCommands, MemoryReadLandsInTheReplyBuffer) {
    for (bool userBoot : {false, true}) {
        Bytes data(256);
        for (int i = 0; i < 256; ++i)
            data[i] = static_cast<std::uint8_t>(i ^ (userBoot ? 0x5A : 0));
        device->replyNext(nv7test::longReply(data));
        std::int32_t length = 0;
        EXPECT_TRUE(cont->MemoryRead(0x01, 0xFFFC0000, 256, userBoot, length));
        EXPECT_EQ(lastWrite(), bytesOf(nv7::BuildMemoryReadFrame(0x01, 0xFFFC0000, 256, userBoot)));
        EXPECT_EQ(lastWrite()[0], userBoot ? 0xFF : 0x52);
        EXPECT_EQ(length, 262);
        const auto& reply = cont->ReplyBuffer();
        EXPECT_TRUE(std::equal(data.begin(), data.end(), reply.begin() + 5));
    }
}

TEST_F(BootCommands, LongReplySizeLimitOfTheReplyBuffer) {
    // 1274 data bytes fill the 1280-byte buffer exactly.
    device->replyNext(nv7test::longReply(Bytes(1274, 0x33)));
    std::int32_t length = 0;
    EXPECT_TRUE(cont->MemoryRead(0x01, 0xFFFC0000, 1274, false, length));
    EXPECT_EQ(length, 1280);
    EXPECT_EQ(cont->ReplyBuffer()[1278], 0x33);

    // One more is refused as soon as the size is seen, and nothing is copied.
    // The refused reply is still coming in: it is dropped as it lands, so the
    // next command reads its own reply, not the rest of this one.
    const auto before = cont->ReplyBuffer();
    device->replyNext(nv7test::longReply(Bytes(1275, 0x44)));
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->MemoryRead(0x01, 0xFFFC0000, 1275, false, length));
    EXPECT_LT(elapsedSince(start), 1000u);
    EXPECT_EQ(cont->ReplyBuffer(), before);

    // A size that would overflow 32 bits when the header is added.
    device->replyNext({0x52, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    EXPECT_FALSE(cont->MemoryRead(0x01, 0xFFFC0000, 256, false, length));
    EXPECT_EQ(cont->ReplyBuffer(), before);
    device->replyNext(nv7test::longReply(Bytes(4, 0x55)));
    EXPECT_TRUE(cont->MemoryRead(0x01, 0xFFFC0000, 4, false, length));
    EXPECT_EQ(cont->ReplyBuffer()[5], 0x55);
}

TEST_F(BootCommands, LongReplyChecksCodeAndSum) {
    Bytes reply = nv7test::longReply(Bytes(256, 0x10));
    reply[0] = 0xFF;  // the user boot program still answers with 0x52
    device->replyNext(reply);
    std::int32_t length = 0;
    EXPECT_FALSE(cont->MemoryRead(0x01, 0xFFFC0000, 256, true, length));

    reply = nv7test::longReply(Bytes(256, 0x10));
    reply.back() ^= 0x80;
    device->replyNext(reply);
    EXPECT_FALSE(cont->MemoryRead(0x01, 0xFFFC0000, 256, false, length));

    device->silenceNext();
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->MemoryRead(0x01, 0xFFFC0000, 256, false, length));
    EXPECT_GE(elapsedSince(start), 3000u);
    EXPECT_LT(elapsedSince(start), 3030u);
}

// ---- commands with their own reply rules -----------------------------------------

TEST_F(BootCommands, NewBitRateSelectConfirmsAfterThePause) {
    ackNext();
    ackNext();
    EXPECT_TRUE(cont->NewBitRateSelect(0x00C0, 0, 2, 1));
    ASSERT_EQ(device->writes.size(), 2u);
    EXPECT_EQ(device->writes[0],
              (Bytes{0x3F, 0x07, 0x00, 0xC0, 0x00, 0x00, 0x02, 0x02, 0x01, 0xF5}));
    EXPECT_EQ(device->writes[1], Bytes{0x06});
    EXPECT_GE(device->writeTimes[1] - device->writeTimes[0], 100u);

    ackNext();
    device->silenceNext();
    EXPECT_FALSE(cont->NewBitRateSelect(0x00C0, 0, 2, 1));  // no confirmation

    device->writes.clear();
    device->silenceNext();
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->NewBitRateSelect(0x00C0, 0, 2, 1));
    EXPECT_EQ(device->writes.size(), 1u);  // the confirmation byte is not sent
    EXPECT_GE(elapsedSince(start), 1100u);
    EXPECT_LT(elapsedSince(start), 1130u);
}

TEST_F(BootCommands, ProgEraseTransitionAcceptsPerCpu) {
    struct Case {
        std::int32_t cpu;
        Bytes reply;
        bool ok;
        std::uint8_t state;
    };
    const Case cases[] = {
        {kRx231, {0x06}, true, 0x06},  {kRx231, {0x16}, true, 0x16}, {kRx231, {0x26}, false, 0x26},
        {kRx63T, {0x26}, true, 0x26},  {kRx63T, {0x16}, true, 0x16}, {kRx63T, {0x06}, false, 0x06},
        {kRx630, {0xC0}, false, 0xC0}, {kRx630, {}, false, 0x00},
    };
    for (const Case& c : cases) {
        build(c.cpu);
        device->replyNext(c.reply);
        std::uint8_t state = 0xAA;
        EXPECT_EQ(cont->ProgEraseTransition(state), c.ok) << c.cpu;
        EXPECT_EQ(state, c.state) << c.cpu;
        EXPECT_EQ(lastWrite(), Bytes{0x40});
    }
}

TEST_F(BootCommands, ReadLockBitStatus) {
    std::uint8_t status = 0;
    device->replyNext({0x40});
    EXPECT_TRUE(cont->ReadLockBitStatus(0xFFFEFFFF, status));
    EXPECT_EQ(status, 0x40);
    EXPECT_EQ(lastWrite(), (Bytes{0x71, 0x04, 0x01, 0xFE, 0xFF, 0xFF, 0x8E}));

    device->replyNext({0xF1, 0x2A});
    EXPECT_FALSE(cont->ReadLockBitStatus(0xFFFEFFFF, status));
    EXPECT_EQ(status, 0x2A);
    EXPECT_TRUE(logged(QStringLiteral("エラーコード: 2A")));

    memo.lines.clear();
    device->replyNext({0xF1});
    EXPECT_FALSE(cont->ReadLockBitStatus(0xFFFEFFFF, status));
    EXPECT_TRUE(memo.lines.isEmpty());
}

TEST_F(BootCommands, UserBootCrcQueryComparesWithTheImage) {
    std::uint8_t firmware[] = {0x12, 0x34, 0x56};
    cont->RomImage.seek(0);
    cont->RomImage.write(firmware, sizeof firmware);
    const std::uint16_t crc = cont->RomImageCrc();
    const auto high = static_cast<std::uint8_t>(crc >> 8);
    const auto low = static_cast<std::uint8_t>(crc);
    const QString line = QString::asprintf("CRC Data: 0x%04X", crc);

    device->replyNext({0x9F, high, low});
    EXPECT_TRUE(cont->UserBootCrcQuery());
    EXPECT_EQ(lastWrite(), Bytes{0x9F});
    EXPECT_TRUE(logged(line));

    memo.lines.clear();
    device->replyNext({0x9F, high, static_cast<std::uint8_t>(low ^ 1)});
    EXPECT_FALSE(cont->UserBootCrcQuery());
    EXPECT_EQ(memo.lines.size(), 1);  // the R/W's value is logged all the same

    memo.lines.clear();
    device->replyNext({0x9E, high, low});
    EXPECT_FALSE(cont->UserBootCrcQuery());
    EXPECT_TRUE(memo.lines.isEmpty());

    device->replyNext({0x9F, high});
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->UserBootCrcQuery());
    EXPECT_GE(elapsedSince(start), 1000u);
}

TEST_F(BootCommands, UserBootRestartWaitsForTheEchoOnly) {
    device->replyNext({0x9D});
    std::uint64_t start = clock.now();
    cont->UserBootRestart();
    EXPECT_EQ(lastWrite(), Bytes{0x9D});
    EXPECT_LT(elapsedSince(start), 50u);

    device->silenceNext();
    start = clock.now();
    cont->UserBootRestart();
    EXPECT_GE(elapsedSince(start), 1000u);
    EXPECT_LT(elapsedSince(start), 1030u);
}

TEST_F(BootCommands, ClosedPortSendsNothingAndRunsIntoTheLimit) {
    cont->ClosePort();
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->EraseSelect());
    EXPECT_TRUE(device->writes.empty());
    EXPECT_GE(elapsedSince(start), 1000u);
}

}  // namespace
