#include <gtest/gtest.h>

#include "boot_fixture.h"

namespace {

using nv7test::Bytes;
using nv7test::sizedReply;

class BootConnect : public nv7test::BootFixture {
  protected:
    // The boot program's answers up to the end of the device selection.
    void scriptMatchAndDevice(std::uint8_t deviceAck) {
        device->replyNext({0x00});
        device->replyNext({0xE6});
        ackNext(deviceAck);
    }
    std::vector<std::uint64_t> gapsBetweenWrites() const {
        std::vector<std::uint64_t> gaps;
        for (std::size_t i = 1; i < device->writeTimes.size(); ++i) {
            gaps.push_back(device->writeTimes[i] - device->writeTimes[i - 1]);
        }
        return gaps;
    }
};

// ---- bit-rate matching ------------------------------------------------------------

TEST_F(BootConnect, SilentDeviceGetsThirtyZerosFiftyMillisecondsApart) {
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->BitRateMatch());
    ASSERT_EQ(device->writes.size(), 30u);
    for (const Bytes& w : device->writes)
        EXPECT_EQ(w, Bytes{0x00});
    EXPECT_EQ(device->writeTimes.front() - start, 100u);
    for (std::uint64_t gap : gapsBetweenWrites())
        EXPECT_EQ(gap, 50u);
}

TEST_F(BootConnect, EchoOfTheFirstZeroStopsTheZerosAndConfirms) {
    device->replyNext({0x00}, 20);
    device->replyNext({0xE6});
    EXPECT_TRUE(cont->BitRateMatch());
    ASSERT_EQ(device->writes.size(), 2u);
    EXPECT_EQ(device->writes[0], Bytes{0x00});
    EXPECT_EQ(device->writes[1], Bytes{0x55});
}

TEST_F(BootConnect, EchoAfterSeveralZerosStillMatches) {
    for (int i = 0; i < 4; ++i)
        device->silenceNext();
    device->replyNext({0x00});
    device->replyNext({0xE6});
    EXPECT_TRUE(cont->BitRateMatch());
    EXPECT_EQ(device->writes.size(), 6u);
}

TEST_F(BootConnect, MatchFailures) {
    struct Case {
        const char* name;
        Bytes firstAnswer;
        Bytes confirmAnswer;
        std::size_t writes;
    };
    const Case cases[] = {
        {"first byte not 0x00", {0x01, 0x00, 0x00}, {0xE6}, 1},
        {"confirmation not 0xE6", {0x00}, {0xFF}, 2},
        {"confirmation missing", {0x00}, {}, 2},
    };
    for (const Case& c : cases) {
        build(kRx231);
        device->replyNext(c.firstAnswer);
        device->replyNext(c.confirmAnswer);
        EXPECT_FALSE(cont->BitRateMatch()) << c.name;
        EXPECT_EQ(device->writes.size(), c.writes) << c.name;
    }
}

// ---- the whole set-up ----------------------------------------------------------------

TEST_F(BootConnect, Rx231FramesAndValueLines) {
    cont->FlashWrConfig.teibai1 = 8;  // the RX231 frame ignores the settings' ratios
    cont->FlashWrConfig.teibai2 = 4;
    scriptMatchAndDevice(0x46);
    ackNext();
    ackNext();
    EXPECT_TRUE(cont->BootConnect());
    const std::vector<Bytes> expected = {
        {0x00},
        {0x55},
        {0x10, 0x04, '8', 'a', '0', '2', 0xF1},
        {0x3F, 0x07, 0x00, 0xC0, 0x00, 0x00, 0x02, 0x02, 0x01, 0xF5},
        {0x06},
    };
    EXPECT_EQ(device->writes, expected);
    EXPECT_EQ(cont->FlashWrConfig.teibai1, 2);
    EXPECT_EQ(cont->FlashWrConfig.teibai2, 1);
    EXPECT_EQ(memo.lines,
              (QStringList{QStringLiteral("SPEED :19200"), QStringLiteral("FREQ :13.56MHz"),
                           QStringLiteral("逓倍比１ :2"), QStringLiteral("逓倍比２ :1")}));
}

TEST_F(BootConnect, Rx63TSelectsTheFirstClockMode) {
    build(kRx63T);
    cont->FlashWrConfig.freq = 1234.5f;  // too high for the field, which then holds its maximum
    cont->FlashWrConfig.BPSspeed = 115200;
    scriptMatchAndDevice(0x06);
    device->replyNext(sizedReply(0x31, {0x02, 0x00}));
    ackNext();
    ackNext();
    ackNext();
    EXPECT_TRUE(cont->BootConnect());
    ASSERT_EQ(device->writes.size(), 7u);
    EXPECT_EQ(device->writes[2], (Bytes{0x10, 0x04, '7', 'n', '0', '5', 0xE2}));
    EXPECT_EQ(device->writes[3], Bytes{0x21});
    EXPECT_EQ(device->writes[4], (Bytes{0x11, 0x01, 0x02, 0xEC}));
    EXPECT_EQ(nv7test::bytesOf(nv7::BuildNewBitRateFrame({0x0480, 0xFFFF, 4, 2})),
              device->writes[5]);
    EXPECT_EQ(memo.lines,
              (QStringList{QStringLiteral("SPEED :115200"), QStringLiteral("FREQ :1,234.50MHz"),
                           QStringLiteral("逓倍比１ :4"), QStringLiteral("逓倍比２ :2")}));
}

TEST_F(BootConnect, FailureRows) {
    struct Case {
        const char* name;
        std::int32_t cpu;
        std::vector<Bytes> replies;  // one per write; empty: silence
        QStringList lines;
        std::size_t writes;
    };
    const QStringList valueLines{QStringLiteral("SPEED :19200"), QStringLiteral("FREQ :13.56MHz"),
                                 QStringLiteral("逓倍比１ :2"), QStringLiteral("逓倍比２ :1")};
    const Case cases[] = {
        // A failed step does not stop the later selections: each logs its own line.
        {"no answer to bit-rate matching",
         kRx231,
         {},
         {QStringLiteral("NG: ビットレート合わせ込み"), QStringLiteral("NG: デバイス選択")},
         31},
        {"RX231 device selection answered 0x06",
         kRx231,
         {{0x00}, {0xE6}, {0x06}},
         {QStringLiteral("NG: デバイス選択")},
         3},
        {"device selection error response",
         kRx63T,
         {{0x00}, {0xE6}, {0x90, 0x21}},
         {QStringLiteral("エラーコード: 21"), QStringLiteral("NG: デバイス選択")},
         4},
        {"clock mode inquiry fails without a line",
         kRx63T,
         {{0x00}, {0xE6}, {0x06}, {0x31, 0x01, 0x00, 0x00}},
         {},
         4},
        {"clock mode selection refused",
         kRx630,
         {{0x00}, {0xE6}, {0x06}, sizedReply(0x31, {0x00}), {0x91, 0x22}},
         {QStringLiteral("エラーコード: 22"), QStringLiteral("NG: クロックモード選択")},
         5},
        {"new bit rate refused",
         kRx231,
         {{0x00}, {0xE6}, {0x46}, {0xBF, 0x24}},
         QStringList{QStringLiteral("エラーコード: 24")} + valueLines +
             QStringList{QStringLiteral("NG: 新ビットレート選択")},
         4},
        {"confirmation missing",
         kRx231,
         {{0x00}, {0xE6}, {0x46}, {0x06}, {}},
         valueLines + QStringList{QStringLiteral("NG: 新ビットレート選択")},
         5},
    };
    for (const Case& c : cases) {
        build(c.cpu);
        for (const Bytes& r : c.replies)
            device->replyNext(r);
        EXPECT_FALSE(cont->BootConnect()) << c.name;
        EXPECT_EQ(memo.lines, c.lines) << c.name;
        EXPECT_EQ(device->writes.size(), c.writes) << c.name;
    }
}

TEST_F(BootConnect, NewBitRateFailureLineIsForced) {
    cont->fDispDebugInfo = false;
    scriptMatchAndDevice(0x46);
    device->silenceNext();
    EXPECT_FALSE(cont->BootConnect());
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("NG: 新ビットレート選択")});
}

// ---- ID code check ---------------------------------------------------------------

Bytes idCodeFrame(const char* code) {
    Bytes frame;
    frame.reserve(19);
    frame.insert(frame.end(), {0x60, 0x10});
    frame.insert(frame.end(), code, code + 16);
    frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
    return frame;
}

TEST_F(BootConnect, IdCodeCheckTable) {
    const Bytes code1 = idCodeFrame("NV7-ID-CODE-0001");
    const Bytes code2 = idCodeFrame("NV7-ID-CODE-0002");
    struct Case {
        const char* name;
        std::int32_t cpu;
        bool userBoot;
        Bytes replies;  // state byte, then one answer per ID code frame
        bool ok;
        std::vector<Bytes> frames;
    };
    const Case cases[] = {
        {"RX63T not protected", kRx63T, true, {0x26}, true, {{0x40}}},
        {"RX231 not protected", kRx231, true, {0x06}, true, {{0x40}}},
        {"RX231 refuses 0x26", kRx231, true, {0x26}, false, {{0x40}}},
        {"code 1 accepted in user boot", kRx231, true, {0x16, 0x06}, true, {{0x40}, code1}},
        {"code 2 first outside user boot", kRx63T, false, {0x16, 0x26}, true, {{0x40}, code2}},
        {"second code accepted", kRx63T, true, {0x16, 0xE0, 0x26}, true, {{0x40}, code1, code2}},
        {"both rejected", kRx231, true, {0x16, 0xE0, 0xE0}, false, {{0x40}, code1, code2}},
        {"RX63T ACK 0x06 is a rejection",
         kRx63T,
         false,
         {0x16, 0x06, 0x06},
         false,
         {{0x40}, code2, code1}},
    };
    for (const Case& c : cases) {
        build(c.cpu);
        cont->fDispTxInfo = true;
        for (std::uint8_t r : c.replies) {
            // A rejection is an error response: its code follows.
            device->replyNext(r == 0xE0 ? Bytes{0xE0, 0x11} : Bytes{r});
        }
        EXPECT_EQ(cont->IdCodeCheck(c.userBoot), c.ok) << c.name;
        EXPECT_EQ(device->writes, c.frames) << c.name;
        EXPECT_EQ(logged(QStringLiteral("NG: ID コードチェック")), !c.ok) << c.name;
        for (const QString& line : memo.lines) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("TX: 60"))) << c.name;
            EXPECT_FALSE(line.contains(QStringLiteral("NV7-ID"))) << c.name;
        }
    }
}

TEST_F(BootConnect, TransitionWithoutAnswerFails) {
    device->silenceNext();
    EXPECT_FALSE(cont->IdCodeCheck(true));
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("NG: ID コードチェック")});
}

TEST_F(BootConnect, MissingOrMalformedIdCodeIsNeverSent) {
    struct Case {
        const char* name;
        const char* file;
        bool userBoot;
        Bytes replies;
        std::size_t idFrames;
    };
    const Case cases[] = {
        {"code 1 missing",
         "[access]\nProgramModeCode=NV7PROG01\nIdCode2=NV7-ID-CODE-0002\n",
         true,
         {0x16},
         0},
        {"code 1 too short",
         "[access]\nIdCode1=SHORT\nIdCode2=NV7-ID-CODE-0002\n",
         true,
         {0x16},
         0},
        {"code 2 missing after code 1 rejected",
         "[access]\nIdCode1=NV7-ID-CODE-0001\n",
         true,
         {0x16, 0x15, 0x11},
         1},
    };
    for (const Case& c : cases) {
        const QByteArray text(c.file);
        build(kRx231,
              [text] { return nv7::parseAccessSettings(text, QStringLiteral("test.ini")); });
        cont->fDispDebugInfo = false;  // the problem line shows all the same
        for (std::uint8_t r : c.replies)
            device->replyNext({r});
        EXPECT_FALSE(cont->IdCodeCheck(c.userBoot)) << c.name;
        EXPECT_EQ(device->writes.size(), 1 + c.idFrames) << c.name;
        ASSERT_EQ(memo.lines.size(), 1) << c.name;
        EXPECT_TRUE(memo.lines[0].startsWith(QStringLiteral("NG: ID コードチェック: IdCode")))
            << c.name;
        EXPECT_TRUE(memo.lines[0].contains(QStringLiteral("test.ini"))) << c.name;
        EXPECT_FALSE(memo.lines[0].contains(QStringLiteral("SHORT"))) << c.name;
    }
}

}  // namespace
