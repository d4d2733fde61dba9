/*
 * Pins the bytes exchanged with a CPU's boot program and the texts shown for them. The frame tests
 * build requests and compare them with literal bytes, the last being a sum that brings the frame's
 * total to a multiple of 256. The bit rate tests check the numbers that go into such a request
 * before they are laid out as bytes. Acknowledge codes, texts and the blank check have tables of
 * their own, and the tests share no state.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

#include "boot/BootProtocol.h"
#include "boot/BootTexts.h"
#include "link/FlashWrRx1.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies just the filled part of the frame, so that a comparison covers its length as well as its
// contents.
Bytes bytesOf(const nv7::BootFrame& frame) {
    return Bytes(frame.data(), frame.data() + frame.size);
}

// The sum is the two's complement of the total's low byte: 0x50 + 4 * 0xFF is 0x44C, and 0x100 -
// 0x4C gives 0xB4. An empty range and a total of 0x100 both give 0.
TEST(BootSum, TableOfFrames) {
    struct Case {
        Bytes bytes;
        std::uint8_t sum;
    };
    const Case cases[] = {
        {{}, 0x00},
        {{0x50, 0xFF, 0xFF, 0xFF, 0xFF}, 0xB4},
        {{0x20}, 0xE0},
        {{0x80, 0x80}, 0x00},
        {{0x3F, 0x07, 0x00, 0xC0, 0x00, 0x00, 0x02, 0x02, 0x01}, 0xF5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nv7::TFlashWrRXCont::BootSum(c.bytes.data(), c.bytes.size()), c.sum);
        Bytes frame = c.bytes;
        frame.push_back(c.sum);
        const unsigned total = std::accumulate(frame.begin(), frame.end(), 0u);
        EXPECT_EQ(total % 256, 0u);
    }
}

TEST(BootFrames, ByteExactRequests) {
    std::uint8_t data[256];
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const std::uint8_t mode = 0x07;

    struct Case {
        const char* name;
        nv7::BootFrame frame;
        Bytes expected;
    };
    // The address 0xFFFC0100 follows the command byte, high byte first. With 256 data bytes and
    // the sum the frame has 5 + 256 + 1 = 262 bytes.
    Bytes write256{0x50, 0xFF, 0xFC, 0x01, 0x00};
    write256.insert(write256.end(), data, data + 256);
    write256.push_back(nv7::BootFrameSum(write256.data(), write256.size()));
    // For a memory read the user boot flag changes the first byte from 0x52 to 0xFF and leaves the
    // layout alone. The end of programming has no data bytes, hence the null pointer.
    const Case cases[] = {
        {"clock mode", nv7::BuildBootDataFrame(0x11, &mode, 1), {0x11, 0x01, 0x07, 0xE7}},
        {"end of programming",
         nv7::BuildWrite256Frame(0xFFFFFFFF, nullptr),
         {0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4}},
        {"programming", nv7::BuildWrite256Frame(0xFFFC0100, data), write256},
        {"memory read",
         nv7::BuildMemoryReadFrame(0x01, 0xFFFC0000, 256, false),
         {0x52, 0x09, 0x01, 0xFF, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xA8}},
        {"memory read, user boot",
         nv7::BuildMemoryReadFrame(0x01, 0xFFFA0000, 256, true),
         {0xFF, 0x09, 0x01, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFD}},
        {"lock bit status",
         nv7::BuildLockBitFrame(0x71, 0xFFFEFFFF),
         {0x71, 0x04, 0x01, 0xFE, 0xFF, 0xFF, 0x8E}},
        {"new bit rate RX231",
         nv7::BuildNewBitRateFrame({0x00C0, 0, 2, 1}),
         {0x3F, 0x07, 0x00, 0xC0, 0x00, 0x00, 0x02, 0x02, 0x01, 0xF5}},
        {"new bit rate RX63T",
         nv7::BuildNewBitRateFrame({0x00C0, 0x054C, 4, 2}),
         {0x3F, 0x07, 0x00, 0xC0, 0x05, 0x4C, 0x02, 0x04, 0x02, 0xA1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytesOf(c.frame), c.expected) << c.name;
    EXPECT_EQ(write256.size(), 262u);
}

TEST(BootFrames, WipeClearsEveryByte) {
    const std::uint8_t code[16] = {'N', 'V', '7', '-', 'I', 'D'};
    nv7::BootFrame frame = nv7::BuildBootDataFrame(0x60, code, 16);
    // Command, length, 16 data bytes and the sum make 19.
    ASSERT_EQ(frame.size, 19u);
    frame.wipe();
    EXPECT_EQ(frame.size, 0u);
    // Goes over the whole buffer, since size is already 0 here and would hide bytes left behind.
    for (std::uint8_t b : frame.bytes)
        ASSERT_EQ(b, 0);
}

TEST(NewBitRateEncoding, TableOfSettings) {
    struct Case {
        const char* name;
        std::int32_t cpu;
        std::int32_t bps;
        float freq;
        std::uint8_t teibai1, teibai2;
        nv7::NewBitRateFields expected;
    };
    // The rate counts units of 100 bit/s, cut to 16 bits: 19250 gives 192 (0x00C0), while 6553600
    // gives 65536 and so 0. The frequency is in hundredths, truncated and held within 0 to 0xFFFF.
    // 8.2f is really about 8.1999998, so its hundredfold yields 819; a product rounded to float
    // would give 820.
    const Case cases[] = {
        {"defaults RX231", 5, 19200, 13.56f, 4, 2, {0x00C0, 0, 2, 1}},
        {"RX231 ignores the settings", 5, 115200, 20.0f, 8, 4, {0x0480, 0, 2, 1}},
        {"defaults RX63T", 7, 19200, 13.56f, 4, 2, {0x00C0, 1356, 4, 2}},
        {"RX630 remainder of the rate dropped", 6, 19250, 12.0f, 4, 2, {0x00C0, 1200, 4, 2}},
        {"frequency truncated, never rounded", 7, 9600, 8.2f, 4, 2, {0x0060, 819, 4, 2}},
        {"rate cut to 16 bits", 7, 6553600, 1.0f, 1, 1, {0x0000, 100, 1, 1}},
        {"negative frequency clamps to 0", 7, 9600, -3.0f, 1, 1, {0x0060, 0, 1, 1}},
        {"huge frequency clamps to 0xFFFF", 7, 9600, 1000.0f, 1, 1, {0x0060, 0xFFFF, 1, 1}},
    };
    for (const Case& c : cases) {
        nv7::TFlashWrConfig config;
        config.fCPUType = c.cpu;
        config.BPSspeed = c.bps;
        config.freq = c.freq;
        config.teibai1 = c.teibai1;
        config.teibai2 = c.teibai2;
        const nv7::NewBitRateFields f = nv7::EncodeNewBitRate(config);
        EXPECT_EQ(f.rate, c.expected.rate) << c.name;
        EXPECT_EQ(f.frequency, c.expected.frequency) << c.name;
        EXPECT_EQ(f.ratio1, c.expected.ratio1) << c.name;
        EXPECT_EQ(f.ratio2, c.expected.ratio2) << c.name;
    }
}

// The second argument decides where frequency and ratios come from, whatever the CPU type. nullopt
// takes them from the settings, even for type 5, which ignores those in the one-argument call;
// FixedRatios brings its own pair and sends frequency 0.
TEST(NewBitRateEncoding, TheRatioChoiceOverridesTheCpuType) {
    nv7::TFlashWrConfig config;
    config.BPSspeed = 38400;
    config.freq = 20.0f;
    config.teibai1 = 8;
    config.teibai2 = 4;
    struct Case {
        std::int32_t cpu;
        std::optional<nv7::FixedRatios> fixed;
        nv7::NewBitRateFields expected;
    };
    const Case cases[] = {
        {5, std::nullopt, {0x0180, 2000, 8, 4}},
        {7, nv7::FixedRatios{2, 1}, {0x0180, 0, 2, 1}},
        {5, nv7::FixedRatios{3, 5}, {0x0180, 0, 3, 5}},
        {6, std::nullopt, {0x0180, 2000, 8, 4}},
    };
    for (const Case& c : cases) {
        config.fCPUType = c.cpu;
        const nv7::NewBitRateFields f = nv7::EncodeNewBitRate(config, c.fixed);
        EXPECT_EQ(f.rate, c.expected.rate) << c.cpu;
        EXPECT_EQ(f.frequency, c.expected.frequency) << c.cpu;
        EXPECT_EQ(f.ratio1, c.expected.ratio1) << c.cpu;
        EXPECT_EQ(f.ratio2, c.expected.ratio2) << c.cpu;
    }
}

// The bytes each CPU's boot program answers with, through the table.
TEST(BootAcks, DependOnTheCpu) {
    struct Case {
        std::int32_t cpu;
        std::uint8_t deviceSelect, idCode;
        Bytes acceptedStates, refusedStates;
    };
    // Type 5 swaps 0x06 and 0x26 against types 6 and 7, so a state byte accepted from one is
    // refused from the other. 0x46 acknowledges the device selection on type 5 but is no accepted
    // state.
    const Case cases[] = {
        {5, 0x46, 0x06, {0x06, 0x16}, {0x26, 0x00, 0x46}},
        {6, 0x06, 0x26, {0x26, 0x16}, {0x06, 0x00}},
        {7, 0x06, 0x26, {0x26, 0x16}, {0x06, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nv7::CpuOfType(c.cpu).deviceSelectAck, c.deviceSelect) << c.cpu;
        EXPECT_EQ(nv7::CpuOfType(c.cpu).idCodeAck, c.idCode) << c.cpu;
        for (std::uint8_t s : c.acceptedStates)
            EXPECT_TRUE(nv7::TransitionAccepted(c.cpu, s));
        for (std::uint8_t s : c.refusedStates)
            EXPECT_FALSE(nv7::TransitionAccepted(c.cpu, s));
    }
}

TEST(BootTexts, StatusAndErrorTables) {
    struct Case {
        std::uint8_t code;
        const char* text;
    };
    const Case statuses[] = {
        {0x11, "デバイス選択待ち"},
        {0x1F, "書き込み消去ホストコマンド待ち状態への遷移待ち（ビットレート選択完了）"},
        {0x3F, "書き込み消去ホストコマンド待ち"},
        {0x5F, "消去ブロック指定待ち"},
        {0x20, "????"},
        {0x00, "????"},
    };
    for (const Case& c : statuses)
        EXPECT_EQ(nv7::BootStatusText(c.code), QString::fromUtf8(c.text));
    // 0x00 has a text here but is unknown as a status. 0x12 and 0x81 lie next to known codes, so
    // the lookup has to match exactly.
    const Case errors[] = {
        {0x00, "エラーなし"},     {0x11, "サムチェックエラー"},
        {0x2B, "データ長エラー"}, {0x54, "選択処理エラー"},
        {0x80, "コマンドエラー"}, {0xFF, "ビットレート合わせ込み確認エラー"},
        {0x12, "????"},           {0x81, "????"},
    };
    for (const Case& c : errors)
        EXPECT_EQ(nv7::BootErrorText(c.code), QString::fromUtf8(c.text));
}

TEST(BootTexts, GroupedTwoDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // Rounding comes before grouping: 999.999 becomes 1000.00 and so gains a comma.
    const Case cases[] = {
        {1234.5, "1,234.50"},  {13.56f, "13.56"},      {0.0, "0.00"},
        {0.05, "0.05"},        {8.2f, "8.20"},         {1234567.891, "1,234,567.89"},
        {999.999, "1,000.00"}, {-1234.5, "-1,234.50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nv7::FormatGroupedTwoDecimals(c.value), QString::fromUtf8(c.text)) << c.value;
    }
}

TEST(IsNotBlank, AnyByteOtherThanFF) {
    Bytes block(256, 0xFF);
    EXPECT_FALSE(nv7::TFlashWrRXCont::IsNotBlank(block.data(), block.size()));
    EXPECT_FALSE(nv7::TFlashWrRXCont::IsNotBlank(block.data(), 0));
    for (std::size_t at : {std::size_t{0}, std::size_t{128}, std::size_t{255}}) {
        block.assign(256, 0xFF);
        block[at] = 0xFE;
        EXPECT_TRUE(nv7::TFlashWrRXCont::IsNotBlank(block.data(), block.size())) << at;
        // Cut off just before the changed byte, the block is still blank, so the scan must stop at
        // the given length.
        EXPECT_EQ(nv7::TFlashWrRXCont::IsNotBlank(block.data(), at), false) << at;
    }
}

}  // namespace
