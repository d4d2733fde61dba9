// The record of a unit as CSV and JSON, and its file: values that need
// quoting or would run as a formula, the head of a new file, appending to an
// old one, a write that the disk cuts short, a FIFO swapped in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "flows/UnitRecord.h"

namespace {

struct CsvCase {
    const char* name;
    QString value;
    QByteArray field;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside CsvCase; a failure
// then shows the case name.
void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvField : public ::testing::TestWithParam<CsvCase> {};

// The value stands between two plain fields, so the comparison also shows that its quoting leaves
// the neighbours and the CR LF at the end alone.
TEST_P(CsvField, IsQuotedWhereItMustBe) {
    const CsvCase& c = GetParam();
    EXPECT_EQ(nv7::CsvLine({QStringLiteral("a"), c.value, QStringLiteral("z")}),
              "a," + c.field + ",z\r\n");
}

// A comma, a quote, either line-break character or blanks at the end call for quotes, and a quote
// inside is doubled. Japanese text alone does not: its six characters go out as 18 bytes of plain
// UTF-8. A null string becomes an empty field without quotes.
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

// The values are picked for their edges: a comma and quotes in the station, a line feed in the
// image name, no version after, and a CRC whose leading zero must survive. The fixed offset of
// nine hours keeps the expected time the same in any time zone of the machine.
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
    // The duration 93.44 is cut to one decimal here, while the JSON keeps both. The two "write"
    // fields near the end are separate columns, the failure class and the failed step.
    const QByteArray expected =
        "2026-12-17T14:05:09+09:00,93.4,\"line,1 \"\"A\"\"\",COM3,/dev/ttyUSB0,rewrite_board,"
        "RX231,115200,K505,K505V1.00,,\"" +
        QStringLiteral("新ファーム\n2.HEX").toUtf8() + "\",0A1F,NG,write,write,1.0.9.0\r\n";
    EXPECT_EQ(line, expected);
    // Captions, keys and values are matched by position, so a column added to just one of the
    // lists has to fail here.
    EXPECT_EQ(nv7::UnitRecordCaptions().size(), nv7::UnitRecordKeys().size());
    EXPECT_EQ(nv7::UnitRecordValues(sampleRecord()).size(), nv7::UnitRecordKeys().size());
}

TEST(UnitRecord, TheOffsetIsWrittenAlsoAtUtcAndWestOfIt) {
    nv7::UnitRecord record = sampleRecord();
    record.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    EXPECT_TRUE(nv7::UnitRecordCsvLine(record).startsWith("2026-01-02T03:04:05+00:00,"));
    // The offset is -12600 s, that is 3 h 30 min west: the sign stands once before the hours and
    // the minutes are written without one.
    record.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(-(3 * 3600 + 1800)));
    EXPECT_TRUE(nv7::UnitRecordCsvLine(record).startsWith("2026-01-02T03:04:05-03:30,"));
}

TEST(UnitRecord, JsonIsOneCompactLineThatAParserReadsBack) {
    const QByteArray json = nv7::UnitRecordJson(sampleRecord());
    // The image name holds a line feed, so this passes only if it is escaped inside the string.
    EXPECT_FALSE(json.contains('\n'));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    const QJsonObject object = document.object();
    // A parsed object holds a name once, so a key written twice would make this count too small.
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
    // Neither folder in this path exists yet; the append has to create them.
    const QString path = dir.filePath(QStringLiteral("new/folder/records.csv"));
    QString error;
    ASSERT_TRUE(nv7::AppendUnitRecord(path, sampleRecord(), error)) << error.toStdString();
    nv7::UnitRecord second = sampleRecord();
    // Makes the second line differ from the first, so the comparison below also proves their
    // order.
    second.ok = true;
    ASSERT_TRUE(nv7::AppendUnitRecord(path, second, error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray head = nv7::UnitRecordCsvHead();
    EXPECT_TRUE(head.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes,
              head + nv7::UnitRecordCsvLine(sampleRecord()) + nv7::UnitRecordCsvLine(second));
    // The byte order mark belongs to the head of a new file; a second one would mean that the
    // later append wrote the head again.
    EXPECT_EQ(bytes.count("\xEF\xBB\xBF"), 1);
}

TEST(UnitRecord, AFileThatCannotBeWrittenIsAnErrorThatNamesIt) {
    QTemporaryDir dir;
    QString error;
    // A folder in the file's place.
    EXPECT_FALSE(nv7::AppendUnitRecord(dir.path(), sampleRecord(), error));
    // A folder cannot be opened for writing even by root, whom file permissions would not stop.
    EXPECT_TRUE(error.contains(dir.path())) << error.toStdString();
}

struct FormulaCase {
    const char* name;
    QString value;
    QByteArray field;  // as the CSV line has it
};

void PrintTo(const FormulaCase& c, std::ostream* os) {
    *os << c.name;
}

class OutsideText : public ::testing::TestWithParam<FormulaCase> {};

// The model's text as the R/W sent it, between the boot bit rate and the
// version before in the line; the JSON keeps it as it came.
TEST_P(OutsideText, RunsAsNoFormulaInTheCsvAndStaysRawInTheJson) {
    const FormulaCase& c = GetParam();
    nv7::UnitRecord record = sampleRecord();
    record.modelBefore = c.value;
    // The neighbouring fields are part of the pattern, so it matches the whole field and not just
    // a piece of it.
    EXPECT_TRUE(nv7::UnitRecordCsvLine(record).contains(",115200," + c.field + ",K505V1.00,"))
        << nv7::UnitRecordCsvLine(record).toStdString();
    const QJsonObject object = QJsonDocument::fromJson(nv7::UnitRecordJson(record)).object();
    EXPECT_EQ(object.value("model_before").toString(), c.value);
}

// Spreadsheets take a cell that starts with one of these signs as a formula, so an apostrophe goes
// in front. It is added before the quoting and so lands inside the quotes: a leading carriage
// return gives "'\r=1" with both. A sign further inside, as in K505-1+2, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, OutsideText,
    ::testing::Values(FormulaCase{"Equals", QStringLiteral("=1+2"), "'=1+2"},
                      FormulaCase{"Plus", QStringLiteral("+81 3"), "'+81 3"},
                      FormulaCase{"Minus", QStringLiteral("-2+3"), "'-2+3"},
                      FormulaCase{"At", QStringLiteral("@SUM(A1)"), "'@SUM(A1)"},
                      FormulaCase{"Tab", QStringLiteral("\t=1"), "'\t=1"},
                      FormulaCase{"CarriageReturn", QStringLiteral("\r=1"), "\"'\r=1\""},
                      FormulaCase{"QuotedToo", QStringLiteral("=HYPERLINK(\"h\",\"a,b\")"),
                                  "\"'=HYPERLINK(\"\"h\"\",\"\"a,b\"\")\""},
                      FormulaCase{"SignInside", QStringLiteral("K505-1+2"), "K505-1+2"},
                      FormulaCase{"Empty", QString(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Four neighbouring columns each start with a different sign, so one pattern covers them all and
// would miss if a single one were left as it came.
TEST(UnitRecord, EveryTextFromOutsideIsNeutralised) {
    nv7::UnitRecord record = sampleRecord();
    record.modelBefore = QStringLiteral("=A");
    record.versionBefore = QStringLiteral("+B");
    record.versionAfter = QStringLiteral("-C");
    record.image = QStringLiteral("@D.HEX");
    EXPECT_TRUE(nv7::UnitRecordCsvLine(record).contains(",'=A,'+B,'-C,'@D.HEX,0A1F,"))
        << nv7::UnitRecordCsvLine(record).toStdString();
    const QJsonObject object = QJsonDocument::fromJson(nv7::UnitRecordJson(record)).object();
    EXPECT_EQ(object.value("model_before").toString(), QStringLiteral("=A"));
    EXPECT_EQ(object.value("rom_version_before").toString(), QStringLiteral("+B"));
    EXPECT_EQ(object.value("rom_version_after").toString(), QStringLiteral("-C"));
    EXPECT_EQ(object.value("image").toString(), QStringLiteral("@D.HEX"));
}

// Gives an empty array both for an empty file and for one that cannot be opened.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so every test has a folder and a record file of
// its own.
class RecordFile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Replaces the whole content; the file is closed when the function ends, before an append
    // opens it.
    void write(const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The version after the update tells the lines apart: V1, V2 and V3 differ in that column
    // alone.
    static nv7::UnitRecord unit(const char* version) {
        nv7::UnitRecord record = sampleRecord();
        record.versionAfter = QString::fromLatin1(version);
        return record;
    }

    // Has to be declared before path, which is built from it when the members are initialised in
    // this order.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.csv"));
    const QByteArray head = nv7::UnitRecordCsvHead();
};

// A file system with little room left: the file may grow only so far, and
// a write past that ends short with EFBIG, as on a full disk.
class SizeLimit {
  public:
    // The limit holds for the whole process and for every regular file it writes, so an object of
    // this class should live just around the append under test.
    explicit SizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // SIGXFSZ ends the process by default. It has to be ignored before the limit is set, so
        // that write returns an error instead.
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        // Starting from the old values keeps the hard limit, so the destructor can raise the soft
        // one again without privileges.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes first and the handler second; the other way round, a write in between could
    // still end the process.
    ~SizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(RecordFile, AWriteCutShortIsTakenBackAndTheNextRecordIsWhole) {
    QString error;
    ASSERT_TRUE(nv7::AppendUnitRecord(path, unit("V1"), error)) << error.toStdString();
    const QByteArray before = contentOf(path);
    {
        // The time stamp alone takes 25 characters, so 20 bytes of room cut the V2 line inside its
        // first field.
        const SizeLimit limit(static_cast<rlim_t>(before.size()) + 20);
        EXPECT_FALSE(nv7::AppendUnitRecord(path, unit("V2"), error));
    }
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    // The message has to speak of the "last complete line", the point the file was taken back to.
    EXPECT_TRUE(error.contains(QStringLiteral("最後の完全な行"))) << error.toStdString();
    // The 20 bytes that did fit must be gone again; otherwise the next record would join a broken
    // line.
    EXPECT_EQ(contentOf(path), before);

    QString note;
    ASSERT_TRUE(nv7::AppendUnitRecord(path, unit("V3"), error, &note)) << error.toStdString();
    EXPECT_EQ(contentOf(path), before + nv7::UnitRecordCsvLine(unit("V3")));
    // The file ends with a whole line, so no separator was needed and there is nothing to tell the
    // user.
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
}

TEST_F(RecordFile, AHeadCutShortLeavesAnEmptyFileThatGetsItsHeadAgain) {
    QString error;
    {
        // Room for the three bytes of the mark and two of the header, so the write fails before
        // any record.
        const SizeLimit limit(5);
        EXPECT_FALSE(nv7::AppendUnitRecord(path, unit("V1"), error));
    }
    EXPECT_EQ(contentOf(path), QByteArray());
    // An existing file of zero bytes counts as new here and gets the whole head, not just the
    // record.
    ASSERT_TRUE(nv7::AppendUnitRecord(path, unit("V2"), error)) << error.toStdString();
    EXPECT_EQ(contentOf(path), head + nv7::UnitRecordCsvLine(unit("V2")));
}

struct CutCase {
    const char* name;
    QByteArray tail;       // what the file ends with after its whole lines
    QByteArray separator;  // what has to come before the next record
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

// RecordFile already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RecordAfterACutLine : public RecordFile, public ::testing::WithParamInterface<CutCase> {};

TEST_P(RecordAfterACutLine, StartsOnALineOfItsOwnAndSaysSo) {
    const CutCase& c = GetParam();
    const QByteArray old = head + nv7::UnitRecordCsvLine(unit("V1")) + c.tail;
    write(old);
    QString error;
    QString note;
    ASSERT_TRUE(nv7::AppendUnitRecord(path, unit("V2"), error, &note)) << error.toStdString();
    // The cut line stays in the file as it was: the append closes it with the separator but
    // neither repairs nor removes it.
    EXPECT_EQ(contentOf(path), old + c.separator + nv7::UnitRecordCsvLine(unit("V2")));
    // A note is due exactly where a separator had to be added.
    if (c.separator.isEmpty()) {
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    } else {
        EXPECT_TRUE(note.contains(path)) << note.toStdString();
    }
}

// The separator completes whatever line end is there: nothing gives CR LF, a lone CR needs just
// its LF, and a lone LF already counts as a whole line. The empty tail leaves the file ending with
// the CR LF of the V1 record.
INSTANTIATE_TEST_SUITE_P(
    Tails, RecordAfterACutLine,
    ::testing::Values(CutCase{"InAField", "2026-12-17T14:05:09+09:00,93.4,li", "\r\n"},
                      CutCase{"BeforeTheLineFeed", "2026-12-17T14:05:09+09:00,1.0,x\r", "\n"},
                      CutCase{"AfterAWholeLine", "", ""},
                      CutCase{"LineFeedOnly", "2026-12-17T14:05:09+09:00,1.0,x\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO without a reader comes and goes in the file's place while records
// are appended: every append ends at once, written or refused, and none
// waits for a reader that never comes.
TEST_F(RecordFile, AFifoSwappedInNeverHoldsTheAppend) {
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    const QByteArray target = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            // rename replaces the target in one step, so the append may meet the FIFO, a regular
            // file it made itself, or no file at all.
            std::rename(fifo.constData(), target.constData());
            std::rename(target.constData(), fifo.constData());
        }
    });
    // Without launch::async the task could be deferred until someone waits for it, and wait_for
    // would then not report it ready.
    std::future<int> appends = std::async(std::launch::async, [&] {
        int written = 0;
        QElapsedTimer clock;
        clock.start();
        while (!stop && clock.elapsed() < 1500) {
            QString error;
            // A refused append is as good as a written one here; what counts is that the call
            // returns.
            written += nv7::AppendUnitRecord(path, unit("V1"), error) ? 1 : 0;
        }
        return written;
    });
    // The loop ends by itself after 1.5 s, so not being ready after 10 s means that one append is
    // stuck.
    const bool ended = appends.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The swapper runs until it sees this, so it must be set before the join. After the join the
    // two names no longer move, which the search for the FIFO below relies on.
    stop = true;
    swapper.join();
    if (!ended) {
        // Lets the held append go: the FIFO, wherever it is now, gets a reader.
        for (const QByteArray& name : {fifo, target}) {
            // Opening a FIFO for writing blocks until it has a reader. Opening it for reading with
            // O_NONBLOCK returns at once, so this cannot get stuck in turn.
            const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
            if (reader >= 0) {
                // Keeps the reader open for up to a second, so that the held open can get through
                // before it is closed.
                appends.wait_for(std::chrono::seconds(1));
                ::close(reader);
            }
        }
    }
    EXPECT_TRUE(ended) << "an append waited for a reader of the FIFO";
    // The task refers to locals of this test and to the fixture's path, so it has to be over
    // before they go.
    appends.wait();
}

}  // namespace
