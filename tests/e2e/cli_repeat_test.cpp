// nv7update-cli update --repeat against nv7sim --pace over a real
// pseudo-terminal: three units in a row, power-cycled by a command that
// signals the simulator, each taken off and a new one put on by the
// simulator's unit swap, then SIGINT between units; and a unit of another
// model, replaced by a new simulator behind the same path within one poll.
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
#include <memory>

#include "support/Nv7SimProcess.h"
#include "support/SmallImage.h"

namespace {

using nv7test::kCrcSpan;

// Two tests run the updater's repeat mode as a child process and play the station's operator from
// a slot on its standard output: each full line is matched, and the slot swaps the unit, starts a
// second simulator or sends SIGINT in answer. An event loop drives the slot until the child ends
// or a timer runs out; only then are exit code, printed lines, records and flash checked. Both
// tests call this function first, since the loop needs an application object. The object is
// static, so the second call reuses it, and argc and argv are static because Qt keeps referring to
// them.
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
    // Also fills image with the bytes that the flash is compared with at the end.
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    nv7test::Nv7SimProcess simulator(dir.filePath(QStringLiteral("rw")),
                                     {QStringLiteral("--flash-out"), flash});
    ASSERT_TRUE(simulator.ready());

    QTemporaryDir config;
    // QFile::copy creates no folders, so the target's folder has to exist first.
    QDir().mkpath(config.filePath(QStringLiteral("nv7update")));
    QFile::copy(nv7test::Nv7SimProcess::demoAccessFile(),
                config.filePath(QStringLiteral("nv7update/access.ini")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"),
                       QStringLiteral("COM9=") + simulator.link());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config.path());  // the unit records
    QProcess cli;
    cli.setProcessEnvironment(environment);
    nv7test::StartWithDefaultSignals(cli);

    // The station's operator: after each result the unit comes off; once the
    // tool waits for the next one, a new unit goes on; after the third, Ctrl+C.
    QStringList out;
    // Holds the bytes after the last newline. A read may end inside a line or inside a multi-byte
    // character, so text is decoded only once its newline has come.
    QByteArray pending;
    // True between the swap that takes a unit off and the one that puts the next on. Without it, a
    // connect prompt printed while a unit is on the line would trigger a swap too.
    bool offLine = false;
    int interrupts = 0;
    // The anchors keep the closing "units: 3, OK 3 / NG 0" from matching; it would otherwise send
    // a second SIGINT and add a fourth entry to the filtered counts below.
    const QRegularExpression counts(QStringLiteral("^OK (\\d+) / NG (\\d+)$"));
    QObject::connect(&cli, &QProcess::readyReadStandardOutput, [&] {
        pending += cli.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            out << line;
            const auto match = counts.match(line);
            // The sum counts units whatever their verdict: "OK 2 / NG 1" gives 3 and still ends
            // the run, so a failed unit shows up in the checks rather than as a timeout.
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
    // The slot runs inside this loop. The finished signal is connected before the start, so even a
    // child that ends at once stops the loop.
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    // Four minutes at most. The loop quits the same way in both cases, so the process state tells
    // a timeout from a normal end.
    QTimer::singleShot(240'000, &loop, &QEventLoop::quit);
    // One simulator process plays all three units, so its process id can be fixed in the command
    // here.
    cli.start(
        QStringLiteral(NV7_BIN_DIR "/nv7update-cli"),
        {QStringLiteral("update"), QStringLiteral("--port"), QStringLiteral("COM9"),
         QStringLiteral("--repeat"), QStringLiteral("--power-cycle-command"),
         QStringLiteral("/bin/kill -USR1 %1").arg(simulator.processId()), QStringLiteral("--image"),
         file, QStringLiteral("--boot-speed"), QStringLiteral("115200")});
    // With standard input at its end, a prompt that reads it cannot wait for a key.
    cli.closeWriteChannel();
    loop.exec();
    if (cli.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "nv7update-cli --repeat did not end";
        cli.kill();
        cli.waitForFinished();
    }
    // The slot has already taken the standard output into out; only standard error is left to
    // read.
    const QString err = QString::fromUtf8(cli.readAllStandardError());

    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(out.filter(QStringLiteral("アップデートが正常に終了しました。")).size(), 3)
        << out.join('\n').toStdString();
    // The joined text checks order and number together: a repeated, missing or NG count changes
    // it.
    EXPECT_EQ(out.filter(counts).join('|'), QStringLiteral("OK 1 / NG 0|OK 2 / NG 0|OK 3 / NG 0"));
    EXPECT_EQ(out.last(), QStringLiteral("units: 3, OK 3 / NG 0"));
    // The command did each unit's power cycle; nobody was asked.
    EXPECT_FALSE(out.contains(QStringLiteral("[Enter: OK]")));
    EXPECT_TRUE(err.contains(QStringLiteral("interrupted"))) << err.toStdString();
    // The simulator writes its flash file when it exits, so it is stopped before the file is read.
    simulator.stop();
    EXPECT_EQ(nv7test::readFileBytes(flash).left(kCrcSpan), image);
}

// The unit of another model is counted NG with its record; within the first
// poll after its result another simulator takes the link's path over, still
// answering, and is updated as the new unit it is.
TEST(CliRepeat, AnotherModelHasItsRecordAndAUnitSwappedWithinAPollIsUpdated) {
    ensureApplication();
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    const QString link = dir.filePath(QStringLiteral("rw"));
    nv7test::Nv7SimProcess other(link, {QStringLiteral("--model"), QStringLiteral("K999")});
    ASSERT_TRUE(other.ready());
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    // Null until the first unit's NG is seen, which also keeps the slot from starting a second
    // replacement.
    std::unique_ptr<nv7test::Nv7SimProcess> next;
    // The relay switches whichever simulator is the unit on the line.
    const QString pidFile = dir.filePath(QStringLiteral("unit.pid"));
    // The new simulator's process id is unknown when the tool starts, so the command is a script
    // that looks it up in the file each time it runs.
    const QString relay = dir.filePath(QStringLiteral("relay"));
    {
        // The script is closed before the tool starts, as Linux refuses to execute a file still
        // open for writing.
        QFile script(relay);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nkill -USR1 \"$(cat '" + pidFile.toUtf8() + "')\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }

    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("nv7update")));
    QFile::copy(nv7test::Nv7SimProcess::demoAccessFile(),
                config.filePath(QStringLiteral("nv7update/access.ini")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), QStringLiteral("COM9=") + link);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config.path());  // the unit records
    QProcess cli;
    cli.setProcessEnvironment(environment);
    nv7test::StartWithDefaultSignals(cli);

    QStringList out;
    QByteArray pending;
    QObject::connect(&cli, &QProcess::readyReadStandardOutput, [&] {
        pending += cli.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            out << line;
            // The first simulator is left running, so the path passes straight from one answering
            // unit to another.
            if (line == QStringLiteral("OK 0 / NG 1") && !next) {
                next = std::make_unique<nv7test::Nv7SimProcess>(
                    link, QStringList{QStringLiteral("--flash-out"), flash});
                // The file object goes out of scope right here, which flushes the id to disk for
                // the script to read.
                QFile pid(pidFile);
                if (pid.open(QIODevice::WriteOnly))
                    pid.write(QByteArray::number(next->processId()));
            } else if (line == QStringLiteral("OK 1 / NG 1")) {
                ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
            }
        }
    });
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    // If the second unit fails too, "OK 0 / NG 2" matches neither branch of the slot, and this
    // timer ends the wait after three minutes.
    QTimer::singleShot(180'000, &loop, &QEventLoop::quit);
    const QString records = dir.filePath(QStringLiteral("units.csv"));
    cli.start(
        QStringLiteral(NV7_BIN_DIR "/nv7update-cli"),
        {QStringLiteral("update"), QStringLiteral("--port"), QStringLiteral("COM9"),
         QStringLiteral("--repeat"), QStringLiteral("--power-cycle-command"), relay,
         QStringLiteral("--image"), file, QStringLiteral("--boot-speed"), QStringLiteral("115200"),
         QStringLiteral("--record"), records, QStringLiteral("--json")});
    cli.closeWriteChannel();
    loop.exec();
    if (cli.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "nv7update-cli --repeat did not take the new unit\n"
                      << out.join('\n').toStdString();
        cli.kill();
        cli.waitForFinished();
    }
    const QString err = QString::fromUtf8(cli.readAllStandardError());

    // Stops the test if the replacement was never started, as next is dereferenced below.
    ASSERT_TRUE(next && next->ready());
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    // One NG among the units is enough for status 1, although the last unit was updated.
    EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(out.last(), QStringLiteral("units: 2, OK 1 / NG 1"));
    // Every unit counted has its record, the refused one with why.
    const QStringList json = out.filter(QRegularExpression(QStringLiteral("^\\{")));
    ASSERT_EQ(json.size(), 2) << out.join('\n').toStdString();
    EXPECT_TRUE(json[0].contains(QStringLiteral("\"model_before\":\"K999\"")))
        << json[0].toStdString();
    EXPECT_TRUE(json[0].contains(QStringLiteral("\"failed_step\":\"model_check\"")));
    EXPECT_TRUE(json[0].contains(QStringLiteral("\"verdict\":\"NG\"")));
    EXPECT_TRUE(json[1].contains(QStringLiteral("\"verdict\":\"OK\""))) << json[1].toStdString();
    // Dropping empty parts removes the piece after the final line break, so two units give three
    // lines.
    const QStringList lines = QString::fromUtf8(nv7test::readFileBytes(records))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);  // the head and one line a unit
    EXPECT_TRUE(lines[1].contains(QStringLiteral("K999")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("model_check")));
    // Only the replacement was given the flash file, so its content shows that the second unit was
    // the one written.
    next->stop();
    EXPECT_EQ(nv7test::readFileBytes(flash).left(kCrcSpan), image);
}

}  // namespace
