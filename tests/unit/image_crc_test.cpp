// The check value of the ROM image and the embedded firmware it starts from.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstring>

#include "image/EmbeddedImage.h"
#include "image/RomCrc.h"
#include "sim/model/FirmwareLayout.h"
#include "unit/image_test_support.h"

namespace {

using nv7::TFlashWrRXCont;
using nv7test::bitwiseX25;
using nv7test::ImageController;

// Both addresses are inclusive, hence the + 1: the span is 0x3C000 bytes.
constexpr std::size_t kCrcSpan = 0xFFFFBFFF - 0xFFFC0000 + 1;  // the user boot area is left out

// A failed read is recorded with EXPECT_TRUE, as ASSERT_TRUE can't be used in a function that
// returns a value; the caller still gets a vector.
std::vector<std::uint8_t> embeddedImage() {
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(nv7::readEmbeddedImage(bytes, error)) << error.toStdString();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(CalcCrc16, GivesTheCrc16X25CheckValueWhenInverted) {
    const char* check = "123456789";
    const auto* data = reinterpret_cast<const std::uint8_t*>(check);
    // CalcCrc16 leaves out the final inversion. The ~ yields an int, so the result is cast back to
    // 16 bits before the comparison. Length 9 excludes the string's closing zero.
    EXPECT_EQ(static_cast<std::uint16_t>(~TFlashWrRXCont::CalcCrc16(data, 9)), 0x906E);
    EXPECT_EQ(TFlashWrRXCont::CalcCrc16(data, 0), 0xFFFF);  // the start value, not inverted
}

TEST(CalcCrc16, TableIsThatOfTheReflectedPolynomial0x8408) {
    const std::uint16_t* table = nv7::crc16Table();
    EXPECT_EQ(table[1], 0x1189);
    EXPECT_EQ(table[2], 0x2312);
    for (unsigned n = 0; n < 256; ++n) {
        // Works out the entry bit by bit, low bit first. For n = 1 the register runs through 8408,
        // 4204, 2102, 1081, 8C48, 4624, 2312 and 1189 (hex); n = 2 starts one shift earlier and so
        // ends at 2312.
        std::uint16_t expected = static_cast<std::uint16_t>(n);
        for (int bit = 0; bit < 8; ++bit) {
            expected = (expected & 1) ? static_cast<std::uint16_t>((expected >> 1) ^ 0x8408)
                                      : static_cast<std::uint16_t>(expected >> 1);
        }
        ASSERT_EQ(table[n], expected) << n;
    }
}

TEST(RomImageCrc, CoversRomStartToCrcEndOfTheEmbeddedImage) {
    const std::vector<std::uint8_t> image = embeddedImage();
    ASSERT_EQ(image.size(), nv7::kEmbeddedImageSize);
    ImageController c;
    c.cont->CopyRomImage(
        QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size())));
    EXPECT_TRUE(c.cont->RomDataLoaded);
    const std::uint16_t expected = bitwiseX25(image.data(), kCrcSpan);
    EXPECT_EQ(c.cont->RomImageCrc(), expected);
    EXPECT_EQ(c.cont->RomImage.position(), 0u);

    // A byte of the span changes the check value; one of the user boot area does not.
    struct Case {
        std::size_t offset;
        bool changes;
    };
    // These are the first and last bytes of the span, the first one after it and the last of the
    // image, so a span that ends one byte off would show.
    for (const Case& k : {Case{0, true}, Case{kCrcSpan - 1, true}, Case{kCrcSpan, false},
                          Case{image.size() - 1, false}}) {
        std::vector<std::uint8_t> changed = image;
        changed[k.offset] ^= 0x01;
        c.cont->RomImage.seek(k.offset);
        c.cont->RomImage.write(&changed[k.offset], 1);
        EXPECT_EQ(c.cont->RomImageCrc() != expected, k.changes) << std::hex << k.offset;
        EXPECT_EQ(c.cont->RomImageCrc(), bitwiseX25(changed.data(), kCrcSpan));
        // The write moved the position, hence the second seek. Putting the byte back keeps the
        // next case to a single change.
        c.cont->RomImage.seek(k.offset);
        c.cont->RomImage.write(&image[k.offset], 1);
    }
}

TEST(RomImageCrc, CountsPositionsPastTheImageAsBlankAfterTheWindowGrew) {
    const std::vector<std::uint8_t> image = embeddedImage();
    ImageController c;
    c.cont->CopyRomImage(
        QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size())));
    c.cont->SetCpuRomSize(5, 16);  // "1M": the window now starts at 0xFFF00000
    ASSERT_EQ(c.cont->RomStart, 0xFFF00000u);

    // Offset 0 now stands for 0xFFF00000, so the loaded bytes come first and blank fill follows
    // them up to 0xFFFFBFFF, 0xFC000 bytes in all.
    std::vector<std::uint8_t> padded = image;
    padded.resize(0xFFFFBFFF - 0xFFF00000 + 1, 0xFF);
    EXPECT_EQ(c.cont->RomImageCrc(), bitwiseX25(padded));
    EXPECT_EQ(c.cont->RomImage.size(), image.size());  // the check value never grows the image
}

// A new controller already holds a full-size image of 0xFF, so the check value needs no loaded
// file.
TEST(RomImageCrc, OfTheBlankImageMatchesTheBitwiseCrc) {
    ImageController c;
    EXPECT_FALSE(c.cont->RomDataLoaded);
    EXPECT_EQ(c.cont->RomImage.size(), nv7::kEmbeddedImageSize);
    EXPECT_EQ(c.cont->RomImageCrc(), bitwiseX25(std::vector<std::uint8_t>(kCrcSpan, 0xFF)));
}

TEST(RomImageStream, ReadPaddedGivesBlankPastTheEndAndNeverGrows) {
    nv7::RomImageStream stream;
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    stream.write(bytes, 4);
    stream.seek(2);
    struct Case {
        std::size_t offset;
        std::vector<std::uint8_t> expected;
    };
    // Offset 2 runs over the end, 4 starts right at it and 1000 far beyond; the last row asks for
    // no bytes.
    const Case cases[] = {
        {0, {1, 2, 3, 4}}, {1, {2, 3}},    {2, {3, 4, 0xFF, 0xFF}},
        {4, {0xFF, 0xFF}}, {1000, {0xFF}}, {3, {}},
    };
    for (const Case& k : cases) {
        // Filled with 0x00 so that an expected 0xFF must come from readPadded itself.
        std::vector<std::uint8_t> into(k.expected.size(), 0x00);
        stream.readPadded(k.offset, into.data(), into.size());
        EXPECT_EQ(into, k.expected) << k.offset;
    }
    EXPECT_EQ(stream.size(), 4u);
    EXPECT_EQ(stream.position(), 2u);
}

TEST(EmbeddedImage, IsTheBuildsImageWithTheVersionWhereTheDeviceReadsIt) {
    namespace layout = nv7sim::layout;
    const std::vector<std::uint8_t> image = embeddedImage();
    EXPECT_EQ(image, nv7test::fileBytes(QStringLiteral(NV7_EMBEDDED_IMAGE)));
    // Has to hold before the checks below index the image by layout offsets.
    ASSERT_EQ(image.size(), layout::kWindowSize);

    const QString version =
        QString::fromLatin1(reinterpret_cast<const char*>(&image[layout::kRomVersionOffset]),
                            layout::kRomVersionLength);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^V\\d\\.\\d\\.\\d\\.\\d\\d$")).match(version).hasMatch())
        << version.toStdString();

    // Blocks the flows skip and blocks they program, in the firmware part and
    // in the user boot area alike.
    auto blankBlocks = [&](std::size_t begin, std::size_t end) {
        // Counts the 256-byte blocks, the amount one programming request carries, that hold
        // nothing but 0xFF.
        int blank = 0;
        for (std::size_t at = begin; at < end; at += 256) {
            blank +=
                std::all_of(&image[at], &image[at] + 256, [](std::uint8_t b) { return b == 0xFF; });
        }
        return blank;
    };
    const std::size_t userBoot = layout::kUserBootStart - layout::kWindowStart;
    // The firmware part must have both blank and programmed blocks; for the user boot area one
    // block to program is enough.
    EXPECT_GT(blankBlocks(0, userBoot), 0);
    EXPECT_LT(blankBlocks(0, userBoot), static_cast<int>(userBoot / 256));
    EXPECT_LT(blankBlocks(userBoot, image.size()), static_cast<int>(layout::kUserBootSize / 256));
}

}  // namespace
