// nv7update-cli find and update against nv7sim over a real pseudo-terminal,
// in real time: the search's fixed pauses and the update's waits make each
// run take seconds, so there are few of them and each checks much.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/LineOrder.h"
#include "support/Nv7SimProcess.h"
#include "support/SmallImage.h"

// Readable failure messages for lists of lines.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using nv7test::kCrcSpan;
const QString kPort = QStringLiteral("COM9");
// The demo codes that the simulator is given; none may ever be printed.
const QStringList kSecrets = {QStringLiteral("NV7PROG01"), QStringLiteral("NV7-ID-CODE-0001"),
                              QStringLiteral("NV7-ID-CODE-0002")};

void ensureApplication() {
    static int argc = 1;
    static char name[] = "cli_update_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

QString accessFile() {
    return QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example");
}

// One nv7sim process serving the R/W on a link in a directory of its own.
struct Simulator : nv7test::Nv7SimProcess {
    Simulator(const QTemporaryDir& dir, const std::vector<std::string>& extra)
        : Nv7SimProcess(dir.filePath(QStringLiteral("rw")), toArguments(extra)) {}
    static QStringList toArguments(const std::vector<std::string>& extra) {
        QStringList arguments;
        for (const std::string& argument : extra)
            arguments << QString::fromStdString(argument);
        return arguments;
    }
};

struct CliRun {
    int exitCode = -1;
    QStringList out;
    QString err;
    double seconds = 0;
};

// Runs the program with NV7UPDATE_PORTS set to ports and the demo access
// settings as the user's own; input goes to its standard input, then EOF.
// started, when given, sees the process once it runs.
CliRun runCliOnPorts(const QString& ports, const QStringList& arguments,
                     const QByteArray& input = {},
                     const std::function<void(QProcess&)>& started = {}) {
    ensureApplication();
    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("nv7update")));
    QFile::copy(accessFile(), config.filePath(QStringLiteral("nv7update/access.ini")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), ports);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config.path());  // the unit records
    QProcess process;
    process.setProcessEnvironment(environment);
    nv7test::StartWithDefaultSignals(process);
    const auto start = std::chrono::steady_clock::now();
    process.start(QStringLiteral(NV7_BIN_DIR "/nv7update-cli"), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (started && process.waitForStarted())
        started(process);
    CliRun run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "nv7update-cli did not finish normally";
        process.kill();
        process.waitForFinished();
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!run.out.isEmpty() && run.out.last().isEmpty())
        run.out.removeLast();
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (run.seconds >= 1)
        std::printf("[ time     ] nv7update-cli %s: %.1f s\n",
                    arguments.join(QLatin1Char(' ')).toUtf8().constData(), run.seconds);
    for (const QString& secret : kSecrets) {
        EXPECT_FALSE(run.out.join(QLatin1Char('\n')).contains(secret));
        EXPECT_FALSE(run.err.contains(secret));
    }
    return run;
}

// Runs the program with the simulator's link as COM9.
CliRun runCli(const QString& link, const QStringList& arguments, const QByteArray& input = {}) {
    return runCliOnPorts(kPort + QLatin1Char('=') + link, arguments, input);
}

// The log without the step lines ("> ...") that stand for the windows.
QStringList logLines(const QStringList& out) {
    QStringList lines;
    for (const QString& line : out) {
        if (!line.startsWith(QStringLiteral("> ")))
            lines << line;
    }
    return lines;
}

QStringList tail(const QStringList& lines, qsizetype count) {
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

// Whether the simulator's flash, written at its exit, holds the embedded
// image wherever the update writes.
void expectFlashHoldsTheImage(
    const QString& flashFile,
    const QByteArray& image = nv7test::readFileBytes(QStringLiteral(NV7_EMBEDDED_IMAGE))) {
    const QByteArray flash = nv7test::readFileBytes(flashFile);
    ASSERT_GE(flash.size(), kCrcSpan);
    ASSERT_GE(image.size(), kCrcSpan);
    EXPECT_TRUE(flash.left(kCrcSpan) == image.left(kCrcSpan));
}

const QStringList kPowerCyclePrompt = {QStringLiteral("R/Wの電源を入れ直してください。"),
                                       QStringLiteral("電源再投入後OKを押してください。")};

struct FindCase {
    const char* name;
    std::vector<std::string> simulator;
    int exitCode;
    QStringList report;  // the lines after the search
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class CliFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(CliFind, ReportsWhatTheSearchFound) {
    const FindCase& c = GetParam();
    QTemporaryDir dir;
    Simulator simulator(dir, c.simulator);
    ASSERT_TRUE(simulator.ready());
    const CliRun run =
        runCli(simulator.link(), {QStringLiteral("find"), QStringLiteral("--port"), kPort});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_EQ(tail(run.out, c.report.size()), c.report) << run.out.join('\n').toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("> ------- Check NV7 R/W ----------")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("> Check PORT:9 19.2kbps")));
}

// What find prints after the search when it found the K505 at a speed.
QStringList foundAt(const char* speed) {
    return {QStringLiteral("Find NV7 R/W "),
            QStringLiteral("PORT   : 9"),
            QStringLiteral("Speed  : %1").arg(QLatin1String(speed)),
            QStringLiteral("Module : K505     "),
            QStringLiteral("Found: yes"),
            QStringLiteral("Port: COM9"),
            QStringLiteral("Speed: %1").arg(QLatin1String(speed)),
            QStringLiteral("ROM version: K505V1.00"),
            QStringLiteral("Model: K505"),
            QStringLiteral("LinkReady: yes")};
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, CliFind,
    ::testing::Values(
        // 19200 is tried first, then 115200, 38400 and 9600.
        FindCase{"At19200", {}, 0, foundAt("19200")},
        FindCase{"At115200", {"--speed", "115200"}, 0, foundAt("115200")},
        FindCase{"At38400", {"--speed", "38400"}, 0, foundAt("38400")},
        FindCase{"At9600", {"--speed", "9600"}, 0, foundAt("9600")},
        FindCase{
            "BehindALatencyTimerWithJitter", {"--latency", "16", "--jitter"}, 0, foundAt("19200")},
        FindCase{
            "AnotherModel",
            {"--model", "K999"},
            1,
            {"Found: yes", "Port: COM9", "Speed: 19200", "ROM version: K505V1.00", "Model: K999",
             "LinkReady: no",
             "LinkMessage: 対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    QStringList arguments;
    int exitCode;
    const char* part;  // of standard error, or of standard output for help
};

// Bad arguments stop before any port is opened; the link is a plain file.
TEST(CliUsage, BadArgumentsExitTwoWithTheReasonAndHelpExitsZero) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("not-a-port"));
    QFile(link).open(QIODevice::WriteOnly);
    const UsageCase cases[] = {
        {{"update"}, 2, "--port COM<n> is required"},
        {{"update", "--port", "COM0"}, 2, "--port COM<n> is required"},
        {{"update", "--port", "COM9", "--speed", "38400"}, 2, "--speed belongs to --rewrite"},
        {{"update", "--port", "COM9", "--rewrite", "--speed", "1234"}, 2, "--speed must be"},
        {{"update", "--port", "COM9", "--bogus"}, 2, "bogus"},
        {{"update", "--port", "COM200"}, 2, "COM200: no such serial port"},
        {{"update", "--port", "COM9", "--image", "/nonexistent/fw.HEX"}, 2, "fw.HEX"},
        {{"find", "--port", "COM9", "--all"}, 2, "exclude each other"},
        {{"find", "extra"}, 2, "unexpected argument 'extra'"},
        {{"update", "--port", "COM9", "--cpu", "rx999"}, 2, "--cpu must be"},
        {{"find", "--port", "COM9", "--cpu", ""}, 2, "--cpu must be"},
        {{"update", "--port", "COM9", "--boot-speed", "14400"}, 2, "--boot-speed must be"},
        {{"update", "--port", "COM9", "--boot-speed", "fast"}, 2, "--boot-speed must be"},
        {{"update", "--port", "COM9", "--boot-speed", "57600", "--boot-speed", "57600"},
         2,
         "--boot-speed is given more than once"},
        {{"update", "--port", "COM9", "--port", "COM9", "--yes"},
         2,
         "--port COM9 is given more than once"},
        {{"update", "--port", "COM9", "--port", "COM8"}, 2, "several ports need --yes"},
        {{"update", "--port", "COM9", "--port", "COM8", "--yes", "--repeat"},
         2,
         "--repeat takes one port"},
        {{"update", "--port", "COM9", "--rewrite", "--repeat"}, 2, "exclude each other"},
        {{"update", "--port", "COM9", "--gone-after", "5"}, 2, "--gone-after belongs to --repeat"},
        {{"update", "--port", "COM9", "--repeat", "--gone-after", "0"},
         2,
         "--gone-after must be 1 to 60 seconds"},
        {{"update", "--port", "COM9", "--repeat", "--gone-after", "61"},
         2,
         "--gone-after must be 1 to 60 seconds"},
        {{"update", "--port", "COM9", "--port", "COM0", "--yes"}, 2, "--port COM<n> is required"},
        // Every port is checked before any update starts.
        {{"update", "--port", "COM9", "--port", "COM8", "--yes"}, 2, "COM8: no such serial port"},
        {{"update", "--port", "COM9", "--log", ""}, 2, "--log needs a file name"},
        {{"update", "--port", "COM9", "--power-cycle-timeout", "5"},
         2,
         "--power-cycle-timeout belongs to --power-cycle-command"},
        {{"update", "--port", "COM9", "--power-cycle-command", "relay", "--power-cycle-timeout",
          "0"},
         2,
         "--power-cycle-timeout must be 1 to 3600 seconds"},
        {{"update", "--port", "COM9", "--power-cycle-command", " "},
         2,
         "--power-cycle-command needs a program"},
        {{"find", "--log", "a", "--log", "b"}, 2, "--log is given more than once"},
        {{"find", "--port", "COM9", "--port", "COM9"}, 2, "--port is given more than once"},
        {{"maint", "--port", "COM9"}, 2, "a COMMAND is required"},
        {{"maint", "--port", "COM9", "bogus"}, 2, "unknown maint command 'bogus'"},
        {{"maint", "rom"}, 2, "--port COM<n> is required"},
        {{"maint", "--port", "COM9", "--scan-mode", "rom"}, 2, "--scan-mode belongs to fact-init"},
        {{"maint", "--port", "COM9", "--speed", "19200", "rom"}, 2, "Unknown option 'speed'"},
        {{"maint", "--port", "COM9", "--port", "COM8", "rom"}, 2, "--port is given more than once"},
        {{"boot", "--port", "COM9", "rom"}, 2, "unknown boot command 'rom'"},
        {{"boot", "--port", "COM9", "--speed", "14400", "id-check"}, 2, "--speed must be"},
        {{"boot", "--port", "COM9", "--speed", "0x4B00", "id-check"}, 2, "--speed must be"},
        {{"boot", "--port", "COM9", "--boot-speed", "38400", "id-check"},
         2,
         "--boot-speed belongs to select-bit-rate"},
        {{"boot", "--port", "COM9", "--boot-speed", "38k", "select-bit-rate"},
         2,
         "--boot-speed must be"},
        {{"boot", "--port", "COM9", "--scan-mode", "id-check"}, 2, "Unknown option 'scan-mode'"},
        {{"boot", "--port", "COM99", "id-check"}, 2, "COM99: no such serial port"},
        {{"boot", "--port", "COM9", "version"},
         2,
         "boot version: the menu item sends nothing to the R/W"},
        {{"boot", "--port", "COM9", "bit-rate", "read-status"},
         2,
         "boot read-status: the menu item sends nothing to the R/W"},
        {{"maint", "--help"}, 0, "fact-init"},
        {{"maint", "rom", "--help"}, 0, "The menu item \"Romバージョン取得\""},
        {{"boot", "--help"}, 0, "nv7update-cli maint --port COM9 boot"},
        {{"boot", "command-check", "-h"}, 0, "The menu item \"コマンドチェック\""},
        {{"update", "--help"}, 0, "usage: nv7update-cli update --port COM<n>"},
        {{"find", "-h"}, 0, "usage: nv7update-cli find"},
    };
    for (const UsageCase& c : cases) {
        const CliRun run = runCli(link, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        const QString shown = c.exitCode == 0 ? run.out.join('\n') : run.err;
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.part)))
            << c.arguments.join(' ').toStdString() << ": " << shown.toStdString();
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.out.isEmpty()) << run.out.join('\n').toStdString();
        }
    }
}

TEST(CliUpdate, ANormalRunWritesTheImageAndRestoresTheLink) {
    QTemporaryDir dir;
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    Simulator simulator(dir, {"--flash-out", flash.toStdString()});
    ASSERT_TRUE(simulator.ready());
    // Enter answers the power-cycle prompt; the model needs no real cycle.
    const CliRun run =
        runCli(simulator.link(), {QStringLiteral("update"), QStringLiteral("--port"), kPort}, "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList expected = {
        QStringLiteral(""),
        QStringLiteral("ボーレート変更 : OK"),
        QStringLiteral("書込設定       : OK"),
        QStringLiteral("ID照合         : OK"),
        QStringLiteral("イレース       : OK"),
        QStringLiteral("ライト         : OK"),
        QStringLiteral("ベリファイ     : OK"),
        kPowerCyclePrompt[0],
        kPowerCyclePrompt[1],
        QStringLiteral("[Enter: OK]"),
        QStringLiteral("ボーレート復元 : OK"),
        QStringLiteral(""),
        QStringLiteral("ROM Verision : V1.0.9.00"),
        QStringLiteral("アップデートが正常に終了しました。"),
        QStringLiteral(""),
        QStringLiteral("OK"),
    };
    EXPECT_EQ(tail(logLines(run.out), expected.size()), expected)
        << run.out.join('\n').toStdString();
    for (const char* step : {"> 書き込み開始...", "> ライト中...", "> ベリファイ中...",
                             "> ボーレート復元中...", "> 電源再投入"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(step))) << step;
    simulator.stop();
    expectFlashHoldsTheImage(flash);
}

// A write that fails, then the re-write that the advice asks for, with and
// without an interface board; a small image keeps each paced run short.
class CliRewrite : public ::testing::TestWithParam<bool> {};

TEST_P(CliRewrite, AWriteFaultEndsNgAndTheRewriteRunAfterAPowerCycleFinishes) {
    const bool board = GetParam();
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    const QString state = dir.filePath(QStringLiteral("state"));
    std::vector<std::string> options = {"--state",     state.toStdString(),
                                        "--flash-out", flash.toStdString(),
                                        "--fault",     "error:boot-50:5:53"};
    if (board)
        options.push_back("--ifb");
    Simulator simulator(dir, options);
    ASSERT_TRUE(simulator.ready());

    const CliRun failed =
        runCli(simulator.link(), {QStringLiteral("update"), QStringLiteral("--port"), kPort,
                                  QStringLiteral("--yes"), QStringLiteral("--image"), file});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(logLines(failed.out).contains(QStringLiteral("ライト         : NG")));
    const QStringList ending = {
        QStringLiteral("アップデートに失敗しました。"),
        QStringLiteral(""),
        QStringLiteral("NG"),
        QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。"),
        QStringLiteral("再度ソフトを起動し、［再書込み行う］にチェックを入れてもう一度書き込みを"
                       "行ってください。"),
    };
    EXPECT_EQ(tail(logLines(failed.out), ending.size()), ending)
        << failed.out.join('\n').toStdString();
    // --yes prints the prompt and goes on without reading anything.
    EXPECT_TRUE(failed.out.contains(kPowerCyclePrompt[0]));
    EXPECT_FALSE(failed.out.contains(QStringLiteral("[Enter: OK]")));

    // As the advice says: switch the R/W off and on, then write in re-write mode.
    simulator.powerCycle();
    const CliRun rewrite = runCli(simulator.link(),
                                  {QStringLiteral("update"), QStringLiteral("--port"), kPort,
                                   QStringLiteral("--rewrite"), QStringLiteral("--image"), file},
                                  "\n");
    EXPECT_EQ(rewrite.exitCode, 0) << rewrite.err.toStdString();
    const QStringList log = logLines(rewrite.out);
    // After the image file's load lines, the re-write mode's own line.
    const auto loaded = log.indexOf(QStringLiteral("OK: Read ROM Data"));
    const auto rewriting =
        log.indexOf(QStringLiteral("再書き込みモードで、ファームのアップデートを実行します。"));
    EXPECT_GE(loaded, 0) << rewrite.out.join('\n').toStdString();
    EXPECT_GT(rewriting, loaded);
    EXPECT_TRUE(log.contains(QStringLiteral("ライト         : OK")));
    // Through a board the update ends by finding the R/W behind it again.
    EXPECT_EQ(log.contains(QStringLiteral("Find NV7 R/W ")), board)
        << rewrite.out.join('\n').toStdString();
    const QStringList closing = {QStringLiteral(""), QStringLiteral("ROM Verision : V1.0.9.00"),
                                 QStringLiteral("アップデートが正常に終了しました。"),
                                 QStringLiteral(""), QStringLiteral("OK")};
    EXPECT_EQ(tail(log, closing.size()), closing) << rewrite.out.join('\n').toStdString();
    simulator.stop();
    expectFlashHoldsTheImage(flash, image);
}

INSTANTIATE_TEST_SUITE_P(Boards, CliRewrite, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "ThroughABoard" : "Direct");
});

// A station's relay: the power-cycle command signals the simulator itself,
// so nobody answers a prompt (standard input is empty and there is no --yes).
TEST(CliUpdate, APowerCycleCommandSwitchesTheRwInPlaceOfThePrompt) {
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    Simulator simulator(dir, {"--flash-out", flash.toStdString()});
    ASSERT_TRUE(simulator.ready());
    const QString seen = dir.filePath(QStringLiteral("seen"));
    const QString relay = dir.filePath(QStringLiteral("relay cycle"));
    QFile script(relay);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s %s %s' \"$1\" \"$NV7_PORT\" "
                                "\"$NV7_PORT_PATH\" > '%1'\nkill -USR1 %2\n")
                     .arg(seen)
                     .arg(simulator.processId())
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const CliRun run = runCli(
        simulator.link(),
        {QStringLiteral("update"), QStringLiteral("--port"), kPort, QStringLiteral("--image"), file,
         QStringLiteral("--power-cycle-command"),
         QLatin1Char('"') + relay + QStringLiteral("\" on"),
         QStringLiteral("--power-cycle-timeout"), QStringLiteral("5"), QStringLiteral("--record"),
         dir.filePath(QStringLiteral("units.csv")), QStringLiteral("--json")});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.join('\n').toStdString();
    // The record, in the file and as the JSON line before the verdict.
    const QByteArray csv = nv7test::readFileBytes(dir.filePath(QStringLiteral("units.csv")));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << csv.toStdString();
    const QList<QByteArray> rows = csv.mid(3).split('\n');
    ASSERT_EQ(rows.size(), 3) << csv.toStdString();  // header, the unit, nothing after CR LF
    const QStringList fields = QString::fromUtf8(rows[1].trimmed()).split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 17) << rows[1].toStdString();
    EXPECT_EQ(fields.mid(3, 3), (QStringList{kPort, simulator.link(), QStringLiteral("normal")}));
    EXPECT_EQ(fields.mid(8, 5),
              (QStringList{QStringLiteral("K505"), QStringLiteral("K505V1.00"),
                           QStringLiteral("V1.0.9.00"), QStringLiteral("small.HEX"), fields[12]}));
    EXPECT_EQ(fields.mid(13, 3),
              (QStringList{QStringLiteral("OK"), QStringLiteral("none"), QString()}));
    const auto json = std::find_if(run.out.begin(), run.out.end(),
                                   [](const QString& line) { return line.startsWith('{'); });
    ASSERT_NE(json, run.out.end()) << run.out.join('\n').toStdString();
    const QJsonObject object = QJsonDocument::fromJson(json->toUtf8()).object();
    EXPECT_EQ(object.value("verdict").toString(), QStringLiteral("OK"));
    EXPECT_EQ(object.value("port_path").toString(), simulator.link());
    EXPECT_EQ(object.value("rom_version_after").toString(), QStringLiteral("V1.0.9.00"));
    EXPECT_EQ(object.value("image_crc").toString(), fields[12]);
    EXPECT_EQ(run.out.last(), QStringLiteral("OK"));
    EXPECT_EQ(QString::fromUtf8(nv7test::readFileBytes(seen)),
              QStringLiteral("on COM9 ") + simulator.link());
    const QStringList log = logLines(run.out);
    EXPECT_TRUE(log.contains(kPowerCyclePrompt[0])) << run.out.join('\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("[Enter: OK]")));
    EXPECT_TRUE(log.contains(QStringLiteral("ボーレート復元 : OK")));
    simulator.stop();
    expectFlashHoldsTheImage(flash, image);
}

// A fault of the device ends NG; the record file cannot be written (a folder
// stands in its place): the error is told, the verdict stays NG and --json
// still gives the record.
TEST(CliUpdate, ARecordThatCannotBeWrittenFailsTheRunAndTheVerdictStays) {
    QTemporaryDir dir;
    Simulator simulator(dir, {"--fault", "error:boot-60:0:11"});
    ASSERT_TRUE(simulator.ready());
    const CliRun run =
        runCli(simulator.link(),
               {QStringLiteral("update"), QStringLiteral("--port"), kPort, QStringLiteral("--yes"),
                QStringLiteral("--record"), dir.path(), QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("記録を書き込めません"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(dir.path()));
    EXPECT_TRUE(logLines(run.out).contains(QStringLiteral("NG")));
    const auto json = std::find_if(run.out.begin(), run.out.end(),
                                   [](const QString& line) { return line.startsWith('{'); });
    ASSERT_NE(json, run.out.end()) << run.out.join('\n').toStdString();
    const QJsonObject object = QJsonDocument::fromJson(json->toUtf8()).object();
    EXPECT_EQ(object.value("verdict").toString(), QStringLiteral("NG"));
    EXPECT_EQ(object.value("failure_class").toString(), QStringLiteral("id_check"));
    EXPECT_EQ(object.value("failed_step").toString(), QStringLiteral("id_check"));
    EXPECT_EQ(object.value("image").toString(), QStringLiteral("embedded"));
}

// The record file ends in a line that a full disk or another program cut
// off: the unit's record starts on a line of its own, and the run says so
// without failing for it.
TEST(CliUpdate, ARecordAfterACutLineStartsALineOfItsOwn) {
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("units.csv"));
    const QByteArray cut = "2026-12-17T14:05:09+09:00,93.4,line";
    QFile file(records);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xEF\xBB\xBFheader\r\n") + cut);
    file.close();
    Simulator simulator(dir, {"--fault", "error:boot-60:0:11"});
    ASSERT_TRUE(simulator.ready());
    const CliRun run =
        runCli(simulator.link(), {QStringLiteral("update"), QStringLiteral("--port"), kPort,
                                  QStringLiteral("--yes"), QStringLiteral("--record"), records});
    EXPECT_EQ(run.exitCode, 1);  // the unit's NG, nothing more
    EXPECT_TRUE(run.err.contains(records)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("記録を書き込めません"))) << run.err.toStdString();
    const QList<QByteArray> rows = nv7test::readFileBytes(records).split('\n');
    ASSERT_EQ(rows.size(), 4) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[1], cut + "\r");
    const QString start = QString::fromUtf8(rows[2].left(rows[2].indexOf(',')));
    EXPECT_TRUE(QDateTime::fromString(start, Qt::ISODate).isValid()) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].contains(",NG,id_check,id_check,")) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].isEmpty());
}

// Ctrl+C once the standard output shows trigger, on a run with a log and a
// record in dir.
struct InterruptedRun {
    CliRun run;
    QStringList log;  // the saved log's lines
    QString record;   // the record file
    bool interrupted = false;
};

InterruptedRun runInterrupted(const QTemporaryDir& dir, const QString& link,
                              const QString& trigger) {
    InterruptedRun result;
    const QString logFile = dir.filePath(QStringLiteral("run.log"));
    const QString recordFile = dir.filePath(QStringLiteral("units.csv"));
    result.run = runCliOnPorts(
        kPort + QLatin1Char('=') + link,
        {QStringLiteral("update"), QStringLiteral("--port"), kPort, QStringLiteral("--yes"),
         QStringLiteral("--log"), logFile, QStringLiteral("--record"), recordFile},
        {}, [&](QProcess& process) {
            // peek leaves the output for the run to read at the end
            QElapsedTimer waited;
            waited.start();
            while (!result.interrupted && waited.elapsed() < 180000 &&
                   process.state() == QProcess::Running) {
                process.waitForReadyRead(200);
                if (QString::fromUtf8(process.peek(process.bytesAvailable())).contains(trigger)) {
                    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
                    result.interrupted = true;
                }
            }
        });
    QFile log(logFile);
    if (log.open(QIODevice::ReadOnly))
        result.log =
            QString::fromUtf8(log.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    result.record = QString::fromUtf8(nv7test::readFileBytes(recordFile));
    return result;
}

// Ctrl+C in the search: the run ends there, NG, with its log saved.
TEST(CliUpdateInterrupt, InTheSearchTheRunEndsWithItsLog) {
    QTemporaryDir dir;
    Simulator simulator(dir, {});
    ASSERT_TRUE(simulator.ready());
    const InterruptedRun result =
        runInterrupted(dir, simulator.link(), QStringLiteral("> Check PORT:"));
    ASSERT_TRUE(result.interrupted);
    EXPECT_EQ(result.run.exitCode, 1) << result.run.err.toStdString();
    EXPECT_TRUE(result.run.err.contains(QStringLiteral("interrupted")))
        << result.run.err.toStdString();
    EXPECT_FALSE(result.run.err.contains(QStringLiteral("terminate")));
    EXPECT_FALSE(result.log.isEmpty());
    EXPECT_FALSE(result.run.out.contains(QStringLiteral("> 書き込み開始...")));
    EXPECT_LT(result.run.seconds, 20.0);
}

// Ctrl+C in the write: the R/W is restarted, switched off and on and its
// speed restored, the run ends NG with the re-write advice, and the log and
// the record are written.
TEST(CliUpdateInterrupt, InTheWriteTheRunRestoresTheLinkAndEndsNgWithItsRecord) {
    QTemporaryDir dir;
    Simulator simulator(dir, {});
    ASSERT_TRUE(simulator.ready());
    const InterruptedRun result =
        runInterrupted(dir, simulator.link(), QStringLiteral("> ライト中..."));
    ASSERT_TRUE(result.interrupted);
    EXPECT_EQ(result.run.exitCode, 1) << result.run.err.toStdString();
    EXPECT_FALSE(result.run.err.contains(QStringLiteral("terminate")));
    const QStringList out = result.run.out;
    EXPECT_TRUE(out.contains(QStringLiteral("> ボーレート復元中...")))
        << out.join('\n').toStdString();
    // OK or NG: with the firmware erased nothing may answer at the old speed.
    EXPECT_FALSE(out.filter(QStringLiteral("ボーレート復元 : ")).isEmpty())
        << out.join('\n').toStdString();
    const QStringList advice = {
        QStringLiteral("NG"), QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。"),
        QStringLiteral("再度ソフトを起動し、［再書込み行う］にチェックを入れてもう一度書き込みを"
                       "行ってください。")};
    EXPECT_EQ(tail(logLines(out), 3), advice);
    EXPECT_TRUE(result.log.contains(advice[2])) << result.log.join('\n').toStdString();
    EXPECT_TRUE(result.record.contains(QStringLiteral(",NG,write,broken_off,")))
        << result.record.toStdString();
}

// The adapter is pulled in the middle of programming: nv7sim closes the
// line. The run ends NG with the write failure's advice, in bounded time,
// and says why the port could not be opened again.
TEST(CliUpdate, APulledLineEndsNgWithTheWriteFailuresAdvice) {
    QTemporaryDir dir;
    Simulator simulator(dir, {"--fault", "drop:boot-50:20"});
    ASSERT_TRUE(simulator.ready());
    const CliRun run = runCli(simulator.link(), {QStringLiteral("update"), QStringLiteral("--port"),
                                                 kPort, QStringLiteral("--yes")});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList log = logLines(run.out);
    EXPECT_TRUE(log.contains(QStringLiteral("ライト         : NG")))
        << run.out.join('\n').toStdString();
    EXPECT_EQ(tail(log, 3),
              (QStringList{QStringLiteral("NG"),
                           QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。"),
                           QStringLiteral("再度ソフトを起動し、［再書込み行う］にチェックを入れても"
                                          "う一度書き込みを行ってください。")}));
    EXPECT_TRUE(run.err.contains(QStringLiteral("COM9がオープン出来ません!!")))
        << run.err.toStdString();
    EXPECT_LT(run.seconds, 90.0);
}

// The CPU of the settings dialog on the command line: an RX63T erases and
// programs by its own scheme.
TEST(CliUpdate, AnRx63tIsUpdatedWhenTheCpuIsNamed) {
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    Simulator simulator(dir, {"--cpu", "rx63t", "--flash-out", flash.toStdString()});
    ASSERT_TRUE(simulator.ready());
    const CliRun run =
        runCli(simulator.link(),
               {QStringLiteral("update"), QStringLiteral("--port"), kPort, QStringLiteral("--cpu"),
                QStringLiteral("RX63T"), QStringLiteral("--yes"), QStringLiteral("--image"), file});
    EXPECT_EQ(run.exitCode, 0) << run.out.join('\n').toStdString();
    EXPECT_EQ(logLines(run.out).value(logLines(run.out).size() - 1), QStringLiteral("OK"));
    simulator.stop();
    expectFlashHoldsTheImage(flash, image);
}

// The boot-mode bit rate of the settings dialog on the command line: the
// boot program switches to it after the new bit rate selection and the port
// has to follow, or nothing after the selection would be understood.
TEST(CliUpdate, AFasterBootSpeedWritesTheImage) {
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    Simulator simulator(dir, {"--flash-out", flash.toStdString()});
    ASSERT_TRUE(simulator.ready());
    const CliRun run =
        runCli(simulator.link(),
               {QStringLiteral("update"), QStringLiteral("--port"), kPort,
                QStringLiteral("--boot-speed"), QStringLiteral("115200"), QStringLiteral("--debug"),
                QStringLiteral("--yes"), QStringLiteral("--image"), file});
    EXPECT_EQ(run.exitCode, 0) << run.out.join('\n').toStdString();
    const QStringList log = logLines(run.out);
    EXPECT_TRUE(log.contains(QStringLiteral("SPEED :115200"))) << run.out.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ベリファイ     : OK")));
    EXPECT_TRUE(log.contains(QStringLiteral("ボーレート復元 : OK")));
    EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("OK"));
    simulator.stop();
    expectFlashHoldsTheImage(flash, image);
}

QString readText(const QString& path) {
    return QString::fromUtf8(nv7test::readFileBytes(path));
}

using nv7test::showsInOrder;

// Lines of one port's run in the output of several.
QStringList portLines(const QStringList& out, const QString& port) {
    QStringList lines;
    const QString prefix = QLatin1Char('[') + port + QStringLiteral("] ");
    for (const QString& line : out) {
        if (line.startsWith(prefix))
            lines << line.mid(prefix.size());
    }
    return lines;
}

// Two R/Ws at once, one of them failing while it writes: each run keeps its
// own lines, log file and verdict, and the failure of one makes the whole NG.
TEST(CliParallelUpdate, TwoPortsRunSideBySideEachWithItsOwnLinesLogAndVerdict) {
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    QTemporaryDir dirA, dirB;
    const QString flashA = dirA.filePath(QStringLiteral("flash.bin"));
    Simulator good(dirA, {"--flash-out", flashA.toStdString()});
    Simulator failing(dirB, {"--fault", "error:boot-50:5:53"});
    ASSERT_TRUE(good.ready());
    ASSERT_TRUE(failing.ready());
    const QString log = dir.filePath(QStringLiteral("run.log"));
    const CliRun run =
        runCliOnPorts(QStringLiteral("COM1=%1;COM2=%2").arg(good.link(), failing.link()),
                      {QStringLiteral("update"), QStringLiteral("--port"), QStringLiteral("COM1"),
                       QStringLiteral("--port"), QStringLiteral("COM2"), QStringLiteral("--yes"),
                       QStringLiteral("--image"), file, QStringLiteral("--log"), log});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QStringList one = portLines(run.out, QStringLiteral("COM1"));
    const QStringList two = portLines(run.out, QStringLiteral("COM2"));
    EXPECT_TRUE(one.contains(QStringLiteral("ライト         : OK")))
        << one.join('\n').toStdString();
    EXPECT_EQ(one.value(one.size() - 1), QStringLiteral("OK"));
    EXPECT_TRUE(two.contains(QStringLiteral("ライト         : NG")))
        << two.join('\n').toStdString();
    EXPECT_FALSE(two.contains(QStringLiteral("ライト         : OK")));
    // Every line of the runs carries its port; the summary closes the output.
    ASSERT_GE(run.out.size(), 2);
    EXPECT_EQ(one.size() + two.size() + 2, run.out.size()) << run.out.join('\n').toStdString();
    const QStringList summary = tail(run.out, 2);
    EXPECT_TRUE(summary[0].startsWith(QStringLiteral("COM1: OK (exit status 0, ")))
        << summary[0].toStdString();
    EXPECT_TRUE(summary[1].startsWith(QStringLiteral("COM2: NG (exit status 1, ")))
        << summary[1].toStdString();

    // One log file per port, the NG run's included.
    const QString logOne = readText(dir.filePath(QStringLiteral("run.COM1.log")));
    const QString logTwo = readText(dir.filePath(QStringLiteral("run.COM2.log")));
    EXPECT_TRUE(logOne.contains(QStringLiteral("ポート : COM1 (%1)\n").arg(good.link())))
        << logOne.toStdString();
    EXPECT_TRUE(logOne.contains(QStringLiteral("\nライト         : OK\n")));
    EXPECT_TRUE(logTwo.contains(QStringLiteral("ポート : COM2 (%1)\n").arg(failing.link())));
    EXPECT_TRUE(logTwo.contains(QStringLiteral("\nライト         : NG\n")));
    EXPECT_FALSE(QFile::exists(log));
    for (const QString& secret : kSecrets) {
        EXPECT_FALSE(logOne.contains(secret));
        EXPECT_FALSE(logTwo.contains(secret));
    }
    good.stop();
    expectFlashHoldsTheImage(flashA, image);
}

// SIGTERM to the run of several ports ends every update it started, soon.
TEST(CliParallelUpdate, AnInterruptEndsTheRunsOfEveryPort) {
    QTemporaryDir dirA, dirB;
    Simulator first(dirA, {});
    Simulator second(dirB, {});
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    const CliRun run =
        runCliOnPorts(QStringLiteral("COM1=%1;COM2=%2").arg(first.link(), second.link()),
                      {QStringLiteral("update"), QStringLiteral("--port"), QStringLiteral("COM1"),
                       QStringLiteral("--port"), QStringLiteral("COM2"), QStringLiteral("--yes")},
                      {}, [](QProcess& process) {
                          // Within the search: the full update would run for minutes.
                          process.waitForFinished(3000);
                          ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
                      });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("interrupted"))) << run.err.toStdString();
    const QStringList summary = tail(run.out, 2);
    ASSERT_EQ(summary.size(), 2);
    EXPECT_TRUE(summary[0].startsWith(QStringLiteral("COM1: NG"))) << summary[0].toStdString();
    EXPECT_TRUE(summary[1].startsWith(QStringLiteral("COM2: NG"))) << summary[1].toStdString();
    EXPECT_LT(run.seconds, 20.0);
}

// A log that cannot be saved turns a found R/W into exit status 3, output lost.
TEST(CliFindLog, AFailedSaveIsReportedAndTheStatusSaysOutputWasLost) {
    QTemporaryDir dir;
    Simulator simulator(dir, {});
    ASSERT_TRUE(simulator.ready());
    const QString log = dir.filePath(QStringLiteral("no/such/dir/find.log"));
    const CliRun run = runCli(simulator.link(), {QStringLiteral("find"), QStringLiteral("--port"),
                                                 kPort, QStringLiteral("--log"), log});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.contains(QStringLiteral("LinkReady: yes")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("ログファイル %1 を書き込めません").arg(log)))
        << run.err.toStdString();
}

// An engineer's walk over several runs: the settings menu's items, the
// switch to the boot program, then the engineering menu's commands; the R/W
// stays in the boot program's state from one run to the next.
TEST(CliEngineer, MaintThenBootCommandsWalkTheBootProgramOverSeveralRuns) {
    QTemporaryDir dir;
    Simulator simulator(dir, {});
    ASSERT_TRUE(simulator.ready());
    const QString log = dir.filePath(QStringLiteral("maint.log"));
    const auto run = [&](const QStringList& arguments) {
        return runCli(simulator.link(), arguments);
    };
    const CliRun maint = run({"maint", "--port", kPort, "rom", "init-data", "--log", log});
    EXPECT_EQ(maint.exitCode, 0) << maint.err.toStdString();
    EXPECT_EQ(maint.out.mid(0, 3), (QStringList{"Open COM9 : OK", "ROM Verision : K505V1.00",
                                                "EEPROM_FACTALLDATA : OK"}));
    EXPECT_EQ(maint.out.value(3).split(' ', Qt::SkipEmptyParts).size(), 124);
    const QString saved = readText(log);
    EXPECT_TRUE(saved.contains(QStringLiteral("ポート : COM9 (%1)\n").arg(simulator.link())));
    EXPECT_TRUE(saved.endsWith(maint.out.join('\n') + '\n')) << saved.toStdString();

    // The program-mode code goes out, and neither into the output nor the log.
    const QString bootLog = dir.filePath(QStringLiteral("boot.log"));
    const CliRun boot = run({"maint", "--port", kPort, "boot", "--debug", "--log", bootLog});
    EXPECT_EQ(boot.exitCode, 0) << boot.err.toStdString();
    EXPECT_TRUE(showsInOrder(boot.out, {"Open COM9 : OK", "SetProgMode :  : OK"}))
        << boot.out.join('\n').toStdString();
    const QString bootSaved = readText(bootLog);
    EXPECT_TRUE(bootSaved.contains(QStringLiteral("\nSetProgMode :  : OK\n")));
    for (const QString& secret : kSecrets)
        EXPECT_FALSE(bootSaved.contains(secret));

    const CliRun setUp =
        run({"boot", "--port", kPort, "bit-rate", "support-device", "device-select"});
    EXPECT_EQ(setUp.exitCode, 0) << setUp.err.toStdString();
    EXPECT_EQ(setUp.out,
              (QStringList{"OK: ビットレート合わせ込み", "OK: サポートデバイス問い合わせ ",
                           "デバイス数: 1", "文字数: 9", "デバイスコード: 8a02", "品名: RX231",
                           "OK: デバイス選択"}));
    const CliRun faster =
        run({"boot", "--port", kPort, "--boot-speed", "38400", "select-bit-rate"});
    EXPECT_EQ(faster.exitCode, 0) << faster.err.toStdString();
    EXPECT_EQ(faster.out, QStringList{"OK: 新ビットレート選択"});

    // The boot program now runs at 38400; the blank ID code is refused, and
    // the run stops at that NG.
    const CliRun refused = run({"boot", "--port", kPort, "--speed", "38400", "erase-status",
                                "id-check", "boot-program-status"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out.value(0), QStringLiteral("OK: 書き込み消去ステータス遷移"));
    EXPECT_TRUE(refused.out.contains(QStringLiteral("NG: ID コードチェック")))
        << refused.out.join('\n').toStdString();
    EXPECT_FALSE(refused.out.join('\n').contains(QStringLiteral("ブートプログラムステータス")));
    EXPECT_TRUE(refused.err.contains(QStringLiteral("boot id-check: NG")));
}

// The language of the texts a person reads: the locale's or --lang's. The
// search's protocol lines stay as they are in both; the message that the
// window shows in a box is the operator's language.
struct LanguageCase {
    const char* name;
    const char* locale;  // LANG; LC_ALL and LC_MESSAGES unset
    QStringList lang;    // the --lang option, if any
    bool english;
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliLanguage : public ::testing::TestWithParam<LanguageCase> {
  protected:
    void SetUp() override {
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"})
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", GetParam().locale);
    }
    void TearDown() override {
        for (const Saved& variable : saved_) {
            if (variable.set)
                qputenv(variable.name, variable.value);
            else
                qunsetenv(variable.name);
        }
    }
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> saved_;
};

TEST_P(CliLanguage, TheMessageFollowsTheLanguageTheProtocolLinesStay) {
    const LanguageCase& c = GetParam();
    QTemporaryDir dir;
    Simulator simulator(dir, {"--model", "K999"});
    ASSERT_TRUE(simulator.ready());
    const CliRun run =
        runCli(simulator.link(),
               c.lang + QStringList{QStringLiteral("find"), QStringLiteral("--port"), kPort});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("> ------- Check NV7 R/W ----------")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("> Check PORT:9 19.2kbps")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("ROM Version : K505V1.00")))
        << run.out.join('\n').toStdString();
    const QString japanese =
        QStringLiteral("対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。");
    const QString english =
        QStringLiteral("This R/W module is not supported. Use the tool made for your R/W.");
    EXPECT_EQ(run.err.contains(english), c.english) << run.err.toStdString();
    EXPECT_EQ(run.err.contains(japanese), !c.english) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CliLanguage,
    ::testing::Values(LanguageCase{"LangEnOption", "C.UTF-8", {"--lang", "en"}, true},
                      LanguageCase{"EnglishLocale", "en_US.UTF-8", {}, true},
                      LanguageCase{"LangJaOverEnglishLocale", "en_US.UTF-8", {"--lang=ja"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
