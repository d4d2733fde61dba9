// The console pieces of nv7update-cli: what the progress line, the step
// lines and the power-cycle prompt write, alone and in the update sequence
// against the device model on the simulated clock.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "cli/ConsoleOperator.h"
#include "cli/ConsoleUpdateUi.h"
#include "cli/EventStream.h"
#include "support/UpdateFixture.h"

namespace {

using nv7cli::ConsoleOperator;
using nv7cli::ConsoleUpdateUi;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

const QString kErase = QStringLiteral("\r\x1b[K");

struct ProgressCase {
    nv7cli::ProgressState state;
    const char* expected;
};

TEST(CliProgressLine, ShowsTitleBarPercentAddressBlocksAndTimes) {
    const auto state = [](const char* title, int percent, const char* address, std::uint64_t done,
                          std::uint64_t total, std::optional<std::uint32_t> elapsed,
                          std::optional<std::uint64_t> left) {
        return nv7cli::ProgressState{
            QString::fromUtf8(title), percent, QLatin1String(address), done, total, elapsed, left};
    };
    const ProgressCase cases[] = {
        {state("イレース", 0, "", 0, 0, std::nullopt, std::nullopt),
         "イレース [..............................]   0%"},
        {state("イレース", 50, "", 64, 128, 1000, std::nullopt),
         "イレース [###############...............]  50%  block 64/128  0:01 elapsed"},
        // The count is of the blocks with data; the address runs over all.
        {state("ライト", 46, "FFFDBB00", 205, 444, 12'400, 14'600),
         "ライト [#############.................]  46%  FFFDBB00  block 205/444  0:13 elapsed  "
         "0:15 left"},
        {state("ライト", 100, "FFFBFF00", 444, 444, 61'000, std::nullopt),
         "ライト [##############################] 100%  FFFBFF00  block 444/444  1:01 elapsed"},
        // No count before the first block: the step's opening gauge is 0 of 1.
        {state("ライト", 0, "FFFC0000", 0, 1, 0, std::nullopt),
         "ライト [..............................]   0%  FFFC0000  0:00 elapsed"},
        // Out-of-range gauges are clamped, never drawn past the bar.
        {state("", 130, "", 0, 0, std::nullopt, std::nullopt),
         "[##############################] 100%"},
        {state("", -5, "", 0, 0, std::nullopt, std::nullopt),
         "[..............................]   0%"},
    };
    for (const ProgressCase& c : cases) {
        EXPECT_EQ(nv7cli::progressLine(c.state), QString::fromUtf8(c.expected))
            << c.state.title.toStdString() << " " << c.state.percent;
    }
}

// A console writing into a string, on a clock the test moves.
struct Transcript {
    explicit Transcript(bool terminal)
        : console(
              [this](const QByteArray& bytes) {
                  text += QString::fromUtf8(bytes);
                  if (onWrite)
                      onWrite(QString::fromUtf8(bytes));
              },
              terminal, [this] { return now; }) {}
    QString text;
    std::function<void(const QString&)> onWrite;
    std::uint32_t now = 5000;
    ConsoleOperator console;
};

struct TranscriptCase {
    const char* name;
    bool terminal;
    std::function<void(Transcript&)> calls;
    QString expected;
};

// Two blocks with data as the controller reports them: the gauge, then the
// count; a second passes per block.
void writeTwoBlocks(Transcript& t) {
    ConsoleOperator& c = t.console;
    c.appendLine(QStringLiteral("イレース       : OK"));
    c.setStepTitle(QStringLiteral("ライト"));
    c.setAddressText(QString());
    c.setGauge(0);
    c.setBlockProgress(0, 1, 0, 1);
    c.setAddressText(QStringLiteral("FFFC0000"));
    t.now += 1000;
    c.setGauge(50);
    c.setBlockProgress(1, 2, 1, 2);
    c.setAddressText(QStringLiteral("FFFC0100"));
    t.now += 1000;
    c.setGauge(100);
    c.setBlockProgress(2, 2, 2, 2);
    c.appendLine(QStringLiteral("ライト         : OK"));
    c.printStep(QStringLiteral("ベリファイ中..."));
    c.setStepTitle(QString());
    c.setGauge(0);  // the closing reset leaves no bar behind
}

QString writeLine(int percent, const char* address, std::uint64_t done, std::uint32_t elapsed) {
    return nv7cli::progressLine({QStringLiteral("ライト"), percent, QLatin1String(address), done,
                                 done > 0 ? 2u : 1u, elapsed, std::nullopt});
}

TEST(CliConsoleOperator, WritesLinesStepsAndTheProgressAsTheOutputAllows) {
    const auto bar = [](int percent, const char* address, std::uint64_t done,
                        std::uint32_t elapsed) {
        return kErase + writeLine(percent, address, done, elapsed);
    };
    const TranscriptCase cases[] = {
        // Whole step lines, one per tenth of the step, each with its count.
        {"pipe", false, writeTwoBlocks,
         QStringLiteral("イレース       : OK\n> ") + writeLine(0, "", 0, 0) + "\n> " +
             writeLine(50, "FFFC0000", 1, 1000) + "\n> " + writeLine(100, "FFFC0100", 2, 2000) +
             QStringLiteral("\nライト         : OK\n> ベリファイ中...\n")},
        {"terminal", true, writeTwoBlocks,
         QStringLiteral("イレース       : OK\n") + bar(0, "", 0, 0) + bar(0, "", 0, 0) +
             bar(0, "FFFC0000", 0, 0) + bar(50, "FFFC0000", 1, 1000) +
             bar(50, "FFFC0100", 1, 1000) + bar(100, "FFFC0100", 2, 2000) + kErase +
             QStringLiteral("ライト         : OK\n> ベリファイ中...\n")},
        {"new step erases the bar", true,
         [](Transcript& t) {
             t.console.setStepTitle(QStringLiteral("ライト"));
             t.console.setGauge(10);
             t.console.setStepTitle(QStringLiteral("ベリファイ"));
         },
         bar(10, "", 0, 0) + kErase},
        {"empty step texts print nothing", true,
         [](Transcript& t) {
             t.console.printStep(QString());
             t.console.setText(QStringLiteral("Check PORT:9 19.2kbps"));
         },
         QStringLiteral("> Check PORT:9 19.2kbps\n")},
    };
    for (const TranscriptCase& c : cases) {
        Transcript transcript(c.terminal);
        c.calls(transcript);
        EXPECT_EQ(transcript.text, c.expected) << c.name;
    }
}

// The time left comes from the rate over the blocks with data so far, once
// enough of them have gone.
TEST(CliConsoleOperator, EstimatesTheTimeLeftFromTheBlocksSoFar) {
    Transcript transcript(false);
    ConsoleOperator& c = transcript.console;
    c.setStepTitle(QStringLiteral("ライト"));
    transcript.now += 4000;
    c.setGauge(10);
    c.setBlockProgress(96, 960, 40, 400);
    EXPECT_TRUE(transcript.text.endsWith(QStringLiteral("block 40/400  0:04 elapsed  0:36 left\n")))
        << transcript.text.toStdString();
    // Too early for an estimate: fewer than three blocks.
    Transcript early(false);
    early.console.setStepTitle(QStringLiteral("ライト"));
    early.now += 4000;
    early.console.setGauge(10);
    early.console.setBlockProgress(96, 960, 2, 400);
    EXPECT_TRUE(early.text.endsWith(QStringLiteral("block 2/400  0:04 elapsed\n")))
        << early.text.toStdString();
}

// A write of ten blocks as the controller reports it: four with data (10 s
// each), four blank (0.5 s each, the pump's and the address label's time),
// two with data. The bar's percentage, count and time left are one figure,
// of the blocks with data, and the time left never rises.
TEST(CliConsoleOperator, OneFigureThroughBlankBlocks) {
    Transcript transcript(true);
    ConsoleOperator& c = transcript.console;
    QStringList bars;
    transcript.onWrite = [&](const QString& bytes) {
        if (bytes.startsWith(kErase) && bytes.size() > kErase.size())
            bars << bytes.mid(kErase.size());
    };
    const bool data[] = {true, true, true, true, false, false, false, false, true, true};
    const std::uint64_t total = std::size(data);
    const std::uint64_t withData = std::count(std::begin(data), std::end(data), true);
    c.setStepTitle(QStringLiteral("ライト"));
    c.setGauge(0);
    c.setBlockProgress(0, 1, 0, 1);
    std::map<std::uint64_t, QString> shownAt;
    std::uint64_t sent = 0;
    for (std::uint64_t i = 0; i < total; ++i) {
        c.setAddressText(
            QStringLiteral("FFFC%1").arg(i * 0x100, 4, 16, QLatin1Char('0')).toUpper());
        transcript.now += data[i] ? 10'000 : 500;
        sent += data[i] ? 1 : 0;
        c.setGauge(static_cast<int>((i + 1) * 100 / total));
        c.setBlockProgress(i + 1, total, sent, withData);
        c.setAddressText(
            QStringLiteral("FFFC%1").arg((i + 1) * 0x100, 4, 16, QLatin1Char('0')).toUpper());
        shownAt[i + 1] = bars.last();
    }
    // After the fourth block: 40 s for 4 of 6, 20 s left. After the blank
    // ones, 2 s later, the count and the time have not moved backwards (the
    // rate from the step's start would say 21 s). After the ninth: the time
    // shown fell on with the clock, below the rate's 10.4 s.
    EXPECT_EQ(shownAt[4], QStringLiteral("ライト [###################...........]  66%  FFFC0400  "
                                         "block 4/6  0:40 elapsed  0:20 left"));
    EXPECT_EQ(shownAt[8], QStringLiteral("ライト [###################...........]  66%  FFFC0800  "
                                         "block 4/6  0:42 elapsed  0:18 left"));
    EXPECT_EQ(shownAt[9], QStringLiteral("ライト [########################......]  83%  FFFC0900  "
                                         "block 5/6  0:52 elapsed  0:08 left"));
    EXPECT_EQ(shownAt[10], QStringLiteral("ライト [##############################] 100%  FFFC0A00  "
                                          "block 6/6  1:02 elapsed"));
    // Every bar drawn: the percentage is the count's, the time left never rises.
    const QRegularExpression figures(
        QStringLiteral(" +(\\d+)%.*block (\\d+)/(\\d+)(?:.* (\\d+):(\\d+) left)?"));
    int lastLeft = std::numeric_limits<int>::max();
    int counted = 0;
    for (const QString& line : bars) {
        const QRegularExpressionMatch match = figures.match(line);
        if (!match.hasMatch())
            continue;
        ++counted;
        EXPECT_EQ(match.captured(1).toInt(),
                  match.captured(2).toInt() * 100 / match.captured(3).toInt())
            << line.toStdString();
        if (match.hasCaptured(4)) {
            const int left = match.captured(4).toInt() * 60 + match.captured(5).toInt();
            EXPECT_LE(left, lastLeft) << line.toStdString();
            lastLeft = left;
        }
    }
    EXPECT_GE(counted, 10);  // at least one bar a block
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
// and the steps as one transcript. The controller runs on the session's
// breakable pump and reports to the console, as on the command line.
struct ConsoleRun {
    explicit ConsoleRun(bool assumeYes, std::function<std::optional<QString>()> reader)
        : transcript(false),
          rw(consoleSetup()),
          ui(transcript.console, *pump, assumeYes, std::move(reader)) {
        rw.cont->SetMemo(&transcript.console);
    }
    RwSetup consoleSetup() {
        RwSetup setup;
        setup.owner = &transcript.console;
        setup.wrapPump = [this](nv7::MessagePump& inner) -> nv7::MessagePump& {
            pump = std::make_unique<nv7cli::BreakablePump>(inner);
            return *pump;
        };
        return setup;
    }
    bool run() {
        EXPECT_TRUE(rw.SearchAndEvaluate());
        transcript.text.clear();
        nv7::UpdateSequence sequence(*rw.cont, transcript.console, ui, rw.settings, rw.state);
        sequence.SetRecorder(recorder);
        return sequence.RunUpdate();
    }
    static bool isProgressLine(const QString& line) {
        static const QRegularExpression bar(QStringLiteral("^> .*\\[[#.]{30}\\]"));
        return bar.match(line).hasMatch();
    }
    // The transcript's lines but the progress lines, which depend on timing.
    QStringList lines() const {
        QStringList lines = transcript.text.split(QLatin1Char('\n'));
        lines.removeIf(isProgressLine);
        return lines;
    }
    QStringList progressLines() const {
        return transcript.text.split(QLatin1Char('\n'))
            .filter(QRegularExpression(QStringLiteral("^> .*\\[[#.]{30}\\]")));
    }

    Transcript transcript;
    nv7::UnitRecorder* recorder = nullptr;
    std::unique_ptr<nv7cli::BreakablePump> pump;  // made with rw, outlives it
    SimulatedRw rw;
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
    // Off a terminal each titled step prints its progress as step lines; the
    // write's last one has every block with data done.
    const QStringList writes = run.progressLines().filter(QStringLiteral("> ライト ["));
    ASSERT_GE(writes.size(), 2);
    const QRegularExpressionMatch last =
        QRegularExpression(
            QStringLiteral("100%  [0-9A-F]{8}  block (\\d+)/(\\d+)  \\d+:\\d\\d elapsed$"))
            .match(writes.last());
    ASSERT_TRUE(last.hasMatch()) << writes.last().toStdString();
    EXPECT_EQ(last.captured(1), last.captured(2));
    EXPECT_FALSE(run.progressLines().filter(QStringLiteral("> イレース [")).isEmpty());
}

TEST(CliUpdateConsole, YesPrintsThePromptAndReadsNothing) {
    int reads = 0;
    ConsoleRun run(true, [&]() -> std::optional<QString> {
        ++reads;
        return QString();
    });
    EXPECT_TRUE(run.run());
    EXPECT_EQ(reads, 0);
    // The prompt as the window words it, then what --yes does instead of OK.
    const QStringList lines = run.lines();
    const auto prompt = lines.indexOf(QStringLiteral("電源再投入後OKを押してください。"));
    ASSERT_GT(prompt, 0);
    EXPECT_EQ(lines[prompt - 1], QStringLiteral("R/Wの電源を入れ直してください。"));
    EXPECT_EQ(lines[prompt + 1],
              QStringLiteral("--yes: not waiting for OK; the update goes on at once, whether or "
                             "not the R/W has been switched off and on"));
    EXPECT_FALSE(lines.contains(QStringLiteral("[Enter: OK]")));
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

// Keeps the records, and how many verdicts had been shown when each came.
class KeepingRecorder : public nv7::UnitRecorder {
  public:
    explicit KeepingRecorder(const ConsoleRun& run) : run_(run) {}
    void Record(const nv7::UnitRecord& record) override {
        records.push_back(record);
        verdictsBefore << run_.lines().count(QStringLiteral("OK")) +
                              run_.lines().count(QStringLiteral("NG"));
    }
    std::vector<nv7::UnitRecord> records;
    QList<qsizetype> verdictsBefore;

  private:
    const ConsoleRun& run_;
};

// Ctrl+C as the line that starts a step is printed: the step ends as its
// failure would, what a failure leaves to restore is restored, and the run
// ends NG with its advice and its record.
struct BreakOffCase {
    const char* name;
    const char* trigger;  // the start of the transcript line that the interrupt follows
    bool leftFirmware;    // the program-mode request had gone out: re-write advice, restore
    const char* neverShown;
};

void PrintTo(const BreakOffCase& c, std::ostream* os) {
    *os << c.name;
}

class CliUpdateBrokenOff : public ::testing::TestWithParam<BreakOffCase> {};

TEST_P(CliUpdateBrokenOff, EndsInOrderWithTheRestoreTheAdviceAndTheRecord) {
    const BreakOffCase& c = GetParam();
    std::unique_ptr<ConsoleRun> run;
    run = std::make_unique<ConsoleRun>(false, [&]() -> std::optional<QString> {
        run->rw.device->powerCycle(run->rw.clock.now());
        return QString();
    });
    KeepingRecorder recorder(*run);
    run->recorder = &recorder;
    int interrupts = 0;
    run->transcript.onWrite = [&](const QString& text) {
        if (interrupts == 0 && text.startsWith(QString::fromUtf8(c.trigger))) {
            ++interrupts;
            nv7cli::breakOffUpdate(*run->pump);
        }
    };
    bool ok = true;
    EXPECT_NO_THROW(ok = run->run());
    EXPECT_FALSE(ok);
    ASSERT_EQ(interrupts, 1);
    const QStringList lines = run->lines();
    EXPECT_FALSE(lines.contains(QString::fromUtf8(c.neverShown))) << c.neverShown;
    const nv7::FailureClass failClass =
        c.leftFirmware ? nv7::FailureClass::Write : nv7::FailureClass::None;
    QStringList ending = {QStringLiteral("アップデートに失敗しました。"), QString(),
                          QStringLiteral("> アップデートに失敗しました"), QStringLiteral("NG")};
    ending << nv7::UpdateSequence::AdviceLines(failClass) << QString();
    EXPECT_EQ(lines.mid(lines.size() - ending.size()), ending);
    EXPECT_EQ(run->rw.state.FailClass, failClass);
    // Once in the boot program the R/W is restarted, switched off and on,
    // and put back to its speed, as after a failed step.
    EXPECT_EQ(lines.contains(QStringLiteral("> ボーレート復元中...")), c.leftFirmware);
    if (c.leftFirmware && std::string(c.name) != "Restore")
        EXPECT_FALSE(lines.filter(QStringLiteral("ボーレート復元 : ")).isEmpty());
    EXPECT_FALSE(run->rw.port->isOpen());
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.verdictsBefore, QList<qsizetype>{0});
    EXPECT_FALSE(recorder.records[0].ok);
    EXPECT_EQ(recorder.records[0].failedStep, QStringLiteral("broken_off"));
    EXPECT_EQ(recorder.records[0].failClass, failClass);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, CliUpdateBrokenOff,
    ::testing::Values(
        BreakOffCase{"Start", "> 書き込み開始...", false, "> ボーレート変更中..."},
        BreakOffCase{"BaudRateChange", "> ボーレート変更中...", false, "ボーレート変更 : OK"},
        BreakOffCase{"ProgramMode", "ボーレート変更 : OK", true, "> 書込設定中..."},
        BreakOffCase{"WriteSetup", "> 書込設定中...", true, "書込設定       : OK"},
        BreakOffCase{"IdCheck", "> ID照合中...", true, "ID照合         : OK"},
        BreakOffCase{"Erase", "> イレース中...", true, "イレース       : OK"},
        BreakOffCase{"Write", "> ライト [", true, "ライト         : OK"},
        BreakOffCase{"Verify", "> ベリファイ中...", true, "ベリファイ     : OK"},
        BreakOffCase{"Restore", "> ボーレート復元中...", true, "ボーレート復元 : OK"},
        BreakOffCase{"VersionQuery", "ボーレート復元 : OK", true, "ROM Verision : NEW-2.000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the verdict is out nothing is left to break off: it stands.
TEST(CliUpdateConsole, AnInterruptAfterTheVerdictChangesNothing) {
    std::unique_ptr<ConsoleRun> run;
    run = std::make_unique<ConsoleRun>(true, []() -> std::optional<QString> { return QString(); });
    KeepingRecorder recorder(*run);
    run->recorder = &recorder;
    run->transcript.onWrite = [&](const QString& text) {
        if (text == QStringLiteral("OK\n"))
            nv7cli::breakOffUpdate(*run->pump);
    };
    bool ok = false;
    EXPECT_NO_THROW(ok = run->run());
    EXPECT_TRUE(ok);
    EXPECT_EQ(run->lines().mid(run->lines().size() - 2), (QStringList{QStringLiteral("OK"), {}}));
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_TRUE(recorder.records[0].ok);
}

// The search runs on the same pump: the interrupt goes through the
// controller's own guards to the command, which ends the run.
TEST(CliUpdateConsole, AnInterruptInTheSearchComesThroughTheController) {
    ConsoleRun run(true, []() -> std::optional<QString> { return QString(); });
    nv7cli::breakOffUpdate(*run.pump);
    EXPECT_THROW(run.rw.SearchAndEvaluate(), nv7::UpdateBrokenOff);
    EXPECT_TRUE(run.rw.SearchAndEvaluate());  // one interrupt, one break-off
}

// An interrupt at the power-cycle prompt also ends the read of standard
// input; that is the operator breaking off, not input that ended.
TEST(CliUpdateConsole, AnInterruptAtThePromptIsNoEndOfInput) {
    std::unique_ptr<ConsoleRun> run;
    run = std::make_unique<ConsoleRun>(false, [&]() -> std::optional<QString> {
        nv7cli::breakOffUpdate(*run->pump);
        return std::nullopt;
    });
    EXPECT_FALSE(run->run());
    const QStringList lines = run->lines();
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。"),
                           QStringLiteral("再度ソフトを起動し、［再書込み行う］にチェックを入れて"
                                          "もう一度書き込みを行ってください。"),
                           QString()}));
    EXPECT_EQ(run->rw.state.FailClass, nv7::FailureClass::Write);
    EXPECT_FALSE(run->rw.port->isOpen());
}

}  // namespace

// The stream that a supervisor reads: every line one JSON object with its
// event, in the order the run went; nothing else on the output.
struct StreamedRun {
    StreamedRun() {
        nv7cli::EventStream::SetOn(true, [this](const QByteArray& line) { lines << line; });
    }
    ~StreamedRun() { nv7cli::EventStream::SetOn(false); }
    QList<QJsonObject> events() const {
        QList<QJsonObject> parsed;
        for (const QByteArray& line : lines) {
            EXPECT_TRUE(line.endsWith('\n'));
            EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            parsed << document.object();
        }
        return parsed;
    }
    QStringList names() const {
        QStringList names;
        for (const QJsonObject& event : events())
            names << event.value(QStringLiteral("event")).toString();
        return names;
    }

    QList<QByteArray> lines;
    int answers = 0;
    ConsoleRun run{false, [this]() -> std::optional<QString> {
                       ++answers;
                       run.rw.device->powerCycle(run.rw.clock.now());
                       return QString();
                   }};
};

TEST(CliEventStream, AWholeUpdateIsOneJsonObjectALineAndNothingElse) {
    StreamedRun streamed;
    EXPECT_TRUE(streamed.run.run());
    EXPECT_TRUE(streamed.run.transcript.text.isEmpty())
        << streamed.run.transcript.text.toStdString();
    const QList<QJsonObject> events = streamed.events();
    const QStringList names = streamed.names();
    ASSERT_FALSE(names.isEmpty());
    // The prompt is answered by a line, once; the record comes before the verdict.
    EXPECT_EQ(streamed.answers, 1);
    EXPECT_EQ(names.count(QStringLiteral("prompt")), 1);
    EXPECT_EQ(names.indexOf(QStringLiteral("prompt_done")),
              names.indexOf(QStringLiteral("prompt")) + 1);
    EXPECT_EQ(names.count(QStringLiteral("verdict")), 1);
    EXPECT_EQ(names.last(), QStringLiteral("verdict"));
    EXPECT_EQ(events.last().value(QStringLiteral("verdict")).toString(), QStringLiteral("OK"));
    EXPECT_TRUE(names.contains(QStringLiteral("log")));
    EXPECT_TRUE(names.contains(QStringLiteral("step")));
    // Each titled step's progress ends with its last block.
    QMap<QString, QJsonObject> lastProgress;
    for (const QJsonObject& event : events) {
        if (event.value(QStringLiteral("event")) == QStringLiteral("progress"))
            lastProgress[event.value(QStringLiteral("title")).toString()] = event;
    }
    for (const char* title : {"イレース", "ライト"}) {
        ASSERT_TRUE(lastProgress.contains(QString::fromUtf8(title))) << title;
        const QJsonObject last = lastProgress[QString::fromUtf8(title)];
        EXPECT_GT(last.value(QStringLiteral("total")).toInt(), 1) << title;
        EXPECT_EQ(last.value(QStringLiteral("done")), last.value(QStringLiteral("total"))) << title;
        EXPECT_EQ(last.value(QStringLiteral("percent")).toInt(), 100) << title;
    }
}

TEST(CliEventStream, ProgressComesAtMostFourTimesASecondButAlwaysItsLastBlock) {
    std::uint32_t now = 1000;
    QList<QJsonObject> events;
    nv7cli::EventStream::SetOn(
        true, [&](const QByteArray& line) { events << QJsonDocument::fromJson(line).object(); });
    ConsoleOperator timed([](const QByteArray&) {}, false, [&] { return now; });
    timed.setStepTitle(QStringLiteral("ライト"));
    for (std::uint64_t block = 1; block <= 100; ++block) {
        now += 10;  // a block every 10 ms: 1 s in all
        timed.setBlockProgress(block, 100, block, 100);
    }
    nv7cli::EventStream::SetOn(false);
    QList<QJsonObject> progress;
    for (const QJsonObject& event : events) {
        if (event.value(QStringLiteral("event")) == QStringLiteral("progress"))
            progress << event;
    }
    ASSERT_GE(progress.size(), 4);
    EXPECT_LE(progress.size(), 6);
    EXPECT_EQ(progress.last().value(QStringLiteral("done")).toInt(), 100);
    EXPECT_EQ(events.first().value(QStringLiteral("event")).toString(), QStringLiteral("phase"));
    EXPECT_EQ(events.first().value(QStringLiteral("text")).toString(), QStringLiteral("ライト"));
}
