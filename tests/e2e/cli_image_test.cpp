// nv7update-cli image: the program as a user runs it, on fixture files, the
// embedded firmware and toolchain-made files of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "unit/image_test_support.h"

namespace {

using nv7test::bitwiseX25;
using nv7test::fixturePath;

// Starts nv7update-cli as a child process and compares its exit status, standard output lines and
// standard error with what each test expects. The runs go through runCli, which hands back a
// CliRun; the tests share no state but the one application object. Expected check values are
// computed here, by crcLine over bytes the test holds, so a wrong sum in the program cannot
// confirm itself. The expected statuses are 0 for success, 1 for a load that ends NG, and 2 for a
// usage error or a path that yields no result line.
constexpr std::size_t kCrcSpan = 0xFFFFBFFF - 0xFFFC0000 + 1;
const QString kOk = QStringLiteral("OK: Read ROM Data");
const QString kNg = QStringLiteral("NG: Read ROM Data");

struct CliRun {
    // Stays -1 when the program did not exit normally; no test expects that value, so such a run
    // cannot pass as a real status.
    int exitCode = -1;
    QStringList out;
    QString err;
};

// QCoreApplication keeps references to argc and argv, so they are static like the application
// itself. The first call creates it and later calls change nothing.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "cli_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

CliRun runCli(const QStringList& arguments) {
    ensureApplication();
    QProcess process;
    process.start(QStringLiteral(NV7_BIN_DIR "/nv7update-cli"), arguments);
    CliRun run;
    // A program that failed to start, ran past 30 seconds or crashed ends here, as its exit code
    // would mean nothing. The kill and second wait leave no running child for the QProcess
    // destructor.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "nv7update-cli did not finish normally";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The newline ending the last line leaves an empty element: "a\nb\n" splits into "a", "b" and
    // "". Empty output splits into one empty string, so last() has an element and the list ends up
    // empty.
    if (run.out.last().isEmpty())
        run.out.removeLast();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Builds the expected line from the first 0x3C000 (245760) bytes, so the last 0x4000 of a
// 262144-byte image do not count. The image must hold at least that many, since only a pointer is
// passed. The value is padded to four digits: 0x1a gives "CRC: 001A".
QString crcLine(const std::vector<std::uint8_t>& image) {
    return QStringLiteral("CRC: %1")
        .arg(bitwiseX25(image.data(), kCrcSpan), 4, 16, QLatin1Char('0'))
        .toUpper();
}

std::vector<std::uint8_t> embeddedImage() {
    return nv7test::fileBytes(QStringLiteral(NV7_EMBEDDED_IMAGE));
}

TEST(CliImage, EmbeddedImageLoadsWithItsCheckValue) {
    const CliRun run = runCli({QStringLiteral("image")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, (QStringList{crcLine(embeddedImage()), kOk}));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST(CliImage, FileLoadsPrintTheLogResultAndExitStatus) {
    // A failed load prints no check value: the loader's line is that of the
    // blank image the failure leaves, not the file's.
    struct Case {
        const char* file;
        int exitCode;
        // Expected lines in order; a null QString stands for a check value line of which only the
        // form is tested.
        QStringList out;
        const char* errorPart;  // part of the standard error; empty: none
    };
    const Case cases[] = {
        {"s3_records.mot",
         0,
         {QStringLiteral("プログラムデータ読み込み終了[7Bytes]"), QString(), kOk},
         ""},
        {"s2_out_of_range.mot",
         1,
         {QStringLiteral("1行目: データが、範囲外です！！"), kNg},
         "データが、範囲外です！！"},
        {"bad_data_checksum.hex",
         1,
         {QStringLiteral("3行目: チェックサムが一致しません"), kNg},
         ""},
        {"tool_objcopy.s19", 1, {kNg}, "not a ROM data file"},
        {"missing.HEX", 2, {}, "missing.HEX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun run =
            runCli({QStringLiteral("image"), fixturePath(QString::fromLatin1(c.file))});
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Must stop the test on a mismatch, because the loop below indexes run.out by the expected
        // size.
        ASSERT_EQ(run.out.size(), c.out.size()) << run.out.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < c.out.size(); ++i) {
            // Only a default-constructed QString() is null; an expected line of empty text would
            // still be compared literally.
            if (c.out[i].isNull()) {
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^CRC: [0-9A-F]{4}$"))
                                .match(run.out[i])
                                .hasMatch());
            } else {
                EXPECT_EQ(run.out[i], c.out[i]);
            }
        }
        if (*c.errorPart == '\0') {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.errorPart))) << run.err.toStdString();
        }
    }
}

TEST(CliImage, UsageErrorsExitWithTwo) {
    const QStringList cases[] = {
        {},
        {QStringLiteral("no-such-command")},
        {QStringLiteral("image"), QStringLiteral("a.hex"), QStringLiteral("b.hex")},
        {QStringLiteral("image"), QStringLiteral("--verbose")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage: nv7update-cli")));
    }
    // Help that was asked for goes to standard output with status 0, unlike the usage text above,
    // which goes to standard error.
    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.join(QLatin1Char('\n')).contains(QStringLiteral("image [FILE]")));
}

// Files that hold no firmware, or a record the loader cannot take, end NG
// with the reason; the gaps of a good file are blank.
TEST(CliImage, FilesWithoutFirmwareOrWithFaultyRecordsFail) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed, and so flushed, when the lambda returns, before the program reads it.
    auto write = [&dir](const char* name, const QByteArray& content) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // The expected image is 0xFF apart from 4 bytes at offset 0 and 3 at 0x100, the 7 bytes the
    // load reports. Both runs lie inside kCrcSpan, so a misplaced byte or another filler changes
    // the check value.
    std::vector<std::uint8_t> gapped(262144, 0xFF);
    const std::uint8_t first[] = {0x11, 0x22, 0x33, 0x44};
    const std::uint8_t second[] = {0xA5, 0x5A, 0xC3};
    std::copy(std::begin(first), std::end(first), gapped.begin());
    std::copy(std::begin(second), std::end(second), gapped.begin() + 0x100);
    const QString noData = QStringLiteral("ROM領域に書き込むデータがありません");
    struct Case {
        QString path;
        int exitCode;
        QStringList out;
    };
    const Case cases[] = {
        {write("empty.MOT", QByteArray()), 1, {noData, kNg}},
        {write("junk.mot", "This is no firmware.\r\n\x01\x02\xFF\r\n"), 1, {noData, kNg}},
        {fixturePath(QStringLiteral("end_record_only.hex")), 1, {noData, kNg}},
        {fixturePath(QStringLiteral("count_limit.hex")),
         1,
         {QStringLiteral("2行目: 128バイトを超えるデータレコードは読み込めません"), kNg}},
        {fixturePath(QStringLiteral("not_hex_data.hex")),
         1,
         {QStringLiteral("2行目: 16進数でない文字があります"), kNg}},
        {fixturePath(QStringLiteral("type04_data.hex")),
         0,
         {QStringLiteral("プログラムデータ読み込み終了[7Bytes]"), crcLine(gapped), kOk}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const CliRun run = runCli({QStringLiteral("image"), c.path});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out) << run.out.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// A FIFO named like a ROM data file is refused at once instead of blocking.
TEST(CliImage, AFifoIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("firmware.MOT"));
    // Nothing opens the FIFO for writing, so a plain blocking open in the program would hang until
    // runCli's time limit fails the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const CliRun run = runCli({QStringLiteral("image"), fifo});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(fifo) && run.err.contains(QStringLiteral("FIFO")))
        << run.err.toStdString();
}

// The toolchain's HEX and S-record forms of the embedded firmware load to the
// same check value as the embedded image itself.
TEST(CliImage, ToolchainFilesOfTheDemoImageGiveTheEmbeddedCheckValue) {
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
    if (objcopy.isEmpty())
        GTEST_SKIP() << "objcopy (binutils) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString expected = crcLine(embeddedImage());
    for (const QString& format : {QStringLiteral("ihex"), QStringLiteral("srec")}) {
        SCOPED_TRACE(format.toStdString());
        const QString file =
            dir.filePath(format == QLatin1String("ihex") ? QStringLiteral("demo.HEX")
                                                         : QStringLiteral("demo.MOT"));
        // Raw binary input carries no addresses and starts at 0. The shift puts its 262144 bytes
        // at 0xFFFC0000 to 0xFFFFFFFF, the range whose start kCrcSpan also counts from.
        ASSERT_EQ(
            QProcess::execute(
                objcopy, {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"),
                          format, QStringLiteral("--change-addresses"),
                          QStringLiteral("0xFFFC0000"), QStringLiteral(NV7_EMBEDDED_IMAGE), file}),
            0);
        const CliRun run = runCli({QStringLiteral("image"), file});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, (QStringList{QStringLiteral("プログラムデータ読み込み終了[262144Bytes]"),
                                        expected, kOk}));
    }
}

}  // namespace
