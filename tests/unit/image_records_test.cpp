// The pure pieces of the loaders: hexadecimal fields, text lines, the
// window test.
#include <gtest/gtest.h>

#include <QStringList>

#include "image/HexRecords.h"
#include "image/RomFile.h"
#include "link/FlashWrRx1.h"

namespace {

using nv7::RecordPlacement;

// Runs each text through the free function and the controller's static one, so the two can't drift
// apart. The weight grows by position and not by valid digits: in "1G" the G adds 0, but the 1
// before it still weighs 16, giving 0x10.
TEST(HexToInt, ReadsDigitsFromTheLastWithGrowingWeights) {
    struct Case {
        QString text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("0"), 0},
        {QStringLiteral("F"), 15},
        {QStringLiteral("ff"), 255},
        {QStringLiteral("1A2b"), 0x1A2B},
        {QStringLiteral("FFFFFFFF"), 0xFFFFFFFF},
        // A character that is no digit adds nothing but keeps its weight.
        {QStringLiteral("G1"), 0x01},
        {QStringLiteral("1G"), 0x10},
        {QStringLiteral(" 1 "), 0x10},
        // Only the low 8 bits count: U+0141 reads as 'A', U+FF10 as 0x10.
        {QString(QChar(0x0141)), 10},
        {QString(QChar(0xFF10)) + QLatin1Char('1'), 0x01},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nv7::hexToInt(c.text), c.value) << c.text.toStdString();
        // The controller's function returns the same 32 bits as a signed value, so FFFFFFFF is
        // expected as -1 here.
        EXPECT_EQ(nv7::TFlashWrRXCont::HexToInt(c.text), static_cast<std::int32_t>(c.value));
    }
}

// Positions start at 1 and a field may run past the end: position 4 with length 4 in the five
// characters ":0400" gives the two that remain, and position 6 gives an empty string, not an
// error.
TEST(FieldAt, TakesOneBasedFieldsAndCutsAtTheLineEnd) {
    const QString line = QStringLiteral(":0400");
    EXPECT_EQ(nv7::fieldAt(line, 1, 1), QStringLiteral(":"));
    EXPECT_EQ(nv7::fieldAt(line, 2, 2), QStringLiteral("04"));
    EXPECT_EQ(nv7::fieldAt(line, 4, 4), QStringLiteral("00"));
    EXPECT_EQ(nv7::fieldAt(line, 6, 2), QString());
    EXPECT_EQ(nv7::fieldAt(QString(), 2, 2), QString());
}

// A line end closes a line and opens no new one, so "a\r\nb\r\n" is two lines and empty contents
// are none. CR LF counts once. Bytes above 0x7F come through as Latin-1, one character each.
TEST(SplitTextLines, EndsLinesAtCrLfLfAndCr) {
    struct Case {
        QByteArray contents;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\n\r\n", {"a", ""}},
        {"\xA5\xFF", {QString::fromLatin1("\xA5\xFF")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nv7::splitTextLines(c.contents), c.lines) << c.contents.toHex().toStdString();
    }
}

// Only the last dot of the file name counts: "a.b.Mot" gives ".MOT", and the dot in a folder's
// name gives nothing.
TEST(UpperCaseExtension, KeepsTheDotAndFoldsTheCase) {
    EXPECT_EQ(nv7::upperCaseExtension(QStringLiteral("/tmp/a.hex")), QStringLiteral(".HEX"));
    EXPECT_EQ(nv7::upperCaseExtension(QStringLiteral("a.b.Mot")), QStringLiteral(".MOT"));
    EXPECT_EQ(nv7::upperCaseExtension(QStringLiteral("dir.hex/file")), QString());
    EXPECT_EQ(nv7::upperCaseExtension(QStringLiteral("file.")), QStringLiteral("."));
}

// The window is tested first: 0xFFFFFFFF has bits 8 to 19 set, yet it is stored. Only an address
// outside the window is masked: 0x123FFF45 & 0xFFF00 is 0xFFF00 and is skipped, while 0xFFFBFFFF
// gives 0xBFF00 and is out of range.
TEST(PlaceRecord, TestsTheFirstAddressAgainstTheWindowAndThe0xFFF00Rule) {
    struct Case {
        std::uint32_t start;
        std::uint32_t address;
        RecordPlacement placement;
    };
    const Case cases[] = {
        {0xFFFC0000, 0xFFFC0000, RecordPlacement::Store},
        {0xFFFC0000, 0xFFFFFFFF, RecordPlacement::Store},
        {0xFFFC0000, 0xFFFBFFFF, RecordPlacement::OutOfRange},
        {0xFFFC0000, 0x00000000, RecordPlacement::OutOfRange},
        {0xFFFC0000, 0x000FFE00, RecordPlacement::OutOfRange},
        {0xFFFC0000, 0x0010FFEF, RecordPlacement::OutOfRange},  // highest segment address
        {0xFFFC0000, 0x000FFF00, RecordPlacement::Skip},
        {0xFFFC0000, 0x000FFFFF, RecordPlacement::Skip},
        {0xFFFC0000, 0x123FFF45, RecordPlacement::Skip},  // only bits 8 to 19 count
        {0xFFF00000, 0xFFF00000, RecordPlacement::Store},
        {0xFFF00000, 0xFFEFFF00, RecordPlacement::Skip},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nv7::placeRecord({c.start, 0xFFFFFFFF}, c.address), c.placement)
            << std::hex << c.start << " " << c.address;
    }
}

}  // namespace
