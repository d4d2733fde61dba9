// The HEX and S-record loaders against the fixture files, through
// LoadRomData as the drop handler and the command line call it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "unit/image_test_support.h"

namespace {

using nv7::TFlashWrRXCont;
using nv7test::bitwiseX25;
using nv7test::fixturePath;
using nv7test::ImageController;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kImageSize = 262144;
constexpr std::size_t kCrcSpan = 0xFFFFBFFF - 0xFFFC0000 + 1;
const QString kRangeMessage = QStringLiteral("データが、範囲外です！！");

// What the image held before each load: loaded content that is not blank, so
// that a HEX file's records are seen to go over it and a failed or S-record
// load is seen to blank it.
Bytes previousContent() {
    Bytes bytes(kImageSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 7);
    return bytes;
}

void loadPrevious(TFlashWrRXCont& cont) {
    const Bytes bytes = previousContent();
    cont.CopyRomImage(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
}

QString crcLine(const Bytes& image) {
    return QStringLiteral("CRC: %1")
        .arg(bitwiseX25(image.data(), kCrcSpan), 4, 16, QLatin1Char('0'))
        .toUpper();
}

struct Stored {
    std::uint32_t offset;
    Bytes bytes;
};

struct LoadCase {
    const char* file;
    bool loads;
    std::vector<Stored> stored;  // over the previous content (HEX) or blank (S-records)
    const char* storedFile;      // stored at offset 0, for the files made by tools
    int byteCount;               // of the count line; -1: no count line
    bool rangeMessage;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.file;
}

Bytes expectedImage(const LoadCase& c) {
    const bool intelHex =
        QString::fromLatin1(c.file).endsWith(QLatin1String(".hex"), Qt::CaseInsensitive);
    Bytes image = c.loads && intelHex ? previousContent() : Bytes(kImageSize, 0xFF);
    std::vector<Stored> stored = c.stored;
    if (c.storedFile != nullptr)
        stored.push_back({0, nv7test::fileBytes(fixturePath(c.storedFile))});
    for (const Stored& s : stored) {
        if (image.size() < s.offset + s.bytes.size())
            image.resize(s.offset + s.bytes.size(), 0xFF);
        std::copy(s.bytes.begin(), s.bytes.end(), image.begin() + s.offset);
    }
    return image;
}

Bytes countingBytes(int count, int factor, int addend) {
    Bytes bytes(count);
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * factor + addend);
    return bytes;
}

const LoadCase kLoadCases[] = {
    // Intel HEX. Type 04 sets the upper address bits; types 01, 03 and 05 are
    // ignored unchecked (the 03 and 05 records carry wrong checksums), and
    // lower-case digits read as upper-case ones.
    {"type04_data.hex",
     true,
     {{0x000, {0x11, 0x22, 0x33, 0x44}}, {0x100, {0xA5, 0x5A, 0xC3}}},
     nullptr,
     7,
     false},
    // Type 02 base 0xF0000: both data records fall under the 0xFFF00 rule.
    {"segment_skipped.HEX", true, {}, nullptr, -1, false},
    // Type 02 base 0x10000: out of range at the first data record, which ends
    // the reading (the second one would show the message again).
    {"segment_out_of_range.hex", false, {}, nullptr, -1, true},
    {"bad_data_checksum.hex", false, {}, nullptr, -1, false},
    // A type 04 or 02 record with a wrong checksum leaves the base at
    // 0xFFFC0000, so the data record after it lands in the window.
    {"bad_linear_checksum.hex", false, {}, nullptr, -1, false},
    {"bad_segment_checksum.hex", false, {}, nullptr, -1, false},
    // LL 0x81 is ignored even with a wrong checksum; LL 0x80 is handled.
    {"count_limit.hex", true, {{0x200, countingBytes(128, 7, 3)}}, nullptr, 128, false},
    {"count_limit_checked.hex", false, {}, nullptr, -1, false},
    // A blank line is a data record of length 0 at the current base.
    {"blank_line_first.hex", false, {}, nullptr, -1, true},
    {"blank_line_in_window.hex", true, {{0x40, {1, 2}}}, nullptr, 2, false},
    // Stored whole from an address inside the window: the image grows.
    {"past_window_end.hex", true, {{0x3FFFC, {1, 2, 3, 4, 5, 6, 7, 8}}}, nullptr, 8, false},
    {"end_record_only.hex", true, {}, nullptr, -1, false},
    {"after_end_record.hex", true, {{0x008, {0xEE}}}, nullptr, 1, false},
    // S-records: only S2 and S3 lines count; a blank line is ignored.
    {"s3_records.mot",
     true,
     {{0x00000, {0x10, 0x20, 0x30}}, {0x3BF00, {0x56, 0x31, 0x2E, 0x30}}},
     nullptr,
     7,
     false},
    {"s3_bad_checksum.MOT", false, {}, nullptr, -1, false},
    {"s2_out_of_range.mot", false, {}, nullptr, -1, true},
    {"s2_skipped.mot", true, {{0x100, {4, 5, 6}}}, nullptr, 3, false},
    // No S2 or S3 line ("s3" is not one): loaded, and blank.
    {"no_data_records.mot", true, {}, nullptr, -1, false},
    // Made by GNU objcopy and by srec_cat (make-tool-fixtures.sh).
    {"tool_objcopy.hex", true, {}, "tool_source.bin", 528, false},
    {"tool_objcopy.mot", true, {}, "tool_source.bin", 528, false},
    {"tool_srec_cat.hex", true, {}, "tool_source.bin", 528, false},
    {"tool_srec_cat.mot", true, {}, "tool_source.bin", 528, false},
};

class LoadFixture : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFixture, LeavesTheDesignedImageLogAndMessage) {
    const LoadCase& c = GetParam();
    ImageController k;
    loadPrevious(*k.cont);

    EXPECT_EQ(k.cont->LoadRomData(fixturePath(QString::fromLatin1(c.file))), c.loads);

    const Bytes expected = expectedImage(c);
    ASSERT_EQ(k.cont->RomImage.size(), expected.size());
    EXPECT_TRUE(k.cont->RomImage.bytes() == expected) << "image content differs";
    EXPECT_EQ(k.cont->RomDataLoaded, c.loads);
    EXPECT_EQ(k.cont->LastRomFileError, TFlashWrRXCont::RomFileError::None);

    QStringList lines;
    if (c.byteCount >= 0) {
        lines << QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(c.byteCount);
    }
    lines << crcLine(expected);
    EXPECT_EQ(k.memo.lines, lines);
    EXPECT_EQ(k.box.messages, c.rangeMessage ? QStringList{kRangeMessage} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Files, LoadFixture, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             QString name = QString::fromLatin1(info.param.file);
                             name.replace(QLatin1Char('.'), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST(LoadRomData, ChoosesTheLoaderByTheExtensionInAnyCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    enum class Loader { IntelHex, Motorola, None };
    struct Case {
        const char* name;
        Loader loader;
    };
    const Case cases[] = {
        {"a.hex", Loader::IntelHex}, {"a.Hex", Loader::IntelHex}, {"a.HEX", Loader::IntelHex},
        {"a.mot", Loader::Motorola}, {"a.MOT", Loader::Motorola}, {"a.s19", Loader::None},
        {"a.srec", Loader::None},    {"a.bin", Loader::None},     {"hex", Loader::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Intel HEX content: the S-record loader finds no S2 or S3 line in it.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("type04_data.hex")), path));
        ImageController k;
        loadPrevious(*k.cont);

        const bool loaded = k.cont->LoadRomData(path);

        switch (c.loader) {
            case Loader::IntelHex:
                EXPECT_TRUE(loaded);
                ASSERT_EQ(k.memo.lines.size(), 2);
                EXPECT_EQ(k.memo.lines[0], QStringLiteral("プログラムデータ読み込み終了[7Bytes]"));
                break;
            case Loader::Motorola:
                EXPECT_TRUE(loaded);
                EXPECT_EQ(k.memo.lines, QStringList{crcLine(Bytes(kImageSize, 0xFF))});
                break;
            case Loader::None:
                EXPECT_FALSE(loaded);
                EXPECT_EQ(k.cont->LastRomFileError,
                          TFlashWrRXCont::RomFileError::UnsupportedExtension);
                EXPECT_TRUE(k.memo.lines.isEmpty());
                EXPECT_TRUE(k.cont->RomImage.bytes() == previousContent());
                EXPECT_TRUE(k.cont->RomDataLoaded);
                break;
        }
    }
}

TEST(LoadRomData, UnreadableFileChangesNothingAndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mot")));
    for (const QString& path : {dir.filePath(QStringLiteral("missing.HEX")),
                                dir.filePath(QStringLiteral("folder.mot"))}) {
        SCOPED_TRACE(path.toStdString());
        ImageController k;
        loadPrevious(*k.cont);

        EXPECT_FALSE(k.cont->LoadRomData(path));

        EXPECT_EQ(k.cont->LastRomFileError, TFlashWrRXCont::RomFileError::Unreadable);
        EXPECT_TRUE(k.cont->LastRomFileErrorText.contains(path));
        EXPECT_TRUE(k.memo.lines.isEmpty());  // not even the check value
        EXPECT_TRUE(k.box.messages.isEmpty());
        EXPECT_TRUE(k.cont->RomImage.bytes() == previousContent());
        EXPECT_TRUE(k.cont->RomDataLoaded);

        // The next good load clears the error.
        EXPECT_TRUE(k.cont->LoadRomData(fixturePath(QStringLiteral("end_record_only.hex"))));
        EXPECT_EQ(k.cont->LastRomFileError, TFlashWrRXCont::RomFileError::None);
        EXPECT_TRUE(k.cont->LastRomFileErrorText.isEmpty());
    }
}

TEST(LoadRomData, RecordOutOfRangeFailsAlsoWithoutAMessageBox) {
    ImageController k(false);
    loadPrevious(*k.cont);
    EXPECT_FALSE(k.cont->LoadRomData(fixturePath(QStringLiteral("s2_out_of_range.mot"))));
    EXPECT_FALSE(k.cont->RomDataLoaded);
    EXPECT_TRUE(k.cont->RomImage.bytes() == Bytes(kImageSize, 0xFF));
}

TEST(ParseMotorola, StoresRecordsRelativeToAnEnlargedWindowAndGrowsTheImageBlank) {
    ImageController k;
    k.cont->SetCpuRomSize(5, 16);  // "1M": 0xFFF00000, the image stays 256 KiB
    const QStringList lines = {QStringLiteral("S309FFF00000AABBCCDDF9"),
                               QStringLiteral("S306FFFFFF0011EB")};
    ASSERT_TRUE(k.cont->ParseMotorola(lines));
    const Bytes& image = k.cont->RomImage.bytes();
    ASSERT_EQ(image.size(), 0xFFF01u);  // up to the last byte written
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(image[0xFFF00], 0x11);
    EXPECT_TRUE(std::all_of(image.begin() + 4, image.begin() + 0xFFF00,
                            [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace
