/*
 * Runs the link's commands against a scripted port on a simulated clock and checks four things:
 * the result, the bytes sent, the log lines and the time spent. A test queues the reply first and
 * then calls the command, because the wait for the answer happens inside the call. The helpers
 * build reply frames from a response code and data, and the fixture owns the clock, the log, the
 * display and the link, which in turn owns the port. Time moves by simulation, so limits of a
 * second or more can be checked to within a few milliseconds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "link/FlashWrRx1.h"
#include "link/RwFrame.h"
#include "support/FakeServices.h"

namespace {

using nv7::TFlashWrRXCont;
using nv7test::Bytes;

// A reply as the R/W frames it: STX, address, response code, LEN, data, ETX, SUM, CR.
Bytes rwReply(std::uint8_t response, Bytes data) {
    // Replies share the layout of requests, with the response code in the command's place, so the
    // same builder serves both. Data of n bytes gives a frame of n + 7.
    Bytes frame = nv7::BuildRwFrame(response, data);
    return frame;
}
// 0x30 is the response code of an acceptance. The default single data byte makes the frame 8 bytes
// long.
Bytes accepted(Bytes data = {0x00}) {
    return rwReply(0x30, std::move(data));
}
// 0x31 is the refusal; otherwise the frame is the same, so a test that swaps the two changes
// nothing but the answer.
Bytes refused(Bytes data = {0x00}) {
    return rwReply(0x31, std::move(data));
}
// The reply frame grown by zero data bytes to the size the command awaits.
Bytes padded(const Bytes& frame, std::size_t size) {
    // LEN at index 3 counts the data bytes that start at index 4. They are taken out and framed
    // again, because zeros appended to the finished frame would leave LEN and SUM wrong.
    Bytes data(frame.begin() + 4, frame.begin() + 4 + frame[3]);
    // Seven is the frame around the data. This grows and does not shrink: accepted() padded to 16
    // gains eight zeros, but asked for 7 or 6 it stays at its 8 bytes.
    while (data.size() + 7 < size)
        data.push_back(0x00);
    return rwReply(frame[2], data);
}

class Commands : public ::testing::Test {
  protected:
    // Runs after the member initialisers, so the clock, log, box and display that build() hands
    // out already exist.
    Commands() { build(nv7test::demoAccessSettings); }

    // Replaces the link and its port, so a test can start again with other access settings. Flags
    // set on the old cont and replies queued on the old device are gone afterwards and must be set
    // anew.
    void build(nv7::AccessSettingsSource access) {
        cont.reset();
        auto port = std::make_unique<nv7test::ScriptedPort>(clock);
        // Taken before the move below: the link owns the port from then on, and this raw pointer
        // is the test's way to it. It is valid as long as the current cont.
        device = port.get();
        nv7::LinkServices services;
        services.port = std::move(port);
        // The port doubles as the pump, so one object serves both the line and the waiting.
        services.pump = device;
        services.messageBox = &box;
        services.accessSettings = std::move(access);
        cont = std::make_unique<TFlashWrRXCont>(&display, &memo, nv7::TFlashWrConfig{},
                                                std::move(services));
        cont->OpenPort(1);
    }
    std::uint64_t elapsedSince(std::uint64_t start) const { return clock.now() - start; }
    // Needs at least one write since the list was last cleared, as back() on an empty list is
    // undefined. It returns a copy, which a later clear does not touch.
    Bytes lastWrite() const { return device->writes.back(); }

    // First member, hence destroyed last: the port and the scoped clock are built on it. It does
    // not start at zero, so tests measure differences through elapsedSince.
    nv7::SimulatedClock clock{50'000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7test::RecordingMemo memo;
    nv7test::RecordingMessageBox box;
    nv7test::RecordingDisplay display;
    nv7test::ScriptedPort* device = nullptr;
    // Declared last so that it is destroyed first, while the display, log and box it was given
    // pointers to are still there.
    std::unique_ptr<TFlashWrRXCont> cont;
};

// ---- each command: success, refusal, time-out -------------------------------------

struct AckCase {
    const char* name;
    std::function<bool(TFlashWrRXCont&)> run;
    // The exact bytes expected on the line, SUM and CR included.
    Bytes frame;
    // The reply size the command awaits; the time-out part of the test cuts the reply one byte
    // below it.
    std::size_t replyLength;
    std::uint32_t timeoutMs;  // how long a silent device costs
};

void PrintTo(const AckCase& c, std::ostream* os) {
    *os << c.name;
}

// Commands is already a googletest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AckCommands : public Commands, public ::testing::WithParamInterface<AckCase> {};

TEST_P(AckCommands, AcceptRefuseAndTimeOut) {
    const AckCase& c = GetParam();
    device->replyNext(padded(accepted(), c.replyLength));
    EXPECT_TRUE(c.run(*cont)) << c.name;
    EXPECT_EQ(lastWrite(), c.frame) << c.name;

    device->replyNext(padded(refused(), c.replyLength));
    EXPECT_FALSE(c.run(*cont)) << c.name;

    // A reply one byte short of what is awaited must count as none. For a length of 9 the CR is
    // missing; for 7 the padded frame has 8 bytes and is cut to 6, so SUM and CR are both gone.
    Bytes tooShort = padded(accepted(), c.replyLength);
    tooShort.resize(c.replyLength - 1);
    device->replyNext(tooShort);
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(c.run(*cont)) << c.name;
    // Bounds the wait on both sides. For IfRestart that is 1500 to 1529 ms: it may not give up
    // early, and the polling may overshoot by less than 30 ms.
    EXPECT_GE(elapsedSince(start), c.timeoutMs) << c.name;
    EXPECT_LT(elapsedSince(start), c.timeoutMs + 30) << c.name;
}

// Two words of two bytes each. They go out in array order: a count of 2 sends all four bytes, a
// count of 1 sends 12 34.
const std::uint8_t kWords[4] = {0x12, 0x34, 0x56, 0x78};

// The frames spelled out in full check the framing independently of BuildRwFrame: for IfRestart
// the SUM is 02+00+45+01+0A+03 = 55. The other rows show how arguments become data. The save
// argument of DousaModeSet turns the first byte from 00 to 10, and 0xABCD goes out high byte
// first. EepromInitCmd adds a 01 for the scan to 71, but with a false first argument it sends 6F
// alone, whatever the scan flag. The 8 given to EepromRdWrCmd does not appear in its frame.
INSTANTIATE_TEST_SUITE_P(
    Table, AckCommands,
    ::testing::Values(
        AckCase{"IfRestart", [](TFlashWrRXCont& c) { return c.IfRestart(); },
                Bytes{0x02, 0x00, 0x45, 0x01, 0x0A, 0x03, 0x55, 0x0D}, 8, 1500},
        AckCase{"Esp32ParamSysMode", [](TFlashWrRXCont& c) { return c.Esp32ParamSysMode(); },
                Bytes{0x02, 0x00, 0x45, 0x03, 0x04, 0x08, 0x01, 0x03, 0x5A, 0x0D}, 9, 1000},
        AckCase{"Esp32ParamUart", [](TFlashWrRXCont& c) { return c.Esp32ParamUart(2, 3, 2); },
                nv7::BuildRwFrame(0x45, {0x04, 0x01, 0x32, 0x02}), 9, 1000},
        AckCase{"DousaModeSetSave",
                [](TFlashWrRXCont& c) { return c.DousaModeSet(1, 2, true, 0xABCD, 0x48); },
                nv7::BuildRwFrame(0x4E, {0x10, 0x01, 0x02, 0x48, 0x01, 0xAB, 0xCD}), 7, 1000},
        AckCase{"DousaModeSetNoSave",
                [](TFlashWrRXCont& c) { return c.DousaModeSet(0, 0, false, 0, 0x08); },
                nv7::BuildRwFrame(0x4E, {0x00, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00}), 7, 1000},
        AckCase{"TxOnOff", [](TFlashWrRXCont& c) { return c.TxOnOff(1); },
                nv7::BuildRwFrame(0x4E, {0x9E, 0x01}), 9, 1000},
        AckCase{"EepromInitNoScan", [](TFlashWrRXCont& c) { return c.EepromInitCmd(true, false); },
                Bytes{0x02, 0x00, 0x4E, 0x01, 0x71, 0x03, 0xC5, 0x0D}, 8, 1000},
        AckCase{"EepromInitScan", [](TFlashWrRXCont& c) { return c.EepromInitCmd(true, true); },
                nv7::BuildRwFrame(0x4E, {0x71, 0x01}), 8, 1000},
        AckCase{"EepromFactory", [](TFlashWrRXCont& c) { return c.EepromInitCmd(false, true); },
                nv7::BuildRwFrame(0x4E, {0x6F}), 8, 1000},
        AckCase{"EepromWrite", [](TFlashWrRXCont& c) { return c.EepromWrite(2, 0x10, kWords, 2); },
                nv7::BuildRwFrame(0x4E, {0x83, 0x02, 0x10, 0x02, 0x12, 0x34, 0x56, 0x78}), 8, 1000},
        AckCase{"EepromRdWrCmd",
                [](TFlashWrRXCont& c) { return c.EepromRdWrCmd(255, 0x00, 8, kWords, 1); },
                nv7::BuildRwFrame(0x4E, {0x83, 0xFF, 0x00, 0x01, 0x12, 0x34}), 8, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, IfRestartReplyAfterOnePointTwoSecondsCounts) {
    // 1200 ms is past the 1000 ms limit of other commands but inside the 1500 ms of this one.
    device->replyNext(padded(accepted(), 8), 1200);
    const std::uint64_t start = clock.now();
    EXPECT_TRUE(cont->IfRestart());
    EXPECT_GE(elapsedSince(start), 1200u);
}

TEST_F(Commands, Esp32ParamSysModeReplyAfterOnePointTwoSecondsIsTooLate) {
    // The same delay, now beyond the 1000 ms limit of this command.
    device->replyNext(padded(accepted(), 9), 1200);
    EXPECT_FALSE(cont->Esp32ParamSysMode());
}

TEST_F(Commands, IfRestartRefusalIsSeenWithoutWaitingFurther) {
    device->replyNext(padded(refused(), 8), 20);
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->IfRestart());
    // Far below the 1500 ms limit, which shows that a complete refusal ends the wait.
    EXPECT_LT(elapsedSince(start), 600u);
}

TEST_F(Commands, RwRestartSendsAndSleepsHalfASecond) {
    const std::uint64_t start = clock.now();
    // No reply is queued, yet the result is true and the clock moves by exactly 500 ms: the
    // command sends, sleeps and does not look for an answer.
    EXPECT_TRUE(cont->RwRestart());
    EXPECT_EQ(lastWrite(), (Bytes{0x02, 0x00, 0x4E, 0x01, 0x9D, 0x03, 0xF1, 0x0D}));
    EXPECT_EQ(elapsedSince(start), 500u);
}

TEST_F(Commands, DousaModeGetStoresBytesFiveToSevenOfAnAcceptedReply) {
    // Start values that differ from the ones in the reply, so a field that is not stored shows up.
    std::uint8_t mode = 9, second = 9, option = 9;
    // Index 4 of the frame is the leading 00, so 03, 04 and 88 sit at indexes 5 to 7.
    device->replyNext(padded(accepted({0x00, 0x03, 0x04, 0x88}), 16));
    EXPECT_TRUE(cont->DousaModeGet(mode, second, option));
    EXPECT_EQ(mode, 0x03);
    EXPECT_EQ(second, 0x04);
    EXPECT_EQ(option, 0x88);
    device->silenceNext();
    EXPECT_FALSE(cont->DousaModeGet(mode, second, option));
    EXPECT_EQ(mode, 0x03);  // kept on a time-out
}

// Values from a reply that is refused, corrupt or answers another query
// would be written back to the R/W with the save flag: none of them counts.
TEST_F(Commands, DousaModeGetTakesNoValuesFromABadReply) {
    Bytes badSum = padded(accepted({0x00, 0x05, 0x06, 0xC8}), 16);
    // The SUM is the last byte but one; one flipped bit is enough to make it wrong while the
    // length stays right.
    badSum[badSum.size() - 2] ^= 0x01;
    // One reply for each reason to reject: the refusal code, the wrong SUM, and a first data byte
    // of 90 where this query expects 00.
    const Bytes replies[] = {padded(refused({0x00, 0x05, 0x06, 0xC8}), 16), badSum,
                             padded(accepted({0x90, 0x05, 0x06, 0xC8}), 16)};
    for (const Bytes& reply : replies) {
        std::uint8_t mode = 1, second = 2, option = 0x08;
        device->replyNext(reply);
        const std::uint64_t start = clock.now();
        EXPECT_FALSE(cont->DousaModeGet(mode, second, option));
        // Each of these replies costs the full limit, the refusal included, unlike IfRestart,
        // where a refusal ends the wait.
        EXPECT_GE(elapsedSince(start), 1000u);
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(second, 2);
        EXPECT_EQ(option, 0x08);
    }
}

TEST_F(Commands, SetRwSpeedSetsTheSpeedBitsAndStopsAtTheSecondAcceptance) {
    struct Case {
        int speed;
        std::uint8_t bits;
    };
    // The speed lives in the top two bits of the option byte. 57600 has no bits of its own here
    // and ends up with those of 19200.
    for (const Case c : {Case{19200, 0x00}, Case{9600, 0x40}, Case{38400, 0x80}, Case{115200, 0xC0},
                         Case{57600, 0x00}}) {
        // Set again for each speed, since SetRwSpeed changes the option. Starting from FF shows
        // both that the old speed bits are cleared and that the low six survive: 9600 gives 3F |
        // 40 = 7F.
        display.DousaParams = {3, 4, 0x0102, 0xFF};
        device->writes.clear();
        // Two acceptances are needed: the first does not end the tries, the second does, and the
        // restart follows as the third write.
        device->replyNext(padded(accepted(), 7));
        device->replyNext(padded(accepted(), 7));
        EXPECT_TRUE(cont->SetRwSpeed(c.speed)) << c.speed;
        EXPECT_EQ(display.DousaParams.option, 0x3F | c.bits) << c.speed;
        ASSERT_EQ(device->writes.size(), 3u) << "two DousaModeSet and the restart";
        // The other stored parameters go along unchanged, 0x0102 as its two bytes at the end, and
        // the leading 10 is the save flag.
        EXPECT_EQ(device->writes[0],
                  nv7::BuildRwFrame(0x4E, {0x10, 3, 4, std::uint8_t(0x3F | c.bits), 1, 1, 2}));
        EXPECT_EQ(device->writes[2], nv7::BuildRwFrame(0x4E, {0x9D}));
    }
}

TEST_F(Commands, SetRwSpeedTriesAThirdTimeAndFailsWhenNeitherLaterOneIsAccepted) {
    // Three tries in order: accepted, refused, silent. The result hangs on the second and third,
    // so this fails and no restart is sent.
    device->replyNext(padded(accepted(), 7));  // the first one does not count
    device->replyNext(padded(refused(), 7));
    device->silenceNext();
    EXPECT_FALSE(cont->SetRwSpeed(19200));
    EXPECT_EQ(device->writes.size(), 3u);  // no restart

    device->writes.clear();
    // Now the first two fail and the third is accepted, which is enough: three tries and the
    // restart make four writes.
    device->silenceNext();
    device->replyNext(padded(refused(), 7));
    device->replyNext(padded(accepted(), 7));
    EXPECT_TRUE(cont->SetRwSpeed(9600));
    EXPECT_EQ(device->writes.size(), 4u);

    // With the port closed the call has to fail before it writes anything.
    cont->ClosePort();
    device->writes.clear();
    EXPECT_FALSE(cont->SetRwSpeed(9600));
    EXPECT_TRUE(device->writes.empty());
}

TEST_F(Commands, PassThroughReturnsTheReplyFromByteThree) {
    const std::uint8_t data[] = {0x84, 0x00};
    Bytes reply = accepted({0x84, 0x00, 1, 2, 3, 4, 5, 6});  // 15 bytes
    ASSERT_EQ(reply.size(), 15u);
    device->replyNext(reply);
    // The length goes in as the size of the whole reply to await and comes out as the number of
    // bytes copied: 15 less the STX, address and response code is 12.
    std::int32_t length = 15;
    std::uint8_t buffer[32] = {};
    EXPECT_TRUE(cont->PassThroughCmd(0x4F, data, 2, length, buffer));
    EXPECT_EQ(length, 12);
    EXPECT_EQ(Bytes(buffer, buffer + 12), Bytes(reply.begin() + 3, reply.end()));
    EXPECT_EQ(lastWrite(), nv7::BuildRwFrame(0x4F, {0x84, 0x00}));

    device->replyNext(refused({0x84, 0x00, 1, 2, 3, 4, 5, 6}));
    // Set back to the full reply size, because the successful call left 12 in it.
    length = 15;
    EXPECT_FALSE(cont->PassThroughCmd(0x4F, data, 2, length, buffer));
    // A refusal leaves the length as the caller set it.
    EXPECT_EQ(length, 15);
    // The array holds two bytes, so the size has to be rejected before anything is copied from it.
    EXPECT_FALSE(cont->PassThroughCmd(0x4F, data, 250, length, buffer));  // would not fit
}

TEST_F(Commands, EepromReadChecksTheEchoesAndLeavesTheBufferOnAMismatch) {
    struct Case {
        std::uint8_t block;
        Bytes request;
        QString header;
    };
    // The block picks the sub-command: 0, 1, 2 and 9 have their own, while 3, 254 and 255 share 83
    // and are told apart by the block number sent after it.
    const Case cases[] = {
        {0, {0x70, 0x05, 0x02}, QStringLiteral("EEPROM_RDWR_CMD RX: ")},
        {1, {0x72, 0x05, 0x02}, QStringLiteral("EEPROM_RDWR_CMD2 RX: ")},
        {2, {0x73, 0x05, 0x02}, QStringLiteral("EEPROM_RDWR_CMD3 RX: ")},
        {3, {0x83, 0x03, 0x05, 0x02}, QStringLiteral("EEPROM_RDWR_CMD4 RX: ")},
        {254, {0x83, 0xFE, 0x05, 0x02}, QStringLiteral("Read Factory Init Data RX: ")},
        {255, {0x83, 0xFF, 0x05, 0x02}, QStringLiteral("Read All EEPROM RX: ")},
        {9, {0x7C, 0x05, 0x02}, QStringLiteral("RC663_EEPROM_RDWR RX: ")},
    };
    cont->fDispDebugInfo = true;
    for (const Case& c : cases) {
        memo.clear();
        const std::uint8_t sub = c.request[0];
        // A filler that no reply contains, so any byte written to the buffer is visible.
        std::uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        // The reply echoes the sub-command, address and word count, without a block number even
        // for 83. Two words are four bytes of data after that.
        device->replyNext(accepted({sub, 0x05, 0x02, 0xA1, 0xA2, 0xA3, 0xA4}));
        EXPECT_TRUE(cont->EepromRead(c.block, 0x05, buffer, 2)) << int(c.block);
        EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0xA1, 0xA2, 0xA3, 0xA4}));
        EXPECT_EQ(lastWrite(), nv7::BuildRwFrame(0x4F, c.request)) << int(c.block);
        // value(0) gives an empty string when nothing was logged, so a missing header fails the
        // comparison and does not stop the program.
        EXPECT_EQ(memo.lines.value(0), c.header);

        // Each echo is wrong in one place: sub-command, address or count. The rest of the frame is
        // sound, so the rejection can come from that byte alone.
        const Bytes wrongEchoes[] = {
            {std::uint8_t(sub ^ 1), 0x05, 0x02}, {sub, 0x06, 0x02}, {sub, 0x05, 0x03}};
        for (const Bytes& echo : wrongEchoes) {
            std::uint8_t untouched[4] = {0xEE, 0xEE, 0xEE, 0xEE};
            Bytes data = echo;
            data.insert(data.end(), {0xA1, 0xA2, 0xA3, 0xA4});
            device->replyNext(accepted(data));
            EXPECT_FALSE(cont->EepromRead(c.block, 0x05, untouched, 2));
            EXPECT_EQ(Bytes(untouched, untouched + 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
        }
    }
}

TEST_F(Commands, EepromWriteRefusesMoreWordsThanAFrameCarries) {
    // Large enough for the biggest count tried here, 126 words.
    std::uint8_t data[2 * 126] = {};
    // LEN is one byte and covers four bytes ahead of the words: 125 words give 4 + 250 = 254,
    // while 126 would give 256.
    EXPECT_FALSE(cont->EepromWrite(0, 0, data, 126));
    // The limit of this method lies below the 125 words that EepromWrite takes.
    EXPECT_FALSE(cont->EepromRdWrCmd(0, 0, 8, data, 123));
    EXPECT_TRUE(device->writes.empty());
    device->replyNext(padded(accepted(), 8));
    EXPECT_TRUE(cont->EepromWrite(0, 0, data, 125));
    // Four bytes before the data, 254 of data and three after it make 261.
    EXPECT_EQ(lastWrite().size(), 2u * 125 + 11);
    EXPECT_EQ(lastWrite()[3], 254);
}

TEST_F(Commands, EepromWriteHeadersByBlock) {
    cont->fDispDebugInfo = true;
    // Blocks 254 and 7 share the fallback header when writing, although 254 has a header of its
    // own when reading.
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0, "EEPROM_RDWR_CMD TX: "},  {1, "EEPROM_RDWR_CMD2 TX: "}, {2, "EEPROM_RDWR_CMD3 TX: "},
        {3, "EEPROM_RDWR_CMD4 TX: "}, {254, "??????? TX: "},        {255, "EEPROM_ALLDATA TX: "},
        {7, "??????? TX: "}};
    for (const auto& [block, header] : cases) {
        memo.clear();
        device->replyNext(padded(accepted(), 8));
        // The result does not matter here; the reply just spares the wait for the limit.
        cont->EepromWrite(block, 0, kWords, 1);
        EXPECT_EQ(memo.lines.value(0), QString::fromLatin1(header)) << int(block);
    }
}

TEST_F(Commands, RomVersionAndModelName) {
    cont->fDispTxInfo = true;
    // The sub-command, nine characters and a closing zero; the trailing blanks belong to the
    // version and are kept.
    device->replyNext(accepted({0x90, 'V', '1', '.', '0', '9', ' ', ' ', ' ', ' ', 0x00}));
    EXPECT_TRUE(cont->GetRomVersion(true));
    EXPECT_STREQ(cont->RomVersion.data(), "V1.09    ");
    // Without the debug display only the forced lines appear: the frame and the version.
    EXPECT_EQ(memo.lines, (QStringList{QStringLiteral("02 00 4F 02 90 00 03 E6 0D "),
                                       QStringLiteral("ROM Version : V1.09    ")}));

    memo.clear();
    device->silenceNext();
    // The board's version query fills the same RomVersion, so on a time-out the version read
    // before stays in it.
    EXPECT_FALSE(cont->GetIfbRomVersion(true));
    EXPECT_STREQ(cont->RomVersion.data(), "V1.09    ");
    // Differs from the query to the R/W in the command code, 45 for 4F, and so in the SUM, DC for
    // E6.
    EXPECT_EQ(lastWrite(), (Bytes{0x02, 0x00, 0x45, 0x02, 0x90, 0x00, 0x03, 0xDC, 0x0D}));
    cont->fDispDebugInfo = true;
    device->silenceNext();
    // Not forced this time, so the time-out line comes from the debug display switched on above.
    cont->GetRomVersion(false);
    EXPECT_EQ(memo.lines.last(), QStringLiteral("Time Over(10)"));

    memo.clear();
    cont->fDispDebugInfo = false;
    device->replyNext(accepted({0x93, 'K', '5', '0', 0x00, '5', ' ', ' ', ' ', ' ', 0x00}));
    EXPECT_TRUE(cont->GetModelName(true));
    EXPECT_STREQ(cont->ModelName.data(), "K50");  // a zero byte ends the name
    // Unlike the forced version query, the forced name query logs no frame, although fDispTxInfo
    // is still on.
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("Module : K50")});
    EXPECT_EQ(lastWrite(), (Bytes{0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D}));
    device->silenceNext();
    EXPECT_FALSE(cont->GetModelName(true));
    // A failed query adds no line, forced or not: the count stays at the one from before.
    EXPECT_EQ(memo.lineCount(), 1);
}

TEST_F(Commands, HeaderAndByteLinesFollowTheTransmitLog) {
    cont->fDispDebugInfo = true;
    // Keeps the receive dump out, so the exact list below holds the transmit side alone.
    cont->fDispRecInfo = false;
    device->replyNext(padded(accepted(), 9));
    cont->TxOnOff(0);
    EXPECT_EQ(memo.lines, (QStringList{QStringLiteral("TXON_OFF_CMD: "),
                                       QStringLiteral("02 00 4E 02 9E 00 03 F3 0D "),
                                       QStringLiteral("TX: 02 00 4E 02 9E 00 03 F3 0D ")}));
    memo.clear();
    // With the transmit log off the header disappears as well, even though the debug display is
    // still on.
    cont->fDispTxInfo = false;
    device->replyNext(padded(accepted(), 9));
    cont->TxOnOff(0);
    EXPECT_TRUE(memo.lines.isEmpty());
}

TEST_F(Commands, SetProgModeSendsTheCodeButNeverLogsIt) {
    cont->fDispDebugInfo = true;
    cont->fDispTxInfo = true;
    device->replyNext(padded(accepted({0x9B}), 6));
    EXPECT_TRUE(cont->SetProgMode());
    // The sub-command and the nine characters of the code make ten data bytes, hence the 17-byte
    // frame.
    Bytes payload{0x9B};
    for (char ch : QByteArray("NV7PROG01"))
        payload.push_back(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(lastWrite(), nv7::BuildRwFrame(0x4E, payload));
    EXPECT_EQ(lastWrite().size(), 17u);
    EXPECT_FALSE(cont->ProgModeRefused);
    // The receive dump of the reply still appears; the request appears only as its header.
    EXPECT_EQ(memo.lines.value(0), QStringLiteral("ST_PROG_MODE: "));
    EXPECT_EQ(memo.lines.last(), QStringLiteral("ACK Recieve"));
    // The log is searched for the code as text and for the start of the frame in hex, since either
    // form would give it away.
    EXPECT_FALSE(memo.all().contains(QStringLiteral("NV7PROG01")));
    EXPECT_FALSE(memo.all().contains(QStringLiteral("4E 0A 9B")));
    EXPECT_FALSE(memo.all().contains(QStringLiteral("4E 50 52")));  // "NPR" of the code

    device->replyNext(padded(refused({0x9B}), 6));
    // A refusal still returns true: the result says that the request went out, and ProgModeRefused
    // carries the answer.
    EXPECT_TRUE(cont->SetProgMode());
    EXPECT_TRUE(cont->ProgModeRefused);
    EXPECT_EQ(memo.lines.last(), QStringLiteral("Error"));

    device->silenceNext();
    const std::uint64_t start = clock.now();
    // Silence returns true as well, after the full 1500 ms, so a caller cannot read acceptance
    // from the result.
    EXPECT_TRUE(cont->SetProgMode());
    EXPECT_GE(elapsedSince(start), 1500u);
    EXPECT_LT(elapsedSince(start), 1530u);
    EXPECT_EQ(memo.lines.last(), QStringLiteral("Time Over(10)"));
}

// A R/W may answer the switch with only the six bytes the reply was always
// read by, and then talk boot mode: the answer counts at once, a refusal
// included. A whole frame, even one that comes in two pieces, is read whole.
TEST_F(Commands, SetProgModeTakesASixByteHeadAndAWholeFrameWhole) {
    struct Case {
        const char* name;
        Bytes first;
        Bytes rest;  // 30 ms after the first bytes
        bool refused;
    };
    // Eight bytes; its first six end with the ETX, without SUM and CR.
    const Bytes whole = accepted({0x9B});
    const Case cases[] = {
        {"accepted head", Bytes(whole.begin(), whole.begin() + 6), {}, false},
        {"refused head", {0x02, 0x00, 0x31, 0x01, 0x9B, 0x03}, {}, true},
        {"noise, then a head", {0xFF, 0x0D, 0x02, 0x00, 0x31, 0x01, 0x9B, 0x03}, {}, true},
        {"whole frame in two pieces", Bytes(whole.begin(), whole.begin() + 6),
         Bytes(whole.begin() + 6, whole.end()), false},
    };
    cont->fDispDebugInfo = true;
    cont->fDispTxInfo = false;
    cont->fDispRecInfo = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->replyNext(c.first);
        // Has to be scheduled before the call, as SetProgMode does its waiting inside. Cases
        // without a rest leave the line quiet after the head.
        if (!c.rest.empty())
            device->injectLater(c.rest, 35);
        const std::uint64_t start = clock.now();
        EXPECT_TRUE(cont->SetProgMode());
        // Far below the 1500 ms limit, so the head was taken as the answer and not waited out.
        EXPECT_LT(elapsedSince(start), 150u);
        EXPECT_EQ(cont->ProgModeRefused, c.refused);
        EXPECT_EQ(memo.lines.last(),
                  c.refused ? QStringLiteral("Error") : QStringLiteral("ACK Recieve"));
        // Bytes left in the buffer would be read as the start of the next reply, which after the
        // switch follows another protocol.
        EXPECT_EQ(cont->RxCount(), 0) << "nothing of the reply is left behind";
        // The cases share one link and one port, so time passes between them before the next reply
        // is queued.
        clock.advance(100);
    }
}

// A reply to the switch whole by its LEN but with another SUM is no answer;
// its line shows the frame, but nothing of what follows the echoed
// sub-command, should the R/W echo the code.
TEST_F(Commands, SetProgModesMismatchedReplyIsLoggedWithoutTheCode) {
    Bytes payload{0x9B};
    for (char ch : QByteArray("NV7PROG01"))
        payload.push_back(static_cast<std::uint8_t>(ch));
    Bytes echo = rwReply(0x30, payload);
    // The cast keeps the changed SUM within one byte. LEN, ETX and CR stay right, so the SUM is
    // the sole mismatch.
    echo[echo.size() - 2] = static_cast<std::uint8_t>(echo[echo.size() - 2] - 0x02);
    device->replyNext(echo);
    // The mismatch line appears even with the debug display off.
    cont->fDispDebugInfo = false;
    EXPECT_TRUE(cont->SetProgMode());
    EXPECT_FALSE(cont->ProgModeRefused);
    ASSERT_EQ(memo.lines.size(), 1);
    // The nine code bytes are masked and so is the SUM, which is computed from them; LEN,
    // sub-command, ETX and CR stay readable.
    EXPECT_EQ(memo.lines[0],
              QStringLiteral("応答フレーム不一致: LEN どおりに揃っていますが SUM が違います。"
                             "応答なしとして扱います: 02 00 30 0A 9B ** ** ** ** ** ** ** ** ** "
                             "03 ** 0D "));
}

// The program-mode reply carries its sub-command alone: when its SUM is off,
// the line shows both sums, as for any other reply, since there is no room
// in it for the code.
TEST_F(Commands, SetProgModesShortReplyWithAnotherSumShowsBothSums) {
    Bytes reply = accepted({0x9B});
    // The proper SUM is 02+00+30+01+9B+03 = D1, so the reply carries CF, and the line names both.
    reply[reply.size() - 2] = static_cast<std::uint8_t>(reply[reply.size() - 2] - 0x02);
    device->replyNext(reply);
    cont->fDispDebugInfo = false;
    EXPECT_TRUE(cont->SetProgMode());
    ASSERT_EQ(memo.lines.size(), 1);
    EXPECT_EQ(memo.lines[0],
              QStringLiteral("応答フレーム不一致: LEN どおりに揃っていますが SUM が違います（受信 "
                             "CF、STX～ETX の和 D1）。応答なしとして扱います: 02 00 30 01 9B 03 "
                             "CF 0D "));
}

// A reply whose ETX and CR are not where its LEN puts them (a R/W that frames
// another way, a byte added on the line) is named with its bytes, once.
TEST_F(Commands, AReplyWithoutEtxAndCrWhereItsLenPutsThemIsLogged) {
    Bytes reply = accepted({0x93, 'K', '5', '0', '5', ' ', ' ', ' ', ' ', ' '});
    // The extra byte goes in after the SUM was computed and LEN stays at 10, so what follows moves
    // up by one. The ETX is expected at index 4 + 10 = 14, which now holds a blank (20), and the
    // CR at index 16, which holds the SUM (57).
    reply.insert(reply.begin() + 5, 0x00);
    device->replyNext(reply);
    cont->fDispDebugInfo = false;
    EXPECT_FALSE(cont->GetModelName(false));
    ASSERT_EQ(memo.lines.size(), 1);
    EXPECT_EQ(memo.lines[0],
              QStringLiteral("応答フレーム不一致: LEN（10）の示す位置に ETX と CR がありません"
                             "（ETX の位置に 20、CR の位置に 57）。応答なしとして扱います: "
                             "02 00 30 0A 93 00 4B 35 30 35 20 20 20 20 20 03 57 "));
}

// On a line that echoes the host the frames with a code come back ahead of
// their replies. The receive log shows them as the capture shows the sent
// frame, the code and its SUM as "**", however the adapter splits them.
TEST_F(Commands, AnEchoedCodeIsMaskedInTheReceiveLog) {
    const QByteArray idText("NV7-ID-CODE-0001");
    TFlashWrRXCont::IdCodeBytes idCode{};
    // The sixteen characters fill the ID code from its start.
    std::copy(idText.begin(), idText.end(), idCode.begin());
    const QString mask = QStringLiteral("** ");
    // The echo each frame should leave in the log. For the program-mode code nine bytes and the
    // SUM are masked; for the ID code the 17 masks are its 16 bytes and the SUM, after a readable
    // length of 10 hex.
    const struct {
        const char* name;
        std::function<void(TFlashWrRXCont&)> send;
        QString echo;
        QByteArray code;
    } cases[] = {
        {"program-mode code", [](TFlashWrRXCont& c) { c.SetProgMode(); },
         QStringLiteral("02 00 4E 0A 9B ") + mask.repeated(9) + QStringLiteral("03 ** 0D "),
         "NV7PROG01"},
        {"ID code", [&idCode](TFlashWrRXCont& c) { c.IdCodeSend(idCode); },
         QStringLiteral("60 10 ") + mask.repeated(17), idText},
    };
    const struct {
        const char* name;
        nv7sim::LineShape shape;
    } lines[] = {
        {"byte by byte", {}},
        {"three bytes a piece", {1, 3, false, 1}},
        {"split at random", {4, 62, true, 7}},
    };
    for (const auto& line : lines) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(line.name) + ", " + c.name);
            // A new link and port for each case, so no half-read echo or masking state carries
            // over. The echo, line shape and log flags have to be set after this, on the new
            // objects.
            build(nv7test::demoAccessSettings);
            memo.lines.clear();
            device->echo = true;
            device->setLineShape(line.shape);
            cont->fDispDebugInfo = cont->fDispRecInfo = true;
            device->replyNext({0x06});
            c.send(*cont);
            // The rest of the line, read as the next command's wait would.
            for (const std::uint64_t end = clock.now() + 200; clock.now() < end;)
                cont->PollPause(10);
            QString received;
            int pieces = 0;
            for (const QString& logged : memo.lines) {
                if (logged.startsWith(QStringLiteral("RX: "))) {
                    // The pieces are joined without their "RX: " prefix, so the expected echo can
                    // be compared however the line was split.
                    received += logged.mid(4);
                    ++pieces;
                }
            }
            // A prefix is compared, because the reply follows the echo in the same log.
            EXPECT_TRUE(received.startsWith(c.echo)) << memo.all().toStdString();
            // Guards the test itself: with a single piece it would not show that the masking holds
            // across pieces.
            EXPECT_GT(pieces, 1) << "the echo came in one piece";
            const QString all = memo.lines.join(QLatin1Char('\n'));
            // Searches the whole log, transmit lines included, for the code as text and as spaced
            // hex in either case.
            for (const QByteArray& form : {c.code, c.code.toHex(' ').toUpper(), c.code.toHex(' ')})
                EXPECT_FALSE(all.contains(QString::fromLatin1(form))) << form.toStdString();
        }
    }
}

TEST_F(Commands, SetProgModeWithoutAValidCodeSendsNothingAndSaysWhy) {
    build([] {
        return nv7::parseAccessSettings("[access]\nProgramModeCode=TOO-LONG-CODE\n",
                                        QStringLiteral("/etc/xdg/nv7update/access.ini"));
    });
    // Clears what the new port may have recorded on opening, so that the check covers SetProgMode
    // alone.
    device->writes.clear();
    EXPECT_FALSE(cont->SetProgMode());
    EXPECT_TRUE(device->writes.empty());
    ASSERT_EQ(memo.lineCount(), 1);
    EXPECT_TRUE(memo.lines[0].contains(QStringLiteral("ProgramModeCode は 9 文字")));
    // The message names the setting and the length it needs but must not repeat the rejected
    // value, which may be a mistyped code.
    EXPECT_FALSE(memo.lines[0].contains(QStringLiteral("TOO-LONG")));
}

TEST_F(Commands, AClosedPortMakesEveryCommandRunIntoItsLimit) {
    cont->ClosePort();
    // An answer is ready, yet with the port closed it must not be received.
    device->replyNext(padded(accepted(), 9));
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->TxOnOff(1));
    // The closed port does not shorten the wait: the command still runs for its 1000 ms, though
    // nothing was written.
    EXPECT_GE(elapsedSince(start), 1000u);
    EXPECT_TRUE(device->writes.empty());
}

}  // namespace
