// The console pieces of nv7update-cli: what the progress line, the step
// lines and the power-cycle prompt write, alone and in the update sequence
// against the device model on the simulated clock.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "cli/ConsoleOperator.h"
#include "cli/ConsoleUpdateUi.h"
#include "support/UpdateFixture.h"

namespace {

using nv7cli::ConsoleOperator;
using nv7cli::ConsoleUpdateUi;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

const QString kErase = QStringLiteral("\r\x1b[K");

struct ProgressCase {
    const char* title;
    int percent;
    const char* address;
    int blocks;
    const char* expected;
};

TEST(CliProgressLine, ShowsTitleBarPercentAddressAndBlockCount) {
    const ProgressCase cases[] = {
        {"イレース", 0, "", 0, "イレース [..............................]   0%"},
        {"イレース", 50, "", 0, "イレース [###############...............]  50%"},
        {"ライト", 100, "FFFBFF00", 960,
         "ライト [##############################] 100%  FFFBFF00  block 960"},
        {"ライト", 3, "FFFC0700", 8,
         "ライト [..............................]   3%  FFFC0700  block 8"},
        // Out-of-range gauges are clamped, never drawn past the bar.
        {"", 130, "", 0, "[##############################] 100%"},
        {"", -5, "", 0, "[..............................]   0%"},
    };
    for (const ProgressCase& c : cases) {
        EXPECT_EQ(nv7cli::progressLine(QString::fromUtf8(c.title), c.percent,
                                       QString::fromUtf8(c.address), c.blocks),
                  QString::fromUtf8(c.expected))
            << c.title << " " << c.percent;
    }
}

// A console writing into a string.
struct Transcript {
    explicit Transcript(bool terminal)
        : console([this](const QByteArray& bytes) { text += QString::fromUtf8(bytes); }, terminal) {
    }
    QString text;
    ConsoleOperator console;
};

struct TranscriptCase {
    const char* name;
    bool terminal;
    std::function<void(ConsoleOperator&)> calls;
    QString expected;
};

TEST(CliConsoleOperator, WritesLinesStepsAndTheBarOnlyOnATerminal) {
    const auto writeTwoBlocks = [](ConsoleOperator& c) {
        c.appendLine(QStringLiteral("イレース       : OK"));
        c.setStepTitle(QStringLiteral("ライト"));
        c.setAddressText(QString());
        c.setGauge(0);
        c.setAddressText(QStringLiteral("FFFC0000"));
        c.setGauge(50);
        c.setAddressText(QStringLiteral("FFFC0100"));
        c.setGauge(100);
        c.appendLine(QStringLiteral("ライト         : OK"));
        c.printStep(QStringLiteral("ベリファイ中..."));
        c.setStepTitle(QString());
        c.setGauge(0);  // the closing reset leaves no bar behind
    };
    const auto bar = [](int percent, const char* address, int blocks) {
        return kErase + nv7cli::progressLine(QStringLiteral("ライト"), percent,
                                             QLatin1String(address), blocks);
    };
    const TranscriptCase cases[] = {
        {"pipe", false, writeTwoBlocks,
         QStringLiteral("イレース       : OK\nライト         : OK\n> ベリファイ中...\n")},
        {"terminal", true, writeTwoBlocks,
         QStringLiteral("イレース       : OK\n") + bar(0, "", 0) + bar(0, "FFFC0000", 1) +
             bar(50, "FFFC0000", 1) + bar(50, "FFFC0100", 2) + bar(100, "FFFC0100", 2) + kErase +
             QStringLiteral("ライト         : OK\n> ベリファイ中...\n")},
        {"new step erases the bar", true,
         [](ConsoleOperator& c) {
             c.setStepTitle(QStringLiteral("ライト"));
             c.setGauge(10);
             c.setStepTitle(QStringLiteral("ベリファイ"));
         },
         bar(10, "", 0) + kErase},
        {"empty step texts print nothing", true,
         [](ConsoleOperator& c) {
             c.printStep(QString());
             c.setText(QStringLiteral("Check PORT:9 19.2kbps"));
         },
         QStringLiteral("> Check PORT:9 19.2kbps\n")},
    };
    for (const TranscriptCase& c : cases) {
        Transcript transcript(c.terminal);
        c.calls(transcript.console);
        EXPECT_EQ(transcript.text, c.expected) << c.name;
    }
}

TEST(CliConsoleOperator, CountsOnlyLogLinesForThePanelLimit) {
    Transcript transcript(false);
    transcript.console.appendLine(QStringLiteral("a"));
    transcript.console.printStep(QStringLiteral("step"));
    transcript.console.appendLine(QStringLiteral("b"));
    EXPECT_EQ(transcript.console.lineCount(), 2);
    transcript.console.clear();
    EXPECT_EQ(transcript.console.lineCount(), 0);
    EXPECT_EQ(transcript.text, QStringLiteral("a\n> step\nb\n"));  // nothing printed is taken back
}

// The update sequence on the device model, shown by the console: the log
// and the steps as one transcript.
struct ConsoleRun {
    explicit ConsoleRun(bool assumeYes, std::function<std::optional<QString>()> reader)
        : rw(RwSetup{}),
          transcript(false),
          ui(*rw.cont, transcript.console, *rw.pump, assumeYes, std::move(reader)) {
        rw.cont->SetMemo(&transcript.console);
    }
    bool run() {
        EXPECT_TRUE(rw.SearchAndEvaluate());
        transcript.text.clear();
        return nv7::UpdateSequence(*rw.cont, rw.display, ui, rw.settings, rw.state).RunUpdate();
    }
    QStringList lines() const { return transcript.text.split(QLatin1Char('\n')); }

    SimulatedRw rw;
    Transcript transcript;
    ConsoleUpdateUi ui;
};

TEST(CliUpdateConsole, AGoodRunShowsEveryStepOnceAndTheVerdictLast) {
    int answers = 0;
    ConsoleRun run(false, [&]() -> std::optional<QString> {
        ++answers;
        run.rw.device->powerCycle(run.rw.clock.now());
        return QString();
    });
    EXPECT_TRUE(run.run());
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(run.rw.FlashHoldsImage());
    const QStringList expected = {
        QString(),
        QStringLiteral("> 書き込み中は、電源を切らないでください"),
        QStringLiteral("> 書き込み開始..."),
        QStringLiteral("> ボーレート変更中..."),
        QStringLiteral("ボーレート変更 : OK"),
        QStringLiteral("> 書込設定中..."),
        QStringLiteral("書込設定       : OK"),
        QStringLiteral("> ID照合中..."),
        QStringLiteral("ID照合         : OK"),
        QStringLiteral("> イレース中..."),
        QStringLiteral("イレース       : OK"),
        QStringLiteral("> ライト中..."),
        QStringLiteral("ライト         : OK"),
        QStringLiteral("> ベリファイ中..."),
        QStringLiteral("ベリファイ     : OK"),
        QStringLiteral("> しばらくお待ちください。"),
        QStringLiteral("> ボーレート復元中..."),
        QStringLiteral("> 電源再投入"),
        QStringLiteral("R/Wの電源を入れ直してください。"),
        QStringLiteral("電源再投入後OKを押してください。"),
        QStringLiteral("[Enter: OK]"),
        QStringLiteral("ボーレート復元 : OK"),
        QString(),
        QStringLiteral("ROM Verision : NEW-2.000"),
        QStringLiteral("アップデートが正常に終了しました。"),
        QString(),
        QStringLiteral("> アップデートが正常に終了しました"),
        QStringLiteral("OK"),
        QString(),  // after the last line end
    };
    EXPECT_EQ(run.lines(), expected);
}

TEST(CliUpdateConsole, YesPrintsThePromptAndReadsNothing) {
    int reads = 0;
    ConsoleRun run(true, [&]() -> std::optional<QString> {
        ++reads;
        return QString();
    });
    EXPECT_TRUE(run.run());
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(run.lines().contains(QStringLiteral("R/Wの電源を入れ直してください。")));
    EXPECT_FALSE(run.lines().contains(QStringLiteral("[Enter: OK]")));
}

// Nobody can say the R/W was switched off and on: the update stops before
// the link is restored, and ends NG with the connection advice.
TEST(CliUpdateConsole, InputEndingAtThePromptEndsTheUpdateNg) {
    ConsoleRun run(false, []() -> std::optional<QString> { return std::nullopt; });
    EXPECT_FALSE(run.run());
    const QStringList lines = run.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ベリファイ     : OK")));
    EXPECT_FALSE(lines.contains(QStringLiteral("ボーレート復元 : OK")));
    EXPECT_FALSE(lines.contains(QStringLiteral("ボーレート復元 : NG")));
    const QStringList ending = {
        QStringLiteral("[Enter: OK]"),
        QStringLiteral("アップデートに失敗しました。"),
        QString(),
        QStringLiteral("> アップデートに失敗しました"),
        QStringLiteral("NG"),
        QStringLiteral("R/Wの接続、設定を確認してください。"),
        QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。"),
        QStringLiteral("再度ソフトを起動し、もう一度書き込みを行ってください。"),
        QString(),
    };
    EXPECT_EQ(lines.mid(lines.size() - ending.size()), ending);
    EXPECT_EQ(run.rw.state.FailClass, nv7::FailureClass::None);
}

}  // namespace
