#include <gtest/gtest.h>

#include "boot_fixture.h"

namespace {

using nv7test::Bytes;
using nv7test::longReply;

class BootFlash : public nv7test::BootFixture {
  protected:
    // The blank check of an area that holds data: error response 0x52.
    void scriptNotBlankAndSelected() {
        device->replyNext({0xCD, 0x52});
        ackNext();
    }
    void putImage(std::uint32_t address, std::uint8_t value, std::size_t count = 1) {
        const Bytes bytes(count, value);
        cont->RomImage.seek(address - cont->RomStart);
        cont->RomImage.write(bytes.data(), bytes.size());
    }
    Bytes imageBlock(std::uint32_t address) const {
        const auto& image = cont->RomImage.bytes();
        const auto from = image.begin() + (address - cont->RomStart);
        return Bytes(from, from + 256);
    }
    static std::uint32_t addressOf(const Bytes& frame, std::size_t at) {
        return std::uint32_t{frame[at]} << 24 | std::uint32_t{frame[at + 1]} << 16 |
               std::uint32_t{frame[at + 2]} << 8 | frame[at + 3];
    }
    std::vector<std::uint32_t> programmedAddresses() const {
        std::vector<std::uint32_t> addresses;
        for (const Bytes& w : device->writes) {
            if (w[0] == 0x50)
                addresses.push_back(addressOf(w, 1));
        }
        return addresses;
    }
    bool gaugeClimbsTo100() const {
        const auto& g = display.gauge;
        return !g.empty() && g.front() == 0 && g.back() == 100 &&
               std::is_sorted(g.begin(), g.end());
    }
};

// ---- erasure ---------------------------------------------------------------------

TEST_F(BootFlash, BlankAreaIsNotErased) {
    ackNext();
    EXPECT_TRUE(cont->EraseUserArea(true));
    EXPECT_EQ(device->writes, std::vector<Bytes>{{0x4D}});
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("User ROM : BLANK")});
}

TEST_F(BootFlash, EraseFramesPerCpuAndMode) {
    struct Case {
        const char* name;
        std::int32_t cpu;
        std::int32_t romSize;
        bool userBoot;
        std::vector<std::uint32_t> targets;  // block addresses, or numbers
    };
    std::vector<std::uint32_t> rx231UserBoot, rx231All, numbers4, numbers0;
    for (std::uint32_t a = 0xFFFFB800; a >= 0xFFFC0000; a -= 0x800)
        rx231UserBoot.push_back(a);
    for (std::uint32_t a = 0xFFFFF800; a >= 0xFFFC0000; a -= 0x800)
        rx231All.push_back(a);
    for (std::uint32_t n = 4; n < 30; ++n)
        numbers4.push_back(n);
    for (std::uint32_t n = 0; n < 30; ++n)
        numbers0.push_back(n);
    ASSERT_EQ(rx231UserBoot.size(), 120u);
    ASSERT_EQ(rx231All.size(), 128u);
    const Case cases[] = {
        {"RX231 user boot", kRx231, 11, true, rx231UserBoot},
        {"RX231 whole area", kRx231, 11, false, rx231All},
        {"RX63T user boot", kRx63T, 11, true, numbers4},
        {"RX630 whole area, 512K", kRx630, 14, false, numbers0},
        {"RX63T whole area, 64K", kRx63T, 7, false, numbers0},
    };
    for (const Case& c : cases) {
        build(c.cpu);
        cont->SetCpuRomSize(c.cpu, c.romSize);
        display.gauge.clear();
        scriptNotBlankAndSelected();
        ackNext(0x06, static_cast<int>(c.targets.size()) + 1);
        EXPECT_TRUE(cont->EraseUserArea(c.userBoot)) << c.name;

        const std::vector<Bytes>& w = device->writes;
        ASSERT_EQ(w.size(), c.targets.size() + 3) << c.name;
        EXPECT_EQ(w[1], Bytes{0x48}) << c.name;
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            const Bytes& frame = w[i + 2];
            const std::uint32_t target = c.cpu == kRx231 ? addressOf(frame, 2) : frame[2];
            ASSERT_EQ(target, c.targets[i]) << c.name << " frame " << i;
        }
        EXPECT_EQ(w.back(), c.cpu == kRx231 ? (Bytes{0x59, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xA7})
                                            : (Bytes{0x58, 0x01, 0xFF, 0xA8}))
            << c.name;
        EXPECT_TRUE(logged(QStringLiteral("エラーコード: 52"))) << c.name;
        EXPECT_TRUE(logged(QStringLiteral("User ROM : NO BLANK"))) << c.name;
        EXPECT_EQ(memo.lines.back(), QStringLiteral("OK: 消去")) << c.name;
        EXPECT_TRUE(gaugeClimbsTo100()) << c.name;
    }
}

TEST_F(BootFlash, FailedBlockStillEndsTheErasure) {
    struct Case {
        std::int32_t cpu;
        int goodBlocks;
        QString failLine;
        Bytes endFrame;
        QString lastGoodLine;
    };
    const Case cases[] = {
        {kRx231,
         5,
         QStringLiteral("5Erase 失敗 : 0x00000005"),
         {0x59, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xA7},
         QString()},
        {kRx63T,
         3,
         QStringLiteral("7Erase 失敗"),
         {0x58, 0x01, 0xFF, 0xA8},
         QStringLiteral("6Erase 成功")},
    };
    for (const Case& c : cases) {
        build(c.cpu);
        scriptNotBlankAndSelected();
        ackNext(0x06, c.goodBlocks);
        device->replyNext({0xD8, 0x51});
        ackNext();
        EXPECT_FALSE(cont->EraseUserArea(true)) << c.cpu;
        EXPECT_EQ(device->writes.size(), 2u + c.goodBlocks + 2) << c.cpu;
        EXPECT_EQ(device->writes.back(), c.endFrame) << c.cpu;
        EXPECT_TRUE(logged(c.failLine)) << c.cpu;
        if (!c.lastGoodLine.isEmpty()) {
            EXPECT_TRUE(logged(c.lastGoodLine)) << c.cpu;
        }
        EXPECT_EQ(memo.lines.back(), QStringLiteral("NG: 消去")) << c.cpu;
    }
}

TEST_F(BootFlash, EraseSelectionRefused) {
    device->replyNext({0xCD, 0x52});
    device->replyNext({0xC8, 0x54});
    EXPECT_FALSE(cont->EraseUserArea(true));
    EXPECT_EQ(device->writes.size(), 2u);
    EXPECT_EQ(memo.lines.back(), QStringLiteral("NG: 消去選択"));
}

// ---- programming -------------------------------------------------------------------

TEST_F(BootFlash, ProgramsNonBlankBlocksBelowTheUserBootProgram) {
    putImage(0xFFFC0000, 0x11);
    putImage(0xFFFC12FF, 0x22);       // last byte of a block
    putImage(0xFFFFBF00, 0x33, 256);  // the last block that may be written
    putImage(0xFFFFC000, 0x44, 64);   // the user boot program's area
    ackNext(0x06, 5);
    EXPECT_TRUE(cont->ProgramUserArea(&display, true));
    EXPECT_EQ(device->writes.front(), Bytes{0x43});
    EXPECT_EQ(programmedAddresses(),
              (std::vector<std::uint32_t>{0xFFFC0000, 0xFFFC1200, 0xFFFFBF00, 0xFFFFFFFF}));
    for (const Bytes& w : device->writes) {
        if (w[0] != 0x50 || w.size() != 262)
            continue;
        EXPECT_EQ(Bytes(w.begin() + 5, w.end() - 1), imageBlock(addressOf(w, 1)));
    }
    EXPECT_EQ(device->writes.back(), (Bytes{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4}));
    EXPECT_EQ(memo.lines.back(), QStringLiteral("OK: Prog"));

    // 960 blocks: the gauge after the first and the tenth, the address label.
    ASSERT_EQ(display.gauge.size(), 961u);
    EXPECT_EQ(display.gauge[1], 0);
    EXPECT_EQ(display.gauge[10], 1);
    EXPECT_TRUE(gaugeClimbsTo100());
    ASSERT_EQ(display.addresses.size(), 960);
    EXPECT_EQ(display.addresses.front(), QStringLiteral("FFFC0000"));
    EXPECT_EQ(display.addresses.back(), QStringLiteral("FFFFBF00"));
}

TEST_F(BootFlash, WholeAreaOutsideUserBootMode) {
    putImage(0xFFFFFF00, 0x55);
    ackNext(0x06, 3);
    EXPECT_TRUE(cont->ProgramUserArea(nullptr, false));
    EXPECT_EQ(programmedAddresses(), (std::vector<std::uint32_t>{0xFFFFFF00, 0xFFFFFFFF}));
    EXPECT_TRUE(display.addresses.isEmpty());  // no label given
    EXPECT_EQ(display.gauge.size(), 1025u);
}

TEST_F(BootFlash, BlankImageSendsOnlyTheFrame) {
    ackNext(0x06, 2);
    EXPECT_TRUE(cont->ProgramUserArea(&display, true));
    EXPECT_EQ(device->writes, (std::vector<Bytes>{{0x43}, {0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4}}));
    EXPECT_TRUE(gaugeClimbsTo100());

    device->writes.clear();
    EXPECT_TRUE(cont->VerifyUserArea(&display, false));
    EXPECT_TRUE(device->writes.empty());
    EXPECT_EQ(memo.lines.back(), QStringLiteral("OK: Verify"));
}

TEST_F(BootFlash, ProgrammingFailures) {
    putImage(0xFFFC0000, 0x01);
    putImage(0xFFFC0400, 0x02);
    putImage(0xFFFC0800, 0x03);

    ackNext();
    ackNext();
    device->replyNext({0xD0, 0x53});  // second block refused
    EXPECT_FALSE(cont->ProgramUserArea(&display, true));
    EXPECT_EQ(programmedAddresses(), (std::vector<std::uint32_t>{0xFFFC0000, 0xFFFC0400}));
    EXPECT_EQ(memo.lines.mid(memo.lines.size() - 3),
              (QStringList{QStringLiteral("エラーコード: 53"), QStringLiteral("Write 失敗"),
                           QStringLiteral("NG: Prog")}));

    device->writes.clear();
    device->replyNext({0xC3, 0x54});
    EXPECT_FALSE(cont->ProgramUserArea(&display, true));
    EXPECT_EQ(device->writes.size(), 1u);
    EXPECT_EQ(memo.lines.back(), QStringLiteral("NG: ユーザ領域書き込み選択"));
}

// ---- verification -----------------------------------------------------------------

TEST_F(BootFlash, VerifyRetriesAReadThatDiffers) {
    putImage(0xFFFC0100, 0x5A, 256);
    putImage(0xFFFD0000, 0xA5, 16);
    Bytes wrong = imageBlock(0xFFFC0100);
    wrong[17] ^= 0x01;
    device->replyNext(longReply(wrong));
    device->replyNext(longReply(imageBlock(0xFFFC0100)));
    device->replyNext(longReply(imageBlock(0xFFFD0000)));
    EXPECT_TRUE(cont->VerifyUserArea(&display, false));
    ASSERT_EQ(device->writes.size(), 3u);
    EXPECT_EQ(device->writes[0],
              nv7test::bytesOf(nv7::BuildMemoryReadFrame(1, 0xFFFC0100, 256, false)));
    EXPECT_EQ(device->writes[2][0], 0x52);
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("OK: Verify")});
    EXPECT_TRUE(gaugeClimbsTo100());
}

TEST_F(BootFlash, VerifyGivesUpAfterThreeAttempts) {
    struct Case {
        const char* name;
        std::vector<Bytes> replies;
        int readFailLines;
    };
    // 0xAE is the SUM of an empty reply, so that reply leaves the buffer
    // looking exactly like the block after an earlier good read.
    putImage(0xFFFC0000, 0xAE, 256);
    Bytes wrong = imageBlock(0xFFFC0000);
    wrong[0] = 0xAF;
    Bytes badSum = longReply(imageBlock(0xFFFC0000));
    badSum.back() ^= 0xFF;
    const Case cases[] = {
        {"data differ", {longReply(wrong), longReply(wrong), longReply(wrong)}, 0},
        {"no answer", {{}, {}, {}}, 3},
        {"SUM mismatch", {badSum, badSum, badSum}, 3},
        // A short reply must not be compared against bytes of an earlier read.
        {"short reply", {longReply({}), longReply({}), longReply({})}, 0},
    };
    for (const Case& c : cases) {
        // Fill the reply buffer with the right data first.
        device->replyNext(longReply(imageBlock(0xFFFC0000)));
        std::int32_t length = 0;
        ASSERT_TRUE(cont->MemoryRead(1, 0xFFFC0000, 256, false, length));
        memo.lines.clear();
        device->writes.clear();
        for (const Bytes& r : c.replies)
            device->replyNext(r);
        EXPECT_FALSE(cont->VerifyUserArea(&display, false)) << c.name;
        EXPECT_EQ(device->writes.size(), 3u) << c.name;
        EXPECT_EQ(memo.lines.count(QStringLiteral("Read 失敗")), c.readFailLines) << c.name;
        EXPECT_EQ(memo.lines.back(), QStringLiteral("NG: Verify")) << c.name;
    }
}

TEST_F(BootFlash, ImageShorterThanAnEnlargedWindowCountsAsBlank) {
    putImage(0xFFFFFF00, 0x12, 256);  // the image's last block, for the 256K window
    cont->SetCpuRomSize(kRx231, 14);  // 512K: the image now ends half-way
    ASSERT_EQ(cont->RomImage.size(), 0x40000u);
    ackNext(0x06, 3);  // the selection, the one block, the end of programming
    EXPECT_TRUE(cont->ProgramUserArea(&display, false));
    // Byte k of the image belongs to RomStart + k; nothing beyond it is written.
    EXPECT_EQ(programmedAddresses(), (std::vector<std::uint32_t>{0xFFFBFF00, 0xFFFFFFFF}));
    EXPECT_EQ(display.gauge.size(), 2049u);

    device->writes.clear();
    device->replyNext(longReply(Bytes(256, 0x12)));
    EXPECT_TRUE(cont->VerifyUserArea(&display, false));
    EXPECT_EQ(device->writes.size(), 1u);
}

}  // namespace
