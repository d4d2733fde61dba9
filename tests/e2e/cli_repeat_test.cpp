// nv7update-cli update --repeat against nv7sim --pace over a real
// pseudo-terminal: three units in a row, power-cycled by a command that
// signals the simulator, each taken off and a new one put on by the
// simulator's unit swap, then SIGINT between units.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "support/Nv7SimProcess.h"
#include "support/SmallImage.h"

namespace {

using nv7test::kCrcSpan;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "cli_repeat_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

TEST(CliRepeat, ThreeUnitsInARowThenSigintPrintsTheCountsAndExitsZero) {
    ensureApplication();
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    nv7test::Nv7SimProcess simulator(dir.filePath(QStringLiteral("rw")),
                                     {QStringLiteral("--flash-out"), flash});
    ASSERT_TRUE(simulator.ready());

    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("nv7update")));
    QFile::copy(nv7test::Nv7SimProcess::demoAccessFile(),
                config.filePath(QStringLiteral("nv7update/access.ini")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"),
                       QStringLiteral("COM9=") + simulator.link());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess cli;
    cli.setProcessEnvironment(environment);

    // The station's operator: after each result the unit comes off; once the
    // tool waits for the next one, a new unit goes on; after the third, Ctrl+C.
    QStringList out;
    QByteArray pending;
    bool offLine = false;
    int interrupts = 0;
    const QRegularExpression counts(QStringLiteral("^OK (\\d+) / NG (\\d+)$"));
    QObject::connect(&cli, &QProcess::readyReadStandardOutput, [&] {
        pending += cli.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            out << line;
            const auto match = counts.match(line);
            if (match.hasMatch() && match.captured(1).toInt() + match.captured(2).toInt() >= 3) {
                ++interrupts;
                ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
            } else if (match.hasMatch()) {
                simulator.swapUnit();
                offLine = true;
            } else if (line == QStringLiteral("次のR/Wを接続してください") && offLine) {
                simulator.swapUnit();
                offLine = false;
            }
        }
    });
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(240'000, &loop, &QEventLoop::quit);
    cli.start(
        QStringLiteral(NV7_BIN_DIR "/nv7update-cli"),
        {QStringLiteral("update"), QStringLiteral("--port"), QStringLiteral("COM9"),
         QStringLiteral("--repeat"), QStringLiteral("--power-cycle-command"),
         QStringLiteral("/bin/kill -USR1 %1").arg(simulator.processId()), QStringLiteral("--image"),
         file, QStringLiteral("--boot-speed"), QStringLiteral("115200")});
    cli.closeWriteChannel();
    loop.exec();
    if (cli.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "nv7update-cli --repeat did not end";
        cli.kill();
        cli.waitForFinished();
    }
    const QString err = QString::fromUtf8(cli.readAllStandardError());

    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(out.filter(QStringLiteral("アップデートが正常に終了しました。")).size(), 3)
        << out.join('\n').toStdString();
    EXPECT_EQ(out.filter(counts).join('|'), QStringLiteral("OK 1 / NG 0|OK 2 / NG 0|OK 3 / NG 0"));
    EXPECT_EQ(out.last(), QStringLiteral("units: 3, OK 3 / NG 0"));
    // The command did each unit's power cycle; nobody was asked.
    EXPECT_FALSE(out.contains(QStringLiteral("[Enter: OK]")));
    EXPECT_TRUE(err.contains(QStringLiteral("interrupted"))) << err.toStdString();
    simulator.stop();
    EXPECT_EQ(nv7test::readFileBytes(flash).left(kCrcSpan), image);
}

}  // namespace
