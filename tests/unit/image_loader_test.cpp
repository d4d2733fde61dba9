// The HEX and S-record loaders against the fixture files, through
// LoadRomData as the drop handler and the command line call it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "image/RomFile.h"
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
// that a file's gaps are seen to come out blank and a file without data is
// seen to leave the image alone.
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

enum class Outcome {
    Loads,   // the file's records over a blank image, loaded
    Faulty,  // a faulty record: blank and not loaded, the fault in the log
    NoData,  // nothing for the ROM window: blank and not loaded, the reason in the log
};

struct LoadCase {
    const char* file;
    Outcome outcome;
    std::vector<Stored> stored;  // over a blank image
    const char* storedFile;      // stored at offset 0, for the files made by tools
    int byteCount;               // of the count line; -1: no count line
    const char* fault;           // the fault line of a faulty file
    bool rangeMessage;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.file;
}

Bytes expectedImage(const LoadCase& c) {
    Bytes image(kImageSize, 0xFF);
    if (c.outcome != Outcome::Loads)
        return image;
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

const char kNoData[] = "ROM領域に書き込むデータがありません";

const LoadCase kLoadCases[] = {
    // Intel HEX. Type 04 sets the upper address bits; types 01, 03 and 05 are
    // ignored (the 03 and 05 records carry wrong checksums), and lower-case
    // digits read as upper-case ones. What lies between the records is blank.
    {"type04_data.hex",
     Outcome::Loads,
     {{0x000, {0x11, 0x22, 0x33, 0x44}}, {0x100, {0xA5, 0x5A, 0xC3}}},
     nullptr,
     7,
     nullptr,
     false},
    // Type 02 base 0xF0000: both data records fall under the 0xFFF00 rule.
    {"segment_skipped.HEX", Outcome::NoData, {}, nullptr, -1, kNoData, false},
    // Type 02 base 0x10000: out of range at the first data record, which ends
    // the reading (the second one would show the message again).
    {"segment_out_of_range.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: データが、範囲外です！！",
     true},
    {"bad_data_checksum.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "3行目: チェックサムが一致しません",
     false},
    {"bad_linear_checksum.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: チェックサムが一致しません",
     false},
    {"bad_segment_checksum.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: チェックサムが一致しません",
     false},
    // LL 0x81 is more than the loader takes: a fault, never a silent skip.
    {"count_limit.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: 128バイトを超えるデータレコードは読み込めません",
     false},
    // LL 0x80 is taken, and its checksum tested.
    {"count_limit_checked.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: チェックサムが一致しません",
     false},
    // A character that is no hexadecimal digit, in data or a checksum field,
    // and a record cut short.
    {"not_hex_data.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: 16進数でない文字があります",
     false},
    {"cut_short.hex",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: レコードが途中で切れています",
     false},
    // A blank line is no record.
    {"blank_line_first.hex", Outcome::Loads, {{0x00, {1, 2}}}, nullptr, 2, nullptr, false},
    {"blank_line_in_window.hex", Outcome::Loads, {{0x40, {1, 2}}}, nullptr, 2, nullptr, false},
    // Stored whole from an address inside the window: the image grows.
    {"past_window_end.hex",
     Outcome::Loads,
     {{0x3FFFC, {1, 2, 3, 4, 5, 6, 7, 8}}},
     nullptr,
     8,
     nullptr,
     false},
    {"end_record_only.hex", Outcome::NoData, {}, nullptr, -1, kNoData, false},
    {"after_end_record.hex", Outcome::Loads, {{0x008, {0xEE}}}, nullptr, 1, nullptr, false},
    // S-records: only S2 and S3 lines count; a blank line is ignored.
    {"s3_records.mot",
     Outcome::Loads,
     {{0x00000, {0x10, 0x20, 0x30}}, {0x3BF00, {0x56, 0x31, 0x2E, 0x30}}},
     nullptr,
     7,
     nullptr,
     false},
    {"s3_bad_checksum.MOT",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "2行目: チェックサムが一致しません",
     false},
    {"s2_out_of_range.mot",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "1行目: データが、範囲外です！！",
     true},
    {"s2_skipped.mot", Outcome::Loads, {{0x100, {4, 5, 6}}}, nullptr, 3, nullptr, false},
    {"not_hex_data.mot",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "1行目: 16進数でない文字があります",
     false},
    {"cut_short.mot",
     Outcome::Faulty,
     {},
     nullptr,
     -1,
     "1行目: レコードが途中で切れています",
     false},
    // No S2 or S3 line ("s3" is not one): no firmware in it.
    {"no_data_records.mot", Outcome::NoData, {}, nullptr, -1, kNoData, false},
    // Made by GNU objcopy and by srec_cat (make-tool-fixtures.sh).
    {"tool_objcopy.hex", Outcome::Loads, {}, "tool_source.bin", 528, nullptr, false},
    {"tool_objcopy.mot", Outcome::Loads, {}, "tool_source.bin", 528, nullptr, false},
    {"tool_srec_cat.hex", Outcome::Loads, {}, "tool_source.bin", 528, nullptr, false},
    {"tool_srec_cat.mot", Outcome::Loads, {}, "tool_source.bin", 528, nullptr, false},
};

class LoadFixture : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFixture, LeavesTheImageLogAndMessageOfItsOutcome) {
    const LoadCase& c = GetParam();
    ImageController k;
    loadPrevious(*k.cont);

    EXPECT_EQ(k.cont->LoadRomData(fixturePath(QString::fromLatin1(c.file))),
              c.outcome == Outcome::Loads);

    const Bytes expected = expectedImage(c);
    ASSERT_EQ(k.cont->RomImage.size(), expected.size());
    EXPECT_TRUE(k.cont->RomImage.bytes() == expected) << "image content differs";
    EXPECT_EQ(k.cont->RomDataLoaded, c.outcome == Outcome::Loads);
    EXPECT_EQ(k.cont->LastRomFileError, TFlashWrRXCont::RomFileError::None);

    QStringList lines;
    if (c.byteCount >= 0) {
        lines << QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(c.byteCount);
    }
    if (c.fault != nullptr)
        lines << QString::fromUtf8(c.fault);
    lines << crcLine(expected);
    EXPECT_EQ(k.memo.lines, lines);
    EXPECT_EQ(k.box.messages, c.rangeMessage ? QStringList{kRangeMessage} : QStringList{});
}

TEST_P(LoadFixture, TheReasonOfAFailureReachesTheLogWithoutDebugLines) {
    const LoadCase& c = GetParam();
    ImageController k;
    k.cont->fDispDebugInfo = false;
    loadPrevious(*k.cont);
    k.cont->LoadRomData(fixturePath(QString::fromLatin1(c.file)));
    EXPECT_EQ(k.memo.lines,
              c.fault != nullptr ? QStringList{QString::fromUtf8(c.fault)} : QStringList{});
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
                EXPECT_FALSE(loaded);
                EXPECT_EQ(k.memo.lines, (QStringList{QString::fromUtf8(kNoData),
                                                     crcLine(Bytes(kImageSize, 0xFF))}));
                EXPECT_FALSE(k.cont->RomDataLoaded);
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

// Files that are no regular file, or too large, are refused before a byte is
// read: a FIFO would block the tool, /dev/zero would fill the memory.
TEST(LoadRomData, OnlyRegularFilesWithinTheBoundAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mot")));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.MOT"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.HEX"))));
    // Sparse: no disk space, and no time to write.
    auto sparse = [&dir](const char* name, qint64 size) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    };
    const QString huge = sparse("huge.hex", nv7::kRomFileMaxBytes + 1);
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.HEX")), "No such file"},
        {dir.filePath(QStringLiteral("folder.mot")), "ディレクトリ"},
        {dir.filePath(QStringLiteral("fifo.MOT")), "FIFO"},
        {dir.filePath(QStringLiteral("zero.HEX")), "デバイス"},
        {huge, "64 MiB を超える"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ImageController k;
        loadPrevious(*k.cont);

        EXPECT_FALSE(k.cont->LoadRomData(c.path));

        EXPECT_EQ(k.cont->LastRomFileError, TFlashWrRXCont::RomFileError::Unreadable);
        EXPECT_TRUE(k.cont->LastRomFileErrorText.contains(c.path));
        EXPECT_TRUE(k.cont->LastRomFileErrorText.contains(QString::fromUtf8(c.reason)))
            << k.cont->LastRomFileErrorText.toStdString();
        EXPECT_TRUE(k.memo.lines.isEmpty());  // not even the check value
        EXPECT_TRUE(k.box.messages.isEmpty());
        EXPECT_TRUE(k.cont->RomImage.bytes() == previousContent());
        EXPECT_TRUE(k.cont->RomDataLoaded);

        // The next good load clears the error.
        EXPECT_TRUE(k.cont->LoadRomData(fixturePath(QStringLiteral("type04_data.hex"))));
        EXPECT_EQ(k.cont->LastRomFileError, TFlashWrRXCont::RomFileError::None);
        EXPECT_TRUE(k.cont->LastRomFileErrorText.isEmpty());
    }
}

TEST(LoadRomData, AFileAtTheBoundIsStillRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("bound.hex")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(nv7::kRomFileMaxBytes));
    file.close();
    ImageController k;
    EXPECT_FALSE(k.cont->LoadRomData(file.fileName()));
    // Read, and refused for what it holds: zero bytes are no record.
    EXPECT_EQ(k.cont->LastRomFileError, TFlashWrRXCont::RomFileError::None);
    EXPECT_TRUE(k.memo.lines.contains(QStringLiteral("1行目: 16進数でない文字があります")));
}

// What readTextLines keeps of a line: up to the cut, and after blanks alone
// the first character past it that is not blank.
QString keptPart(const QString& line) {
    QString kept = line.left(nv7::kRomFileKeptLineLength);
    const bool allBlank =
        std::all_of(kept.begin(), kept.end(), [](QChar c) { return c.isSpace(); });
    if (allBlank) {
        for (int i = kept.size(); i < line.size(); ++i) {
            if (!line.at(i).isSpace()) {
                kept += line.at(i);
                break;
            }
        }
    }
    return kept;
}

// The file is read a chunk at a time; its lines must come out as the whole
// contents split at once, also where a CR LF straddles two chunks, and a
// line too long for any record is cut rather than held whole.
TEST(ReadTextLines, StreamsTheLinesOfTheWholeContents) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int chunk = 64 * 1024;
    const QByteArray straddle = QByteArray(chunk - 1, 'A') + "\r\n" + "B\rC\n\nD";
    const QByteArray longLine = QByteArray(3 * chunk, 'L') + "\nE\r\n";
    const QByteArray longBlanks = QByteArray(2000, ' ') + "\n" + QByteArray(1500, '\t') + "xyz\n";
    const QByteArray contents[] = {QByteArray(), "\n",     "x",       "a\r\nb\rc\nd",
                                   straddle,     longLine, longBlanks};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.left(16).toStdString());
        QFile file(dir.filePath(QStringLiteral("lines.hex")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        QStringList expected;
        for (const QString& line : nv7::splitTextLines(content))
            expected << keptPart(line);
        QStringList lines;
        QString error;
        EXPECT_TRUE(nv7::readTextLines(
            file.fileName(),
            [&lines](const QString& line) {
                lines << line;
                return true;
            },
            error));
        EXPECT_EQ(lines, expected);
    }
}

TEST(ReadTextLines, StopsWhenTheReaderSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("lines.mot")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n2\n3\n");
    file.close();
    QStringList lines;
    QString error;
    EXPECT_TRUE(nv7::readTextLines(
        file.fileName(),
        [&lines](const QString& line) {
            lines << line;
            return lines.size() < 2;
        },
        error));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// Found by the rom-records fuzz target: a line of more blanks than a line
// keeps, followed by text, was cut to blanks alone and so read as a blank
// line, and the file loaded although its second line is no record. The file
// must fail as its lines read in memory do, at that line.
TEST(LoadRomData, ALongLineOfBlanksFollowedByTextIsNoBlankLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray contents = ":02000004FFFCFF\n" +
                                QByteArray(nv7::kRomFileKeptLineLength + 80, ' ') +
                                "4FFFCFF\n:040000001122334452\n:00000001FF\n";
    QFile file(dir.filePath(QStringLiteral("long_blanks.hex")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    ImageController inMemory;
    EXPECT_FALSE(inMemory.cont->ParseIntelHex(nv7::splitTextLines(contents)));
    ImageController k;
    loadPrevious(*k.cont);
    EXPECT_FALSE(k.cont->LoadRomData(file.fileName()));
    EXPECT_FALSE(k.cont->RomDataLoaded);
    EXPECT_TRUE(k.cont->RomImage.bytes() == Bytes(kImageSize, 0xFF));
    EXPECT_TRUE(k.memo.lines.contains(QStringLiteral("2行目: 16進数でない文字があります")));
    EXPECT_TRUE(inMemory.memo.lines.contains(QStringLiteral("2行目: 16進数でない文字があります")));
}

// A file that fails half-way leaves no half image behind, also when the
// failure comes after good records.
TEST(LoadRomData, AFaultAfterGoodRecordsLeavesNoPartOfThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("late_fault.mot")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("S308FFFC0000010203F6\nS308FFFC001004050600\n");
    file.close();
    ImageController k;
    loadPrevious(*k.cont);
    EXPECT_FALSE(k.cont->LoadRomData(file.fileName()));
    EXPECT_TRUE(k.cont->RomImage.bytes() == Bytes(kImageSize, 0xFF));
    EXPECT_FALSE(k.cont->RomDataLoaded);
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

// An empty data record has nothing to store: it must not stretch the image
// to its address, or the image would hold more than the records' data.
TEST(ParseRecords, AnEmptyDataRecordLeavesTheImageAsItWas) {
    struct Case {
        const char* format;
        bool (nv7::TFlashWrRXCont::*parse)(const QStringList&);
        QStringList lines;
    };
    const Case cases[] = {
        {"Intel HEX",
         &nv7::TFlashWrRXCont::ParseIntelHex,
         {QStringLiteral(":02000004FFFCFF"), QStringLiteral(":020000000102FB"),
          QStringLiteral(":0001F0000F")}},
        {"S-records",
         &nv7::TFlashWrRXCont::ParseMotorola,
         {QStringLiteral("S307FFFC00000102FA"), QStringLiteral("S305FFFC01F00E")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ImageController k;
        k.cont->RomImage.setSize(0);  // so that any growth shows
        k.cont->RomImage.seek(0);
        ASSERT_TRUE(((*k.cont).*c.parse)(c.lines));
        EXPECT_EQ(k.cont->RomImage.bytes(), (Bytes{0x01, 0x02}));
    }
}

}  // namespace
