// Outputs that fail while nv7update-cli updates an R/W on the paced
// simulator: a reader that leaves, a capture reader that stops reading, a
// pulled line that floods the capture, an output path that is the port.
// The update always finishes; the exit status says what was lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/Nv7SimProcess.h"
#include "support/SmallImage.h"

namespace {

const QString kPort = QStringLiteral("COM9");

void ensureApplication() {
    static int argc = 1;
    static char name[] = "cli_output_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs nv7update-cli with the simulator's link as COM9, through bash: the
// script gets the program as "$0" and the arguments as "$@".
CliRun runThroughShell(const QString& link, const QString& script, const QStringList& arguments) {
    ensureApplication();
    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("nv7update")));
    QFile::copy(nv7test::Nv7SimProcess::demoAccessFile(),
                config.filePath(QStringLiteral("nv7update/access.ini")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), kPort + QLatin1Char('=') + link);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(
        QStringLiteral("bash"),
        QStringList{QStringLiteral("-c"), script, QStringLiteral(NV7_BIN_DIR "/nv7update-cli")} +
            arguments);
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(180000)) {
        ADD_FAILURE() << "nv7update-cli did not finish";
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const QString kPlain = QStringLiteral("exec \"$0\" \"$@\"");

// The verdicts of a record file's units.
QStringList recordedVerdicts(const QString& path) {
    QStringList verdicts;
    const QList<QByteArray> rows = nv7test::readFileBytes(path).split('\n');
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList fields = QString::fromUtf8(rows[i].trimmed()).split(QLatin1Char(','));
        if (fields.size() > 13)
            verdicts << fields[13];
    }
    return verdicts;
}

// An update of the small image with its flash, record and log in dir.
struct SmallUpdate {
    SmallUpdate() : simulator(dir.filePath(QStringLiteral("rw")), simulatorOptions()) {}
    QStringList simulatorOptions() {
        image = nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &expected);
        return {QStringLiteral("--flash-out"), flash()};
    }
    QString flash() const { return dir.filePath(QStringLiteral("flash.bin")); }
    QString record() const { return dir.filePath(QStringLiteral("units.csv")); }
    QString log() const { return dir.filePath(QStringLiteral("run.log")); }
    QStringList arguments() const {
        return {QStringLiteral("update"),
                QStringLiteral("--port"),
                kPort,
                QStringLiteral("--yes"),
                QStringLiteral("--image"),
                image,
                QStringLiteral("--record"),
                record(),
                QStringLiteral("--log"),
                log()};
    }
    void expectUpdated() {
        simulator.stop();
        const QByteArray written = nv7test::readFileBytes(flash());
        ASSERT_GE(written.size(), nv7test::kCrcSpan);
        EXPECT_TRUE(written.left(nv7test::kCrcSpan) == expected.left(nv7test::kCrcSpan));
        EXPECT_EQ(recordedVerdicts(record()), QStringList{QStringLiteral("OK")});
        const QString saved = QString::fromUtf8(nv7test::readFileBytes(log()));
        EXPECT_TRUE(saved.contains(QStringLiteral("アップデートが正常に終了しました。")))
            << saved.toStdString();
    }
    QTemporaryDir dir;
    QString image;
    QByteArray expected;
    nv7test::Nv7SimProcess simulator;
};

// | head -n 12: the reader leaves after the first lines, the update goes on
// to its restore, its verdict, its record and its log; exit status 3.
TEST(CliOutput, AReaderThatLeavesEarlyNeverEndsTheUpdate) {
    SmallUpdate update;
    ASSERT_TRUE(update.simulator.ready());
    const CliRun run = runThroughShell(
        update.simulator.link(),
        QStringLiteral("\"$0\" \"$@\" | head -n 12; exit ${PIPESTATUS[0]}"), update.arguments());
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 12);
    EXPECT_EQ(run.err.count(QStringLiteral("標準出力 に書き込めません")), 1)
        << run.err.toStdString();
    update.expectUpdated();
    // The saved log says where its lines stopped being shown.
    EXPECT_TRUE(QString::fromUtf8(nv7test::readFileBytes(update.log()))
                    .contains(QStringLiteral("標準出力 に書き込めません")));
}

// A capture into a FIFO whose reader stays but reads nothing: the update
// never waits for it. The capture falls behind and ends with a note.
TEST(CliOutput, AStalledCaptureReaderNeverHoldsTheUpdateUp) {
    SmallUpdate update;
    ASSERT_TRUE(update.simulator.ready());
    const QString fifo = update.dir.filePath(QStringLiteral("capture.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The smallest pipe: a writer that waits would wait within the first lines.
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    const CliRun run = runThroughShell(update.simulator.link(), kPlain,
                                       update.arguments() << QStringLiteral("--capture") << fifo);
    ::close(reader);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("\nOK\n"))) << run.out.right(300).toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("キャプチャ %1 に書き込めません").arg(fifo)))
        << run.err.toStdString();
    update.expectUpdated();
}

// The line is pulled in the middle of the write: the capture holds the
// error's start and end, not a line for every time the port reported it,
// and the waits sleep rather than spin.
TEST(CliOutput, APulledLineTakesAFewCaptureLinesAndLittleCpu) {
    QTemporaryDir dir;
    nv7test::Nv7SimProcess simulator(
        dir.filePath(QStringLiteral("rw")),
        {QStringLiteral("--fault"), QStringLiteral("drop:boot-50:20")});
    ASSERT_TRUE(simulator.ready());
    const QString capture = dir.filePath(QStringLiteral("run.capture"));
    const CliRun run = runThroughShell(
        simulator.link(), QStringLiteral("TIMEFORMAT='cpu %U %S'; time \"$0\" \"$@\""),
        {QStringLiteral("update"), QStringLiteral("--port"), kPort, QStringLiteral("--yes"),
         QStringLiteral("--capture"), capture});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("ライト         : NG")));
    const QByteArray text = nv7test::readFileBytes(capture);
    const qsizetype errors = text.count(" LINEERR ");
    EXPECT_GE(errors, 1);
    EXPECT_LE(errors, 20) << "capture of " << text.size() << " bytes";
    EXPECT_LT(text.size(), 2 * 1024 * 1024);
    const QRegularExpressionMatch cpu =
        QRegularExpression(QStringLiteral("cpu ([0-9.]+) ([0-9.]+)")).match(run.err);
    ASSERT_TRUE(cpu.hasMatch()) << run.err.toStdString();
    const double seconds = cpu.captured(1).toDouble() + cpu.captured(2).toDouble();
    std::printf("[ measured ] pulled line: %lld LINEERR lines, %lld bytes, %.2f s CPU\n",
                static_cast<long long>(errors), static_cast<long long>(text.size()), seconds);
    EXPECT_LT(seconds, 1.5);
}

// An output path that is the port's own device would send the output down
// the R/W's line: refused before the port is opened.
struct PortPathCase {
    const char* name;
    QStringList arguments;  // "LINK" stands for the port's device
};

class CliOutputOnPort : public ::testing::TestWithParam<PortPathCase> {};

TEST_P(CliOutputOnPort, IsRefused) {
    QTemporaryDir dir;
    nv7test::Nv7SimProcess simulator(dir.filePath(QStringLiteral("rw")), {});
    ASSERT_TRUE(simulator.ready());
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings(QStringLiteral("LINK"), simulator.link());
    const CliRun run = runThroughShell(simulator.link(), kPlain, arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("is COM9, the port in use")))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CliOutputOnPort,
    ::testing::Values(
        PortPathCase{"UpdateCapture", {"update", "--port", "COM9", "--yes", "--capture", "LINK"}},
        PortPathCase{"UpdateLog", {"update", "--port", "COM9", "--yes", "--log", "LINK"}},
        PortPathCase{"FindCapture", {"find", "--port", "COM9", "--capture", "LINK"}},
        PortPathCase{"FindAllLog", {"find", "--all", "--log", "LINK"}},
        PortPathCase{"MaintCapture", {"maint", "--port", "COM9", "--capture", "LINK", "rom"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
