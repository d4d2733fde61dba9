// The supervisor of a station port against scripted workers: shell scripts
// that print a progress stream, die, hang or print something else.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "station/StationWorker.h"

namespace {

using nv7::StationWorker;
using nv7::UnitOutcome;

const char kGoodUnit[] =
    R"({"event":"hello","format":1,"port":"COM3"}
{"event":"waiting","text":"次のR/Wを接続してください"}
{"event":"unit"}
{"event":"log","text":"------- Check NV7 R/W ----------"}
{"event":"step","text":"ライト中..."}
{"event":"phase","text":"ライト"}
{"event":"progress","title":"ライト","done":220,"total":427,"percent":51,"left_s":68}
{"event":"prompt","kind":"power_cycle","text":"R/Wの電源を入れ直してください。","assumed":false}
)";

const char kAfterPrompt[] =
    R"({"event":"prompt_done"}
{"event":"record","record":{"verdict":"OK","failure_class":"none","failed_step":"","rom_version_before":"K505V1.00","rom_version_after":"V1.0.9.00"},"written":true}
{"event":"verdict","verdict":"OK"}
{"event":"counts","ok":1,"ng":0}
)";

void ensureApplication() {
    static int argc = 1;
    static char name[] = "station_worker_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

struct Application {
    Application() { ensureApplication(); }
};

// Short, but well above the scripts' heartbeats of 0.1 s on a busy machine.
constexpr int kHangMs = 600;

// A worker: sh -c SCRIPT, in a folder of its own where the script may keep
// a count of its starts.
struct ScriptedStation {
    ScriptedStation() {
        worker.SetHangAfterMs(kHangMs);
        worker.SetRestartDelayMs(20);
        nv7::UnitRecord record;
        record.port = QStringLiteral("COM3");
        record.image = QStringLiteral("embedded");
        record.cpu = QStringLiteral("RX231");
        worker.SetRecordTemplate(record, dir.filePath(QStringLiteral("records.csv")));
        QObject::connect(&worker, &StationWorker::UnitFinished,
                         [this](const UnitOutcome& outcome) { outcomes << outcome; });
        QObject::connect(&worker, &StationWorker::Activity,
                         [this](const QString& text) { activities << text; });
        QObject::connect(&worker, &StationWorker::Ended,
                         [this](const QString& reason) { ended << reason; });
    }
    void start(const QString& script) {
        nv7::WorkerLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        launch.arguments = {QStringLiteral("-c"), script};
        launch.environment.insert(QStringLiteral("DIR"), dir.path());
        worker.Start(launch);
    }
    // Records other than the header line.
    QStringList records() const {
        QFile file(dir.filePath(QStringLiteral("records.csv")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines.mid(1);
    }
    int starts() const {
        QFile file(dir.filePath(QStringLiteral("starts")));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('x')) : 0;
    }

    Application application;
    QTemporaryDir dir;
    StationWorker worker{QStringLiteral("COM3")};
    QList<UnitOutcome> outcomes;
    QStringList activities;
    QStringList ended;
};

QString printed(const char* stream) {
    QString text = QString::fromUtf8(stream);
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("printf '%s' '") + text + QStringLiteral("'");
}

TEST(StationWorker, RelaysAUnitAndAnswersThePromptWithALine) {
    ScriptedStation station;
    QSignalSpy prompts(&station.worker, &StationWorker::PowerCyclePrompt);
    QSignalSpy progress(&station.worker, &StationWorker::Progress);
    // The script goes on only once a line has come on its standard input.
    station.start(printed(kGoodUnit) + QStringLiteral("; read answer; ") + printed(kAfterPrompt) +
                  QStringLiteral("; while :; do echo '{\"event\":\"alive\"}'; sleep 0.1; done"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.worker.WaitingForPowerCycle(); }, 5000));
    // Waiting for the operator is no hang, however long it takes.
    QTest::qWait(2 * kHangMs);
    EXPECT_TRUE(station.outcomes.isEmpty());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.at(0).at(0).toBool());
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toString(), QStringLiteral("ライト"));
    EXPECT_EQ(progress.at(0).at(1).toInt(), 220);
    EXPECT_EQ(progress.at(0).at(2).toInt(), 427);
    EXPECT_EQ(progress.at(0).at(3).toInt(), 68);

    station.worker.ConfirmPowerCycle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.outcomes.isEmpty(); }, 5000));
    // Once answered, the tile is back at the step the prompt came in.
    const qsizetype prompt =
        station.activities.indexOf(QStringLiteral("R/Wの電源を入れ直してください。"));
    ASSERT_GE(prompt, 0);
    ASSERT_GT(station.activities.size(), prompt + 1);
    EXPECT_EQ(station.activities.at(prompt + 1), QStringLiteral("ライト中..."));
    const UnitOutcome& outcome = station.outcomes.first();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.versionBefore, QStringLiteral("K505V1.00"));
    EXPECT_EQ(outcome.versionAfter, QStringLiteral("V1.0.9.00"));
    EXPECT_TRUE(outcome.reason.isEmpty());
    EXPECT_EQ(station.worker.OkCount(), 1);
    EXPECT_EQ(station.worker.NgCount(), 0);
    EXPECT_FALSE(station.worker.WaitingForPowerCycle());
    EXPECT_TRUE(station.activities.contains(QStringLiteral("次のR/Wを接続してください")));
    EXPECT_TRUE(station.activities.contains(QStringLiteral("ライト中...")));
    EXPECT_EQ(station.worker.UnitLog(),
              QStringList{QStringLiteral("------- Check NV7 R/W ----------")});
    // The worker recorded its unit; the supervisor adds nothing.
    EXPECT_TRUE(station.records().isEmpty());

    // Between units the worker's heartbeats keep it alive; a stop ends it.
    station.worker.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.ended.isEmpty(); }, 5000));
    EXPECT_TRUE(station.ended.first().isEmpty());
    EXPECT_FALSE(station.worker.Running());
}

// A worker that goes during a unit: the unit ends NG with the reason, its
// record is written here with the failed step, and a fresh worker takes the
// next unit. The second start only waits.
struct DeathCase {
    const char* name;
    const char* ending;  // what the first worker does after its unit started
    const char* reason;  // a part of the reason on the tile
};

class StationWorkerDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(StationWorkerDeath, EndsTheUnitNgRecordsItAndStartsAgain) {
    const DeathCase& c = GetParam();
    ScriptedStation station;
    station.start(QStringLiteral("printf x >> \"$DIR/starts\"; "
                                 "if [ \"$(cat \"$DIR/starts\")\" = x ]; then ") +
                  printed(R"({"event":"hello"}
{"event":"unit"}
{"event":"step","text":"イレース中..."}
)") + QStringLiteral("; ") +
                  QString::fromUtf8(c.ending) +
                  QStringLiteral("; fi; printf '%s\\n' '{\"event\":\"hello\"}'; "
                                 "while :; do printf '%s\\n' '{\"event\":\"alive\"}'; sleep 0.1; "
                                 "done"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.outcomes.isEmpty(); }, 5000));
    const UnitOutcome& outcome = station.outcomes.first();
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.reason.contains(QString::fromUtf8(c.reason)))
        << outcome.reason.toStdString();
    EXPECT_EQ(outcome.failedStep, QStringLiteral("unexpected_error"));
    EXPECT_EQ(station.worker.NgCount(), 1);
    const QStringList records = station.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records.first().contains(QStringLiteral(",COM3,")));
    EXPECT_TRUE(records.first().contains(QStringLiteral(",NG,")));
    EXPECT_TRUE(records.first().contains(QStringLiteral("unexpected_error")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.starts() == 2; }, 5000));
    // The second worker stays alive on its heartbeats, well past a hang's time.
    QTest::qWait(2 * kHangMs);
    EXPECT_TRUE(station.worker.Running());
    EXPECT_EQ(station.starts(), 2);
    EXPECT_EQ(station.outcomes.size(), 1);
    station.worker.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.ended.isEmpty(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StationWorkerDeath,
    ::testing::Values(DeathCase{"Exits", "exit 1", "終了コード 1"},
                      DeathCase{"Crashes", "kill -SEGV $$", "異常終了"},
                      DeathCase{"Hangs", "sleep 30", "応答しませんでした"},
                      // Lines that are not the stream are no sign of life.
                      DeathCase{"PrintsGarbage",
                                "while :; do echo 'Segmentation fault?'; sleep 0.05; done",
                                "応答しませんでした"}),
    [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

TEST(StationWorker, KeepsWhatIsNotTheStreamInTheLogAndGoesOn) {
    ScriptedStation station;
    station.start(printed(R"({"event":"hello"}
{"event":"unit"}
not json at all
{"no":"event"}
{"event":"some_later_event","x":1}
{"event":"record","record":{"verdict":"NG","failure_class":"write","failed_step":"write"}}
{"event":"verdict","verdict":"NG"}
{"event":"advice","failure_class":"write","lines":["再書き込みを行ってください。"]}
{"event":"counts","ok":0,"ng":1}
)") + QStringLiteral("; sleep 30"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.outcomes.isEmpty(); }, 5000));
    const UnitOutcome& outcome = station.outcomes.first();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failureClass, QStringLiteral("write"));
    EXPECT_EQ(outcome.advice, QStringList{QStringLiteral("再書き込みを行ってください。")});
    EXPECT_TRUE(outcome.reason.isEmpty());
    EXPECT_EQ(station.worker.UnitLog().filter(QStringLiteral("not json at all")).size(), 1);
}

// A worker that cannot run (its port gone, an option refused) is started a
// few times, then left with its message on the tile.
TEST(StationWorker, GivesUpOnAWorkerThatEndsBeforeEveryUnit) {
    ScriptedStation station;
    station.start(QStringLiteral("printf x >> \"$DIR/starts\"; ") + printed(R"({"event":"hello"}
{"event":"message","text":"nv7update-cli: no such port: COM3"}
)") + QStringLiteral("; exit 2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.ended.isEmpty(); }, 5000));
    EXPECT_EQ(station.ended.first(), QStringLiteral("nv7update-cli: no such port: COM3"));
    EXPECT_EQ(station.starts(), 3);
    EXPECT_TRUE(station.outcomes.isEmpty());
    EXPECT_TRUE(station.records().isEmpty());
    QTest::qWait(200);
    EXPECT_EQ(station.starts(), 3);
}

}  // namespace
