// Captures of real runs of nv7update-cli against nv7sim over a paced
// pseudo-terminal, replayed by nv7sim --replay against the tool again: the
// same verdict and log, the same failure, the first difference of an edited
// capture. Real time, so few runs, each over a small image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/Nv7SimProcess.h"
#include "support/SmallImage.h"

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kPort = QStringLiteral("COM9");
// The demo codes that the simulator is given; none may ever be captured.
const QStringList kSecrets = {QStringLiteral("NV7PROG01"), QStringLiteral("NV7-ID-CODE-0001"),
                              QStringLiteral("NV7-ID-CODE-0002")};

void ensureApplication() {
    static int argc = 1;
    static char name[] = "capture_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct ProgramRun {
    int exitCode = -1;
    QStringList log;  // standard output without the step lines
    QString err;
};

// A program with the simulator's link as COM9 and the demo access settings
// as the user's own.
ProgramRun runProgram(const QString& program, const QString& link, const QStringList& arguments,
                      const QTemporaryDir& dir) {
    ensureApplication();
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/nv7update"));
    QFile::copy(nv7test::Nv7SimProcess::demoAccessFile(),
                config + QStringLiteral("/nv7update/access.ini"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), kPort + QLatin1Char('=') + link);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config);  // the unit records
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish normally";
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith(QStringLiteral("> ")) && !line.isEmpty())
            run.log << line;
    }
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun runCli(const QString& link, const QStringList& arguments, const QTemporaryDir& dir) {
    return runProgram(QStringLiteral(NV7_BIN_DIR "/nv7update-cli"), link, arguments, dir);
}

// A firmware file with 4 KiB of data: 16 blocks, so an update takes seconds.
QString writeSmallImage(const QTemporaryDir& dir) {
    QByteArray text = nv7test::hexRecord(4, 0, QByteArray::fromHex("FFFC"));
    for (int offset = 0; offset < 4096; offset += 32) {
        QByteArray data;
        for (int i = 0; i < 32; ++i)
            data.append(char((offset / 32 + i * 7) & 0xFF));
        text += nv7test::hexRecord(0, static_cast<std::uint16_t>(offset), data);
    }
    text += nv7test::hexRecord(1, 0, {});
    const QString path = dir.filePath(QStringLiteral("small.HEX"));
    EXPECT_TRUE(writeBytes(path, text));
    return path;
}

// A capture holds no access code in any form a dump could take.
void expectNoSecrets(const QByteArray& capture) {
    for (const QString& secret : kSecrets) {
        const QByteArray bytes = secret.toLatin1();
        EXPECT_FALSE(capture.contains(bytes)) << secret.toStdString();
        EXPECT_FALSE(capture.contains(bytes.toHex(' ').toUpper())) << secret.toStdString();
    }
}

struct CapturedRun {
    ProgramRun run;
    QByteArray capture;
};

// The update captured against nv7sim with the given extra options.
CapturedRun captureUpdate(const QTemporaryDir& dir, const QStringList& simulator,
                          const QStringList& update, const QString& capturePath) {
    nv7test::Nv7SimProcess rw(dir.filePath(QStringLiteral("rw")), simulator);
    EXPECT_TRUE(rw.ready());
    CapturedRun captured;
    captured.run =
        runCli(rw.link(), update + QStringList{QStringLiteral("--capture"), capturePath}, dir);
    captured.capture = fileBytes(capturePath);
    return captured;
}

// The same command against nv7sim --replay of a capture; the replay's report.
ProgramRun replay(const QTemporaryDir& dir, const QString& capturePath, const QStringList& command,
                  QString* report, int* replayExit) {
    nv7test::Nv7SimProcess replayer(dir.filePath(QStringLiteral("replay")),
                                    {QStringLiteral("--replay"), capturePath});
    EXPECT_TRUE(replayer.ready());
    const ProgramRun run = runCli(replayer.link(), command, dir);
    replayer.stop();
    *report = replayer.output();
    *replayExit = replayer.exitCode();
    return run;
}

QStringList updateCommand(const QString& image) {
    return {QStringLiteral("update"),       QStringLiteral("--port"),  kPort,
            QStringLiteral("--yes"),        QStringLiteral("--image"), image,
            QStringLiteral("--boot-speed"), QStringLiteral("115200")};
}

TEST(CaptureReplay, AReplayedUpdateEndsWithTheSameVerdictAndLog) {
    QTemporaryDir dir;
    const QString capturePath = dir.filePath(QStringLiteral("update.capture"));
    const QStringList command = updateCommand(writeSmallImage(dir));
    const CapturedRun original = captureUpdate(dir, {}, command, capturePath);
    ASSERT_EQ(original.run.exitCode, 0) << original.run.err.toStdString();
    ASSERT_TRUE(original.run.log.contains(QStringLiteral("アップデートが正常に終了しました。")));

    const QByteArray& capture = original.capture;
    std::printf("[ size     ] capture of an update of 16 blocks: %lld bytes\n",
                static_cast<long long>(capture.size()));
    EXPECT_TRUE(capture.startsWith("# nv7 wire capture 1\n# nv7update-cli update --port COM9"));
    expectNoSecrets(capture);
    // Both codes went out, masked with their SUM; the boot speed change is in.
    EXPECT_TRUE(capture.contains(" TX 02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** 03 ** 0D\n"));
    EXPECT_TRUE(capture.contains(" TX 60 10 ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** **\n"));
    EXPECT_TRUE(capture.contains(" SPEED 115200\n"));
    EXPECT_TRUE(capture.contains(" LOG ボーレート変更 : OK\n"));
    EXPECT_TRUE(capture.contains(" CLOSE\n"));

    QString report;
    int replayExit = -1;
    const ProgramRun replayed = replay(dir, capturePath, command, &report, &replayExit);
    EXPECT_EQ(replayed.exitCode, original.run.exitCode) << replayed.err.toStdString();
    EXPECT_EQ(replayed.log, original.run.log);
    EXPECT_TRUE(report.contains(QStringLiteral("replay: end of ") + capturePath +
                                QStringLiteral(" reached, every request as recorded")))
        << report.toStdString();
    EXPECT_EQ(replayExit, 0);
}

TEST(CaptureReplay, AReplayedFailureFailsTheSameWay) {
    QTemporaryDir dir;
    const QString capturePath = dir.filePath(QStringLiteral("failed.capture"));
    const QStringList command = updateCommand(writeSmallImage(dir));
    // The 5th 256-byte block is refused: an NG of the write.
    const CapturedRun original =
        captureUpdate(dir, {QStringLiteral("--fault"), QStringLiteral("error:boot-50:5:53")},
                      command, capturePath);
    ASSERT_EQ(original.run.exitCode, 1);
    ASSERT_TRUE(original.run.log.contains(QStringLiteral("ライト         : NG")))
        << original.run.log.join('\n').toStdString();
    expectNoSecrets(original.capture);

    QString report;
    int replayExit = -1;
    const ProgramRun replayed = replay(dir, capturePath, command, &report, &replayExit);
    EXPECT_EQ(replayed.exitCode, 1);
    EXPECT_EQ(replayed.log, original.run.log);
    EXPECT_EQ(replayExit, 0) << report.toStdString();
}

// An engineer edits the model-name request of a capture of find: the replay
// names that line and byte, and the tool then hears nothing.
TEST(CaptureReplay, AnEditedCaptureReportsTheFirstDifferingRequest) {
    QTemporaryDir dir;
    const QString capturePath = dir.filePath(QStringLiteral("find.capture"));
    const QStringList find = {QStringLiteral("find"), QStringLiteral("--port"), kPort};
    const CapturedRun original = captureUpdate(dir, {}, find, capturePath);
    ASSERT_EQ(original.run.exitCode, 0) << original.run.err.toStdString();

    QList<QByteArray> lines = original.capture.split('\n');
    int edited = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].endsWith(" TX 02 00 4F 01 93 03 E8 0D")) {
            lines[i].replace(" TX 02 00 4F 01 93 03 E8 0D", " TX 02 00 4F 01 94 03 E9 0D");
            edited = static_cast<int>(i) + 1;
            break;
        }
    }
    ASSERT_GT(edited, 0) << "no model name request in the capture";
    ASSERT_TRUE(writeBytes(capturePath, lines.join('\n')));

    QString report;
    int replayExit = -1;
    const ProgramRun replayed = replay(dir, capturePath, find, &report, &replayExit);
    EXPECT_EQ(replayed.exitCode, 1);
    EXPECT_TRUE(replayed.log.contains(QStringLiteral("LinkReady: no")))
        << replayed.log.join('\n').toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("replay: first difference at line %1 of %2, offset "
                                               "4: expected 94 at 19200 bit/s, got 93 at 19200 "
                                               "bit/s")
                                    .arg(edited)
                                    .arg(capturePath)))
        << report.toStdString();
    EXPECT_EQ(replayExit, 1);
}

// A capture that cannot be written stops every command before any port is
// opened; the port here is a plain file.
TEST(CaptureReplay, TheCommandLineRefusesACaptureItCannotWrite) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("not-a-port"));
    ASSERT_TRUE(writeBytes(link, {}));
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{"find", "--port", "COM9", "--capture", dir.path()}, "--capture: "},
        {{"update", "--port", "COM9", "--yes", "--capture", dir.path()}, "is a directory"},
        {{"maint", "--port", "COM9", "--capture", dir.path(), "rom"}, "is a directory"},
        {{"boot", "--port", "COM9", "--capture", dir.path(), "id-check"}, "is a directory"},
        {{"update", "--port", "COM9", "--capture", ""}, "--capture needs a file name"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runCli(link, c.arguments, dir);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.error))) << run.err.toStdString();
        EXPECT_TRUE(run.log.isEmpty()) << run.log.join('\n').toStdString();
    }
}

// What --replay cannot play in bounded time and memory is refused at once,
// before the link is made: a FIFO without a writer (read for ever, deaf to
// SIGTERM), a device (read without end), a file over the bound, and a
// capture with no traffic in it (it would report every request as recorded).
TEST(CaptureReplay, TheReplayTakesOnlyARegularCaptureWithinItsBound) {
    QTemporaryDir dir;
    ensureApplication();
    const QString fifo = dir.filePath(QStringLiteral("fifo.capture"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.capture"));
    {
        // Sparse: the size counts, not the blocks written.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("# nv7 wire capture 1\n   0.000000 TX 55\n") > 0);
        ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1));
    }
    const QString empty = dir.filePath(QStringLiteral("empty.capture"));
    const QString headerOnly = dir.filePath(QStringLiteral("header.capture"));
    const QString noTraffic = dir.filePath(QStringLiteral("log-only.capture"));
    ASSERT_TRUE(writeBytes(empty, {}));
    ASSERT_TRUE(writeBytes(headerOnly, "# nv7 wire capture 1\n# nv7update-cli find\n"));
    ASSERT_TRUE(writeBytes(noTraffic,
                           "# nv7 wire capture 1\n   0.000100 SPEED 19200\n"
                           "   0.000200 LOG COM9 を開きます\n"));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {fifo, "FIFO"},
        {QStringLiteral("/dev/zero"), "/dev/zero"},
        {huge, "64 MiB"},
        {empty, "nothing to replay"},
        {headerOnly, "nothing to replay"},
        {noTraffic, "nothing to replay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString link = dir.filePath(QStringLiteral("link"));
        QProcess replayer;
        QElapsedTimer timer;
        timer.start();
        replayer.start(nv7test::Nv7SimProcess::program(),
                       {QStringLiteral("--link"), link, QStringLiteral("--replay"), c.path});
        if (!replayer.waitForFinished(10000)) {
            replayer.kill();
            replayer.waitForFinished();
            ADD_FAILURE() << "the replay did not end";
            continue;
        }
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(replayer.exitCode(), 1);
        const QString err = QString::fromUtf8(replayer.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String(c.reason))) << err.toStdString();
        EXPECT_FALSE(replayer.readAllStandardOutput().contains("ready"));
        EXPECT_FALSE(QFileInfo::exists(link));
    }
}

// The window takes --capture too: a directory is refused before any window
// shows, a file is the capture from the start.
TEST(CaptureReplay, TheWindowTakesACaptureFile) {
    QTemporaryDir dir;
    ensureApplication();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NV7UPDATE_EXIT_ON_FIRST_PAINT"), QStringLiteral("1"));
    const QString capturePath = dir.filePath(QStringLiteral("window.capture"));
    const struct {
        QString path;
        int exitCode;
    } cases[] = {{dir.path(), 2}, {capturePath, 0}};
    for (const auto& c : cases) {
        QProcess window;
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(NV7_BIN_DIR "/nv7update"),
                     {QStringLiteral("--capture"), c.path});
        ASSERT_TRUE(window.waitForFinished(30000));
        EXPECT_EQ(window.exitCode(), c.exitCode) << c.path.toStdString();
        if (c.exitCode != 0) {
            EXPECT_TRUE(window.readAllStandardError().contains("is a directory"));
        }
    }
    EXPECT_TRUE(fileBytes(capturePath).startsWith("# nv7 wire capture 1\n# nv7update\n"));
}

}  // namespace
