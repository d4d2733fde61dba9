// The update with a power switch in place of the operator's prompt, against
// the device model on the simulated clock.
#include <gtest/gtest.h>

#include "support/UpdateFixture.h"

namespace {

using nv7sim::Cpu;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

// A relay in the model's supply; fails with its reason when told to.
class ModelPowerSwitch : public nv7::PowerSwitch {
  public:
    explicit ModelPowerSwitch(SimulatedRw& rw) : rw_(rw) {}
    // Stands in for the operator: it power-cycles the device model at the current simulated time,
    // or leaves it untouched when a failure text is set.
    bool PowerCycle(const QString& portName, const QString& portPath, QString* reason) override {
        ++cycles;
        portNames << portName;
        // Latched with ||, so a port found open during one cycle stays recorded whatever later
        // cycles see.
        portOpenMeanwhile = portOpenMeanwhile || rw_.cont->CommX1().isOpen();
        (void)portPath;
        if (!failure.isEmpty()) {
            *reason = failure;
            return false;
        }
        rw_.device->powerCycle(rw_.clock.now());
        return true;
    }
    int cycles = 0;
    QStringList portNames;
    bool portOpenMeanwhile = false;
    // Empty means the switch works; other text becomes the caller's reason and PowerCycle returns
    // false.
    QString failure;

  private:
    // Held by reference, so the simulated R/W must outlive the switch; the tests declare it first.
    SimulatedRw& rw_;
};

struct SwitchCase {
    const char* name;
    bool rewrite;
    bool board;
};

// GoogleTest picks this up to show a case by its name instead of its raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateWithPowerSwitch : public ::testing::TestWithParam<SwitchCase> {
  protected:
    // Only the rewrite case carries a fault; it makes the first run in Prepare fail.
    static RwSetup CaseSetup() {
        RwSetup setup{Cpu::RX231, GetParam().board};
        if (GetParam().rewrite)
            setup.faults = {"error:boot-50:100:53"};
        return setup;
    }
    // The run up to the update, in the mode of the case.
    static void Prepare(SimulatedRw& rw) {
        ASSERT_TRUE(rw.SearchAndEvaluate());
        if (GetParam().rewrite) {
            // A write failed half-way; the operator switched the R/W off and on.
            ASSERT_FALSE(rw.Sequence().RunUpdate());
            rw.device->powerCycle(rw.clock.now());
            rw.PrepareRewrite();
        }
        // The failed first run of the rewrite case leaves its own traces, which would upset the
        // exact verdict and prompt checks later.
        rw.memo.clear();
        rw.ui.powerCyclePrompts = 0;
        rw.ui.verdicts.clear();
    }
};

TEST_P(UpdateWithPowerSwitch, TheSwitchCyclesTheRwAndNobodyIsAsked) {
    SimulatedRw rw(CaseSetup());
    Prepare(rw);
    ModelPowerSwitch powerSwitch(rw);
    // The switch is set on this object, so the update has to run on it, not on another
    // rw.Sequence().
    auto sequence = rw.Sequence();
    sequence.SetPowerSwitch(&powerSwitch);

    EXPECT_TRUE(sequence.RunUpdate()) << rw.memo.all().toStdString();

    EXPECT_EQ(powerSwitch.cycles, 1);
    EXPECT_FALSE(powerSwitch.portOpenMeanwhile);
    EXPECT_EQ(rw.ui.powerCyclePrompts, 0);
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(rw.ui.verdicts, QStringList{QStringLiteral("OK")});
}

TEST_P(UpdateWithPowerSwitch, AFailedSwitchEndsNgWithItsReasonAndTalksNoMoreToTheRw) {
    SimulatedRw rw(CaseSetup());
    Prepare(rw);
    ModelPowerSwitch powerSwitch(rw);
    powerSwitch.failure = QStringLiteral("NG: relay");
    auto sequence = rw.Sequence();
    sequence.SetPowerSwitch(&powerSwitch);

    EXPECT_FALSE(sequence.RunUpdate());

    const QStringList& log = rw.memo.lines;
    const auto reason = log.indexOf(QStringLiteral("NG: relay"));
    ASSERT_GE(reason, 0) << rw.memo.all().toStdString();
    // indexOf gives -1 for a missing line, so this fails both when the closing message is absent
    // and when it precedes the reason.
    EXPECT_GT(log.indexOf(QStringLiteral("アップデートに失敗しました。")), reason);
    for (const QString& line : log) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("ボーレート復元"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("ROM Verision"))) << line.toStdString();
    }
    EXPECT_EQ(rw.ui.powerCyclePrompts, 0);
    EXPECT_EQ(rw.ui.verdicts, QStringList{QStringLiteral("NG")});
    EXPECT_FALSE(rw.cont->CommX1().isOpen());
}

// Two tests times two cases give four runs, with the case name as suffix.
INSTANTIATE_TEST_SUITE_P(Modes, UpdateWithPowerSwitch,
                         ::testing::Values(SwitchCase{"Normal", false, false},
                                           SwitchCase{"RewriteThroughABoard", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
