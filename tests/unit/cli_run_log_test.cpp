// The pieces of nv7update-cli that save a run's log and relay the runs of
// several ports: file names, line relaying, child arguments, the summary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli/ConsoleOperator.h"
#include "cli/ExitCodes.h"
#include "cli/ParallelUpdate.h"
#include "cli/RunLog.h"

namespace {

struct PathCase {
    const char* path;
    const char* port;
    const char* expected;
};

TEST(CliLogPathForPort, PutsThePortBeforeTheExtensionOrAtTheEnd) {
    const PathCase cases[] = {
        {"run.log", "COM1", "run.COM1.log"},
        {"/tmp/logs/run.txt", "COM12", "/tmp/logs/run.COM12.txt"},
        {"run", "COM2", "run.COM2"},
        // A dot in a folder name is no extension of the file.
        {"/tmp/a.b/run", "COM3", "/tmp/a.b/run.COM3"},
        // Nor is the dot that starts a hidden file's name.
        {".log", "COM4", ".log.COM4"},
        {"dir/.run.log", "COM5", "dir/.run.COM5.log"},
        {"run.tar.gz", "COM6", "run.tar.COM6.gz"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(nv7cli::logPathForPort(QString::fromUtf8(c.path), QLatin1String(c.port)),
                  QString::fromUtf8(c.expected))
            << c.path;
    }
}

struct ChunkCase {
    const char* name;
    std::vector<QByteArray> chunks;
    QStringList lines;
    QByteArray pending;  // left after the last chunk
};

TEST(CliPrefixedLines, RelaysWholeLinesHoweverTheBytesArrive) {
    const QByteArray kana = QStringLiteral("ライト         : OK").toUtf8();
    const ChunkCase cases[] = {
        {"one line per chunk", {"a\n", "b\n"}, {"[COM1] a", "[COM1] b"}, ""},
        {"a line split over chunks", {"Fin", "d NV7 R/W \nPO"}, {"[COM1] Find NV7 R/W "}, "PO"},
        // Decoding each chunk alone would break the character in two.
        {"a character split over chunks",
         {kana.left(2), kana.mid(2) + "\n"},
         {QStringLiteral("[COM1] ライト         : OK")},
         ""},
        {"CR LF line ends", {"x\r\ny\r\n"}, {"[COM1] x", "[COM1] y"}, ""},
        {"empty lines stay", {"\n\nOK\n"}, {"[COM1] ", "[COM1] ", "[COM1] OK"}, ""},
        {"no line end yet", {"half"}, {}, "half"},
    };
    for (const ChunkCase& c : cases) {
        QByteArray pending;
        QStringList lines;
        for (const QByteArray& chunk : c.chunks) {
            pending += chunk;
            lines += nv7cli::takePrefixedLines(pending, QStringLiteral("[COM1] "));
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(pending, c.pending) << c.name;
    }
}

TEST(CliParallelUpdate, EachPortRunsUpdateAloneWithTheOptionsAndItsOwnLog) {
    const QStringList forwarded = {"--yes", "--image", "fw.HEX", "--boot-speed", "57600"};
    EXPECT_EQ(nv7cli::childArguments("COM2", forwarded, "out/run.log"),
              (QStringList{"update", "--port", "COM2", "--yes", "--image", "fw.HEX", "--boot-speed",
                           "57600", "--log", "out/run.COM2.log"}));
    EXPECT_EQ(nv7cli::childArguments("COM10", {"--yes"}, QString()),
              (QStringList{"update", "--port", "COM10", "--yes"}));
    // Each run captures its own link.
    EXPECT_EQ(
        nv7cli::childArguments("COM3", {"--yes"}, QString(), "field.capture"),
        (QStringList{"update", "--port", "COM3", "--yes", "--capture", "field.COM3.capture"}));
}

TEST(CliParallelUpdate, TheSummaryLineNamesPortVerdictStatusAndSeconds) {
    EXPECT_EQ(nv7cli::summaryLine("COM1", 0, 41.26), "COM1: OK (exit status 0, 41.3 s)");
    EXPECT_EQ(nv7cli::summaryLine("COM2", 1, 3.0), "COM2: NG (exit status 1, 3.0 s)");
    // Anything but 0 and 3 is NG, a usage error of the run included.
    EXPECT_EQ(nv7cli::summaryLine("COM3", 2, 0.04), "COM3: NG (exit status 2, 0.0 s)");
    // An update that ended OK and lost output is still OK.
    EXPECT_EQ(nv7cli::summaryLine("COM4", 3, 80.0), "COM4: OK (exit status 3, 80.0 s)");
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(CliRunLog, SavesTheLinesUnderTheHeaderAndKeepsTheStatus) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.log");
    const QStringList lines = {"Find NV7 R/W ", "ライト         : NG", ""};
    EXPECT_EQ(nv7cli::saveRunLog(path, "COM250", lines, nv7cli::kExitFailed), nv7cli::kExitFailed);
    const QStringList text = readText(path).split('\n');
    ASSERT_GE(text.size(), 8);
    EXPECT_TRUE(text[0].startsWith(QStringLiteral("NV7 ファームウェア更新ツール Ver ")))
        << text[0].toStdString();
    EXPECT_EQ(text[1], QStringLiteral("ポート : COM250"));
    EXPECT_TRUE(text[2].startsWith(QStringLiteral("保存日時 : ")));
    EXPECT_EQ(text.mid(4, 4), (QStringList{"Find NV7 R/W ", "ライト         : NG", "", ""}));
}

TEST(CliRunLog, AFailedSaveTellsAnOkRunLostOutputAndLeavesOtherStatuses) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/run.log");
    EXPECT_EQ(nv7cli::saveRunLog(path, "COM1", {"x"}, nv7cli::kExitOk), nv7cli::kExitOutputLost);
    EXPECT_EQ(nv7cli::saveRunLog(path, "COM1", {"x"}, nv7cli::kExitFailed), nv7cli::kExitFailed);
    EXPECT_EQ(nv7cli::saveRunLog(path, "COM1", {"x"}, nv7cli::kExitUsageError),
              nv7cli::kExitUsageError);
    EXPECT_FALSE(QFile::exists(path));
}

// The saved lines are the log panel's: no step texts, no verdict, and the
// panel's line limit empties none of them.
TEST(CliConsoleOperator, KeepsEveryLogLineAndNothingElseForTheSavedLog) {
    nv7cli::ConsoleOperator console([](const QByteArray&) {}, false);
    console.appendLine("one");
    console.printStep("書き込み開始...");
    console.printLine("OK");
    console.clear();
    console.appendLine("two");
    EXPECT_EQ(console.loggedLines(), (QStringList{"one", "two"}));
}

}  // namespace
