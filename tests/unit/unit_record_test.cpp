// The record of a unit as CSV and JSON, and its file: values that need
// quoting, the head of a new file, appending to an old one.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include "flows/UnitRecord.h"

namespace {

struct CsvCase {
    const char* name;
    QString value;
    QByteArray field;
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvField : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvField, IsQuotedWhereItMustBe) {
    const CsvCase& c = GetParam();
    EXPECT_EQ(nv7::CsvLine({QStringLiteral("a"), c.value, QStringLiteral("z")}),
              "a," + c.field + ",z\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Values, CsvField,
    ::testing::Values(CsvCase{"Plain", QStringLiteral("K505V1.00"), "K505V1.00"},
                      CsvCase{"Empty", QString(), ""},
                      CsvCase{"Comma", QStringLiteral("a,b"), "\"a,b\""},
                      CsvCase{"Quote", QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
                      CsvCase{"LineFeed", QStringLiteral("one\ntwo"), "\"one\ntwo\""},
                      CsvCase{"CarriageReturn", QStringLiteral("one\rtwo"), "\"one\rtwo\""},
                      CsvCase{"BlanksAtTheEnds", QStringLiteral("K505     "), "\"K505     \""},
                      CsvCase{"Japanese", QStringLiteral("検査ライン１"),
                              QByteArray("\xE6\xA4\x9C\xE6\x9F\xBB\xE3\x83\xA9\xE3\x82\xA4\xE3"
                                         "\x83\xB3\xEF\xBC\x91")},
                      CsvCase{"JapaneseWithComma", QStringLiteral("第1,第2"),
                              "\"" + QStringLiteral("第1,第2").toUtf8() + "\""}),
    [](const auto& info) { return std::string(info.param.name); });

nv7::UnitRecord sampleRecord() {
    nv7::UnitRecord record;
    record.start = QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9), QTimeZone(9 * 3600));
    record.durationSeconds = 93.44;
    record.station = QStringLiteral("line,1 \"A\"");
    record.port = QStringLiteral("COM3");
    record.portPath = QStringLiteral("/dev/ttyUSB0");
    record.mode = nv7::UnitRecord::Mode::RewriteBoard;
    record.cpu = QStringLiteral("RX231");
    record.bootBitRate = 115200;
    record.modelBefore = QStringLiteral("K505");
    record.versionBefore = QStringLiteral("K505V1.00");
    record.versionAfter = QString();
    record.image = QStringLiteral("新ファーム\n2.HEX");
    record.imageCrc = 0x0A1F;
    record.ok = false;
    record.failClass = nv7::FailureClass::Write;
    record.failedStep = QStringLiteral("write");
    record.toolVersion = QStringLiteral("1.0.9.0");
    return record;
}

TEST(UnitRecord, CsvLineHoldsEveryFieldInHeaderOrder) {
    const QByteArray line = nv7::UnitRecordCsvLine(sampleRecord());
    const QByteArray expected =
        "2026-12-17T14:05:09+09:00,93.4,\"line,1 \"\"A\"\"\",COM3,/dev/ttyUSB0,rewrite_board,"
        "RX231,115200,K505,K505V1.00,,\"" +
        QStringLiteral("新ファーム\n2.HEX").toUtf8() + "\",0A1F,NG,write,write,1.0.9.0\r\n";
    EXPECT_EQ(line, expected);
    EXPECT_EQ(nv7::UnitRecordCaptions().size(), nv7::UnitRecordKeys().size());
    EXPECT_EQ(nv7::UnitRecordValues(sampleRecord()).size(), nv7::UnitRecordKeys().size());
}

TEST(UnitRecord, TheOffsetIsWrittenAlsoAtUtcAndWestOfIt) {
    nv7::UnitRecord record = sampleRecord();
    record.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    EXPECT_TRUE(nv7::UnitRecordCsvLine(record).startsWith("2026-01-02T03:04:05+00:00,"));
    record.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(-(3 * 3600 + 1800)));
    EXPECT_TRUE(nv7::UnitRecordCsvLine(record).startsWith("2026-01-02T03:04:05-03:30,"));
}

TEST(UnitRecord, JsonIsOneCompactLineThatAParserReadsBack) {
    const QByteArray json = nv7::UnitRecordJson(sampleRecord());
    EXPECT_FALSE(json.contains('\n'));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    const QJsonObject object = document.object();
    EXPECT_EQ(object.keys().size(), nv7::UnitRecordKeys().size());
    EXPECT_EQ(object.value("start_time").toString(), QStringLiteral("2026-12-17T14:05:09+09:00"));
    EXPECT_DOUBLE_EQ(object.value("duration_s").toDouble(), 93.44);
    EXPECT_EQ(object.value("station").toString(), QStringLiteral("line,1 \"A\""));
    EXPECT_EQ(object.value("port").toString(), QStringLiteral("COM3"));
    EXPECT_EQ(object.value("port_path").toString(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(object.value("mode").toString(), QStringLiteral("rewrite_board"));
    EXPECT_EQ(object.value("cpu").toString(), QStringLiteral("RX231"));
    EXPECT_EQ(object.value("boot_bit_rate").toInt(), 115200);
    EXPECT_EQ(object.value("model_before").toString(), QStringLiteral("K505"));
    EXPECT_EQ(object.value("rom_version_before").toString(), QStringLiteral("K505V1.00"));
    EXPECT_EQ(object.value("rom_version_after").toString(), QString());
    EXPECT_EQ(object.value("image").toString(), QStringLiteral("新ファーム\n2.HEX"));
    EXPECT_EQ(object.value("image_crc").toString(), QStringLiteral("0A1F"));
    EXPECT_EQ(object.value("verdict").toString(), QStringLiteral("NG"));
    EXPECT_EQ(object.value("failure_class").toString(), QStringLiteral("write"));
    EXPECT_EQ(object.value("failed_step").toString(), QStringLiteral("write"));
    EXPECT_EQ(object.value("tool_version").toString(), QStringLiteral("1.0.9.0"));
}

TEST(UnitRecord, ANewFileStartsWithTheMarkAndTheHeaderAndLinesAreAppended) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/folder/records.csv"));
    QString error;
    ASSERT_TRUE(nv7::AppendUnitRecord(path, sampleRecord(), error)) << error.toStdString();
    nv7::UnitRecord second = sampleRecord();
    second.ok = true;
    ASSERT_TRUE(nv7::AppendUnitRecord(path, second, error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray head = nv7::UnitRecordCsvHead();
    EXPECT_TRUE(head.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes,
              head + nv7::UnitRecordCsvLine(sampleRecord()) + nv7::UnitRecordCsvLine(second));
    EXPECT_EQ(bytes.count("\xEF\xBB\xBF"), 1);
}

TEST(UnitRecord, AFileThatCannotBeWrittenIsAnErrorThatNamesIt) {
    QTemporaryDir dir;
    QString error;
    // A folder in the file's place.
    EXPECT_FALSE(nv7::AppendUnitRecord(dir.path(), sampleRecord(), error));
    EXPECT_TRUE(error.contains(dir.path())) << error.toStdString();
}

}  // namespace
