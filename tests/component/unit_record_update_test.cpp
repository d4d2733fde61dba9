// The record that the update hands over, for OK, NG and re-write runs,
// against the device model on the simulated clock.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSysInfo>

#include "support/UpdateFixture.h"

namespace {

using nv7sim::Cpu;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

// Keeps the records, and whether the verdict had been shown when each came.
class KeepingRecorder : public nv7::UnitRecorder {
  public:
    explicit KeepingRecorder(SimulatedRw& rw) : rw_(rw) {}
    void Record(const nv7::UnitRecord& record) override {
        records.push_back(record);
        verdictsShownBefore << rw_.ui.verdicts.size();
    }
    std::vector<nv7::UnitRecord> records;
    QList<qsizetype> verdictsShownBefore;

  private:
    SimulatedRw& rw_;
};

// What every record of a run on the simulated COM1 holds alike.
void expectCommonFields(const nv7::UnitRecord& record, const QDateTime& before) {
    EXPECT_GE(record.start.toSecsSinceEpoch(), before.toSecsSinceEpoch());
    EXPECT_LE(record.start.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(record.station, QSysInfo::machineHostName());
    EXPECT_EQ(record.cpu, QStringLiteral("RX231"));
    EXPECT_EQ(record.bootBitRate, nv7::TFlashWrConfig{}.BPSspeed);
    EXPECT_EQ(record.image, QStringLiteral("embedded"));
    EXPECT_EQ(record.toolVersion, QStringLiteral(NV7_PRODUCT_VERSION));
}

TEST(UnitRecordOfAnUpdate, AGoodNormalRun) {
    SimulatedRw rw(RwSetup{});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    KeepingRecorder recorder(rw);
    const QDateTime before = QDateTime::currentDateTime();
    const std::uint64_t startMs = rw.clock.now();
    auto sequence = rw.Sequence();
    sequence.SetRecorder(&recorder);

    ASSERT_TRUE(sequence.RunUpdate());

    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.verdictsShownBefore, QList<qsizetype>{0});
    const nv7::UnitRecord& record = recorder.records.front();
    expectCommonFields(record, before);
    // Simulated time: the update's own waits, to the millisecond.
    EXPECT_NEAR(record.durationSeconds, (rw.clock.now() - startMs) / 1000.0, 0.001);
    EXPECT_GT(record.durationSeconds, 10.0);
    EXPECT_EQ(record.port, rw.cont->CommX1().portName());
    EXPECT_EQ(record.mode, nv7::UnitRecord::Mode::Normal);
    EXPECT_EQ(record.modelBefore, QStringLiteral("K505"));
    EXPECT_EQ(record.versionBefore, QStringLiteral("OLD-1.000"));
    EXPECT_EQ(record.versionAfter, QStringLiteral("NEW-2.000"));
    EXPECT_EQ(record.imageCrc, rw.cont->RomImageCrc());
    EXPECT_TRUE(record.ok);
    EXPECT_EQ(record.failClass, nv7::FailureClass::None);
    EXPECT_TRUE(record.failedStep.isEmpty());
}

struct NgCase {
    const char* name;
    std::vector<std::string> faults;
    nv7::FailureClass failClass;
    const char* failedStep;
};

void PrintTo(const NgCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitRecordOfAFailedUpdate : public ::testing::TestWithParam<NgCase> {};

TEST_P(UnitRecordOfAFailedUpdate, NamesTheClassAndTheStep) {
    const NgCase& c = GetParam();
    SimulatedRw rw(RwSetup{Cpu::RX231, false, c.faults});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    KeepingRecorder recorder(rw);
    const QDateTime before = QDateTime::currentDateTime();
    auto sequence = rw.Sequence();
    sequence.SetRecorder(&recorder);

    ASSERT_FALSE(sequence.RunUpdate());

    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.verdictsShownBefore, QList<qsizetype>{0});
    const nv7::UnitRecord& record = recorder.records.front();
    expectCommonFields(record, before);
    EXPECT_FALSE(record.ok);
    EXPECT_EQ(record.failClass, c.failClass);
    EXPECT_EQ(record.failedStep, QLatin1String(c.failedStep));
    EXPECT_EQ(record.versionBefore, QStringLiteral("OLD-1.000"));
    EXPECT_TRUE(record.versionAfter.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnitRecordOfAFailedUpdate,
    ::testing::Values(
        NgCase{"Write", {"error:boot-50:100:53"}, nv7::FailureClass::Write, "write"},
        NgCase{"Erase", {"error:boot-59@FFFFB000::51"}, nv7::FailureClass::Erase, "erase"},
        NgCase{"IdCheck", {"error:boot-60:0:11"}, nv7::FailureClass::IdCheck, "id_check"},
        NgCase{"Verify", {"badcrc"}, nv7::FailureClass::Verify, "verify"},
        NgCase{"BootSetUp", {"error:boot-10:0:21"}, nv7::FailureClass::None, "write_setup"},
        NgCase{"ProgramModeRefused", {"refuse"}, nv7::FailureClass::None, "program_mode"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnitRecordOfAnUpdate, ARewriteThroughABoardAfterAFailedWrite) {
    SimulatedRw rw(RwSetup{Cpu::RX231, true, {"error:boot-50:100:53"}});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    KeepingRecorder recorder(rw);
    {
        auto failed = rw.Sequence();
        failed.SetRecorder(&recorder);
        ASSERT_FALSE(failed.RunUpdate());
    }
    rw.device->powerCycle(rw.clock.now());
    rw.PrepareRewrite();
    const QDateTime before = QDateTime::currentDateTime();
    auto sequence = rw.Sequence();
    sequence.SetRecorder(&recorder);

    ASSERT_TRUE(sequence.RunUpdate()) << rw.memo.all().toStdString();

    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].mode, nv7::UnitRecord::Mode::Normal);
    EXPECT_EQ(recorder.records[0].failedStep, QStringLiteral("write"));
    const nv7::UnitRecord& record = recorder.records[1];
    expectCommonFields(record, before);
    EXPECT_EQ(record.mode, nv7::UnitRecord::Mode::RewriteBoard);
    // Nothing answers as firmware before a re-write.
    EXPECT_TRUE(record.modelBefore.isEmpty());
    EXPECT_TRUE(record.versionBefore.isEmpty());
    EXPECT_EQ(record.versionAfter, QStringLiteral("NEW-2.000"));
    EXPECT_TRUE(record.ok);
    EXPECT_TRUE(record.failedStep.isEmpty());
}

// A unit that the repeat mode counts NG without updating it: another model,
// or nothing that answers the search (after a unit that did, whose name and
// version must not reach the record).
struct NotUpdatedCase {
    const char* name;
    const char* model;  // what the R/W calls itself
    bool taken;         // the R/W is taken off before the unit's search
    const char* modelBefore;
    const char* versionBefore;
    const char* failedStep;
};

void PrintTo(const NotUpdatedCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitRecordOfAUnitNotUpdated : public ::testing::TestWithParam<NotUpdatedCase> {};

TEST_P(UnitRecordOfAUnitNotUpdated, IsNgWithTheStepThatStoppedIt) {
    const NotUpdatedCase& c = GetParam();
    RwSetup setup;
    setup.modelName = c.model;
    SimulatedRw rw(setup);
    rw.SearchAndEvaluate();
    if (c.taken)
        rw.port->setDeviceAttached(false);
    const bool answered = rw.cont->FindRwOnPort(QStringLiteral("COM1(simulated)"), true, false);
    rw.cont->EvaluateScan(answered);
    ASSERT_FALSE(rw.cont->LinkReady);
    KeepingRecorder recorder(rw);
    const QDateTime before = QDateTime::currentDateTime();
    auto sequence = rw.Sequence();
    sequence.SetRecorder(&recorder);

    sequence.RecordUnitNotUpdated(answered);

    ASSERT_EQ(recorder.records.size(), 1u);
    const nv7::UnitRecord& record = recorder.records.front();
    expectCommonFields(record, before);
    EXPECT_FALSE(record.ok);
    EXPECT_EQ(record.failClass, nv7::FailureClass::None);
    EXPECT_EQ(record.failedStep, QLatin1String(c.failedStep));
    EXPECT_EQ(record.modelBefore, QLatin1String(c.modelBefore));
    EXPECT_EQ(record.versionBefore, QLatin1String(c.versionBefore));
    EXPECT_TRUE(record.versionAfter.isEmpty());
    // Nothing of an update was shown for it.
    EXPECT_EQ(rw.ui.resultWindows, 0);
    EXPECT_TRUE(rw.ui.verdicts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Units, UnitRecordOfAUnitNotUpdated,
                         ::testing::Values(NotUpdatedCase{"AnotherModel", "K999     ", false,
                                                          "K999", "OLD-1.000", "model_check"},
                                           NotUpdatedCase{"NothingAnswers", "K505     ", true, "",
                                                          "", "search"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
