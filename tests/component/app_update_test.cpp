// The whole update against the device model on the simulated clock.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "sim/model/FirmwareLayout.h"
#include "support/UpdateFixture.h"

namespace {

using nv7sim::Cpu;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

const QString kOk = QStringLiteral("アップデートが正常に終了しました。");
const QString kNg = QStringLiteral("アップデートに失敗しました。");

class UpdateByCpu : public ::testing::TestWithParam<Cpu> {};

TEST_P(UpdateByCpu, AGoodNormalRunWritesTheImageAndLogsTheDesignedLines) {
    SimulatedRw rw(RwSetup{GetParam()});
    ASSERT_TRUE(rw.SearchAndEvaluate()) << rw.memo.all().toStdString();
    rw.memo.clear();
    const std::uint64_t start = rw.clock.now();

    EXPECT_TRUE(rw.Sequence().RunUpdate());

    EXPECT_EQ(rw.memo.lines, nv7test::goodNormalRunLog(QStringLiteral("NEW-2.000")));
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(rw.device->romVersion(), "NEW-2.000");
    EXPECT_EQ(rw.state.FailClass, nv7::FailureClass::None);
    EXPECT_EQ(rw.ui.verdicts, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(rw.ui.sounds, QStringList{QStringLiteral("ring")});
    EXPECT_EQ(rw.ui.powerCyclePrompts, 1);
    EXPECT_EQ(rw.ui.confirmations, 1);
    EXPECT_EQ(rw.ui.closedResultWindows, 1);
    EXPECT_TRUE(rw.display.updateCommandsEnabled);
    EXPECT_TRUE(rw.display.windowEnabled);
    EXPECT_EQ(rw.display.gauge.back(), 0);
    EXPECT_FALSE(rw.cont->CommX1().isOpen());
    // The R/W is back at the speed it was found at.
    EXPECT_EQ(rw.device->linkSpeed(), 19200u);
    // Simulated time only: the whole update takes minutes of it and milliseconds of ours.
    EXPECT_LT(rw.clock.now() - start, 300'000u);
}

INSTANTIATE_TEST_SUITE_P(Cpus, UpdateByCpu, ::testing::Values(Cpu::RX231, Cpu::RX63T, Cpu::RX630));

struct FailureCase {
    const char* name;
    std::vector<std::string> faults;
    QString ngLine;  // the step's NG line, or empty
    nv7::FailureClass failClass;
    bool flashHoldsImage;
    // A half-erased or half-written flash holds no firmware that could answer
    // after the power cycle, so the restore of the speed cannot succeed then.
    bool speedRestored;
    // The R/W refused a code of the access settings file: the advice names it.
    bool namesAccessFile;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateFailures, EndNgWithTheClassAndItsAdviceAndStillRestoreTheLink) {
    const FailureCase& c = GetParam();
    SimulatedRw rw(RwSetup{Cpu::RX231, false, c.faults});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    rw.memo.clear();

    EXPECT_FALSE(rw.Sequence().RunUpdate());

    const QStringList& log = rw.memo.lines;
    if (!c.ngLine.isEmpty()) {
        EXPECT_TRUE(log.contains(c.ngLine)) << rw.memo.all().toStdString();
    }
    EXPECT_EQ(rw.state.FailClass, c.failClass);
    ASSERT_TRUE(log.contains(kNg));
    EXPECT_FALSE(log.contains(kOk));
    QStringList advice = nv7::UpdateSequence::AdviceLines(c.failClass);
    if (c.namesAccessFile) {
        advice << QStringLiteral(
            "アクセス設定ファイル（demo）のコードが正しいか確認してください。");
    }
    EXPECT_EQ(log.mid(log.size() - advice.size()), advice);
    // The restore of the speed still runs, with its power-cycle prompt.
    EXPECT_TRUE(log.contains(c.speedRestored ? QStringLiteral("ボーレート復元 : OK")
                                             : QStringLiteral("ボーレート復元 : NG")));
    EXPECT_EQ(rw.ui.powerCyclePrompts, 1);
    EXPECT_EQ(rw.ui.verdicts, QStringList{QStringLiteral("NG")});
    EXPECT_EQ(rw.ui.sounds, QStringList{QStringLiteral("alarm")});
    EXPECT_FALSE(rw.display.updateCommandsEnabled);
    EXPECT_TRUE(rw.display.windowEnabled);
    EXPECT_EQ(rw.FlashHoldsImage(), c.flashHoldsImage);
}

INSTANTIATE_TEST_SUITE_P(Classes, UpdateFailures,
                         ::testing::Values(
                             // name, faults, NG line, class, flash holds the image, speed restored,
                             // advice names the access file
                             FailureCase{"IdCheck",
                                         {"error:boot-60:0:11"},
                                         QStringLiteral("ID照合         : NG"),
                                         nv7::FailureClass::IdCheck,
                                         false,
                                         true,
                                         true},
                             // No code sent, or none answered: the codes are not to blame.
                             FailureCase{"TransitionFails",
                                         {"error:boot-40"},
                                         QStringLiteral("ID照合         : NG"),
                                         nv7::FailureClass::IdCheck,
                                         false,
                                         true,
                                         false},
                             FailureCase{"IdCodeUnanswered",
                                         {"noanswer:boot-60:*"},
                                         QStringLiteral("ID照合         : NG"),
                                         nv7::FailureClass::IdCheck,
                                         false,
                                         true,
                                         false},
                             FailureCase{"Erase",
                                         {"error:boot-59@FFFFB000::51"},
                                         QStringLiteral("イレース       : NG"),
                                         nv7::FailureClass::Erase,
                                         false,
                                         false,
                                         false},
                             FailureCase{"Write",
                                         {"error:boot-50:40:53"},
                                         QStringLiteral("ライト         : NG"),
                                         nv7::FailureClass::Write,
                                         false,
                                         false,
                                         false},
                             FailureCase{"Verify",
                                         {"badcrc"},
                                         QStringLiteral("ベリファイ     : NG"),
                                         nv7::FailureClass::Verify,
                                         true,
                                         true,
                                         false},
                             FailureCase{"BootSetUp",
                                         {"error:boot-10:0:21"},
                                         QStringLiteral("書込設定       : NG"),
                                         nv7::FailureClass::None,
                                         false,
                                         true,
                                         false},
                             FailureCase{"ProgramModeRefused",
                                         {"refuse"},
                                         QStringLiteral("NG: SetProgMode"),
                                         nv7::FailureClass::None,
                                         false,
                                         true,
                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first update ends with the port closed; a second one in the same
// session must find the R/W at its own speed again, not only at 19200.
TEST(Update, ASecondUpdateInTheSessionWorksLikeTheFirst) {
    for (std::uint32_t speed : {19200u, 38400u, 115200u}) {
        SimulatedRw rw(RwSetup{Cpu::RX231, false, {}, speed});
        ASSERT_TRUE(rw.SearchAndEvaluate());
        EXPECT_TRUE(rw.Sequence().RunUpdate()) << speed;
        EXPECT_FALSE(rw.cont->CommX1().isOpen());
        rw.memo.clear();
        EXPECT_TRUE(rw.Sequence().RunUpdate()) << speed << "\n" << rw.memo.all().toStdString();
        EXPECT_EQ(rw.memo.lines, nv7test::goodNormalRunLog(QStringLiteral("NEW-2.000"))) << speed;
        EXPECT_EQ(rw.device->linkSpeed(), speed);
    }
}

// The R/W already at 19200 refuses the speed change, so step 9 has nothing to
// restore; after the boot program ran at another rate, the version is still
// asked at the link speed, on the paced line.
TEST(Update, TheVersionIsAskedAtTheLinkSpeedAfterABootRateOtherThan19200) {
    for (std::int32_t bootRate : {38400, 115200}) {
        SimulatedRw rw(RwSetup{Cpu::RX231, false, {"error:rw4E-10:*"}});
        ASSERT_TRUE(rw.SearchAndEvaluate());
        rw.cont->FlashWrConfig.BPSspeed = bootRate;
        rw.memo.clear();

        EXPECT_TRUE(rw.Sequence().RunUpdate()) << bootRate << "\n" << rw.memo.all().toStdString();

        QStringList expected = nv7test::goodNormalRunLog(QStringLiteral("NEW-2.000"));
        expected.removeAll(QStringLiteral("ボーレート復元 : OK"));
        EXPECT_EQ(rw.memo.lines, expected) << bootRate;
        EXPECT_EQ(rw.ui.powerCyclePrompts, 0) << bootRate;
        EXPECT_TRUE(rw.FlashHoldsImage()) << bootRate;
        EXPECT_EQ(rw.device->linkSpeed(), 19200u) << bootRate;
    }
}

TEST(Update, WithoutRomDataOnlyTheOneLine) {
    SimulatedRw rw(RwSetup{});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    rw.memo.clear();
    rw.cont->RomDataLoaded = false;
    EXPECT_FALSE(rw.Sequence().RunUpdate());
    EXPECT_EQ(
        rw.memo.lines,
        QStringList{QStringLiteral("ＲＯＭデータがありません。読み込んでから再実行してください")});
    EXPECT_EQ(rw.ui.resultWindows, 0);
    EXPECT_TRUE(rw.ui.sounds.isEmpty());
    EXPECT_TRUE(rw.display.windowEnabled);
}

// A file that holds no firmware fails its load like any other: the image
// loaded before it is not written by the next update.
TEST(Update, AFileWithoutRomDataLeavesNothingToWrite) {
    SimulatedRw rw(RwSetup{});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("end_only.HEX"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(":00000001FF\r\n");
    file.close();
    EXPECT_FALSE(rw.cont->LoadRomData(path));
    rw.memo.clear();

    EXPECT_FALSE(rw.Sequence().RunUpdate());
    EXPECT_EQ(
        rw.memo.lines,
        QStringList{QStringLiteral("ＲＯＭデータがありません。読み込んでから再実行してください")});
    EXPECT_EQ(rw.ui.resultWindows, 0);
    EXPECT_EQ(rw.device->romVersion(), "OLD-1.000");
}

TEST(Update, AMissingAccessSettingStopsBeforeAnythingIsSent) {
    SimulatedRw rw(RwSetup{});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    rw.memo.clear();
    // A controller that reads a broken access file.
    auto port = std::make_unique<nv7test::SimLinkPort>(*rw.device, rw.clock);
    nv7test::SimLinkPump pump(*port, rw.clock);
    nv7::LinkServices services;
    services.port = std::move(port);
    services.pump = &pump;
    services.accessSettings = [] {
        return nv7::parseAccessSettings("[access]\nIdCode1=short\n", QStringLiteral("x.ini"));
    };
    nv7::TFlashWrRXCont cont(&rw.display, &rw.memo, rw.display.FlashWrConfig, std::move(services));
    cont.RomDataLoaded = true;
    const auto before = rw.device->savedOperationValues();
    nv7::UpdateSequence sequence(cont, rw.display, rw.ui, rw.settings, rw.state);
    EXPECT_FALSE(sequence.RunUpdate());
    EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("NG: アクセス設定を確認してください。")));
    EXPECT_FALSE(rw.memo.all().contains(QStringLiteral("short")));
    EXPECT_EQ(rw.ui.verdicts, QStringList{QStringLiteral("NG")});
    EXPECT_EQ(rw.ui.powerCyclePrompts, 0);
    EXPECT_EQ(rw.device->mode(), nv7sim::Mode::Firmware);
    EXPECT_EQ(rw.device->savedOperationValues().option, before.option);
}

TEST(Update, AFailedWriteIsFinishedByASecondRunInRewriteMode) {
    SimulatedRw rw(RwSetup{Cpu::RX231, false, {"error:boot-50:100:53"}});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    EXPECT_FALSE(rw.Sequence().RunUpdate());
    EXPECT_EQ(rw.state.FailClass, nv7::FailureClass::Write);
    EXPECT_FALSE(rw.FlashHoldsImage());

    // The operator restarts the tool, power-cycles the R/W and ticks re-write.
    rw.device->powerCycle(rw.clock.now());
    EXPECT_EQ(rw.device->mode(), nv7sim::Mode::UserBootProgram);
    rw.memo.clear();
    rw.ui.powerCyclePrompts = 0;
    rw.PrepareRewrite();
    EXPECT_FALSE(rw.display.IfbFound);
    ASSERT_TRUE(rw.cont->LinkReady);
    rw.display.setUpdateCommandsEnabled(true);

    EXPECT_TRUE(rw.Sequence().RunUpdate()) << rw.memo.all().toStdString();
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(rw.ui.powerCyclePrompts, 0);  // nothing to restore without a board
    EXPECT_FALSE(rw.memo.lines.contains(QStringLiteral("ボーレート変更 : OK")));
    EXPECT_TRUE(rw.memo.lines.contains(kOk));
    EXPECT_FALSE(rw.display.updateCommandsEnabled);  // off after a re-write run
    EXPECT_EQ(rw.device->romVersion(), "NEW-2.000");
}

TEST(Update, RewriteThroughAnInterfaceBoard) {
    SimulatedRw rw(RwSetup{Cpu::RX231, true, {"error:boot-50:100:53"}});
    ASSERT_TRUE(rw.SearchAndEvaluate()) << rw.memo.all().toStdString();
    EXPECT_FALSE(rw.Sequence().RunUpdate());
    rw.device->powerCycle(rw.clock.now());
    rw.memo.clear();
    rw.ui.powerCyclePrompts = 0;
    rw.PrepareRewrite();
    ASSERT_TRUE(rw.display.IfbFound) << rw.memo.all().toStdString();

    EXPECT_TRUE(rw.Sequence().RunUpdate()) << rw.memo.all().toStdString();
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(rw.ui.powerCyclePrompts, 1);
    EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("Find NV7 R/W ")));
}

TEST(Update, AFailingBoardRestoreEndsNgWithClassSix) {
    // A write that failed at a block, then the re-write through the board:
    // it accepts its update setting (calls 1 and 2) and its system mode (3),
    // then refuses both attempts to restore its UART (4 and 5).
    SimulatedRw rw(
        RwSetup{Cpu::RX231, true, {"error:boot-50:100:53", "error:ifb-04:4", "error:ifb-04:5"}});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    EXPECT_FALSE(rw.Sequence().RunUpdate());
    rw.device->powerCycle(rw.clock.now());
    rw.PrepareRewrite();
    ASSERT_TRUE(rw.display.IfbFound);
    rw.memo.clear();

    EXPECT_FALSE(rw.Sequence().RunUpdate());
    EXPECT_TRUE(rw.FlashHoldsImage());  // the write itself went well
    EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("ベリファイ     : OK")));
    EXPECT_EQ(rw.state.FailClass, nv7::FailureClass::IfbRestore);
    const QStringList advice = nv7::UpdateSequence::AdviceLines(nv7::FailureClass::IfbRestore);
    EXPECT_EQ(rw.memo.lines.mid(rw.memo.lines.size() - advice.size()), advice);
}

TEST(Update, AFailingFactoryRestoreAfterAGoodWriteIsNg) {
    SimulatedRw rw(RwSetup{Cpu::RX231, false, {"error:rw-71"}});
    rw.settings.fInit = true;
    ASSERT_TRUE(rw.SearchAndEvaluate());
    rw.memo.clear();
    EXPECT_FALSE(rw.Sequence().RunUpdate());
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(rw.state.FailClass, nv7::FailureClass::None);
    const QStringList& log = rw.memo.lines;
    const int flashLine = static_cast<int>(log.indexOf(QStringLiteral("FLASH DATA : NG")));
    ASSERT_GE(flashLine, 0);
    EXPECT_TRUE(log[flashLine + 3].startsWith(QStringLiteral("ROM Verision : ")));
    EXPECT_TRUE(log.contains(kNg));
}

TEST(Update, AGoodFactoryRestoreKeepsTheRunOk) {
    SimulatedRw rw(RwSetup{});
    rw.settings.fInit = true;
    ASSERT_TRUE(rw.SearchAndEvaluate());
    rw.memo.clear();
    EXPECT_TRUE(rw.Sequence().RunUpdate()) << rw.memo.all().toStdString();
    EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("FLASH DATA : OK")));
}

}  // namespace

namespace {

TEST(Update, ABoardThatRefusesItsUpdateSettingIsNotRestored) {
    // After a failed write, the board refuses its update setting (the second
    // and third calls count; the first one's result is dropped).
    SimulatedRw rw(
        RwSetup{Cpu::RX231, true, {"error:boot-50:100:53", "error:ifb-04:2", "error:ifb-04:3"}});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    EXPECT_FALSE(rw.Sequence().RunUpdate());
    rw.device->powerCycle(rw.clock.now());
    rw.PrepareRewrite();
    ASSERT_TRUE(rw.display.IfbFound);
    rw.memo.clear();
    rw.ui.powerCyclePrompts = 0;

    EXPECT_TRUE(rw.Sequence().RunUpdate()) << rw.memo.all().toStdString();
    EXPECT_TRUE(rw.FlashHoldsImage());
    // Nothing to restore: no power-cycle prompt, no search afterwards.
    EXPECT_EQ(rw.ui.powerCyclePrompts, 0);
    EXPECT_FALSE(rw.memo.lines.contains(QStringLiteral("Find NV7 R/W ")));
}

// Whatever goes wrong, and wherever, an update never ends OK unless the
// flash holds the image.
TEST(Update, NeverOkWithoutTheImageInTheFlash) {
    const std::vector<std::string> faults[] = {
        {"noanswer:boot-50:7"},
        {"badsum:boot-50:9"},
        {"noanswer:boot-59:3"},
        {"error:boot-59:20:51"},
        {"badcrc"},
        {"noanswer:boot-9F"},
        {"drop:boot-50:300"},
        {"noanswer:boot-55"},
        {"error:boot-3F::24"},
        {"noanswer:boot-40"},
        {"error:boot-4D::52"},
        {"noanswer:rw-9B"},
        {"noanswer:rw4E-00:0"},
        {"model:rw-93:0"},
        {"noanswer:rw4F-90:0"},
        {"drop:rw-9B"},
    };
    for (const auto& fault : faults) {
        SimulatedRw rw(RwSetup{Cpu::RX231, false, fault});
        rw.SearchAndEvaluate();
        const bool ok = rw.Sequence().RunUpdate();
        EXPECT_TRUE(!ok || rw.FlashHoldsImage()) << fault.front();
        EXPECT_EQ(ok, rw.memo.lines.contains(kOk)) << fault.front();
    }
}

}  // namespace

namespace {

// A line pulled in the middle of the write: the restore runs as designed
// (the power-cycle prompt, then its reopens), and the operator reads one box
// that says the line is gone, not one per reopen.
TEST(Update, ALineLostDuringTheWriteIsToldInOneBoxAfterThePrompt) {
    SimulatedRw rw(RwSetup{Cpu::RX231, false, {"drop:boot-50:20"}});
    ASSERT_TRUE(rw.SearchAndEvaluate());
    rw.memo.clear();
    int boxesBeforePrompt = -1;
    rw.ui.onPowerCycle = [&] { boxesBeforePrompt = rw.box.messages.size(); };

    EXPECT_FALSE(rw.Sequence().RunUpdate());
    EXPECT_EQ(rw.ui.verdicts, QStringList{QStringLiteral("NG")});
    EXPECT_EQ(rw.ui.powerCyclePrompts, 1);
    EXPECT_EQ(boxesBeforePrompt, 0);
    ASSERT_EQ(rw.box.messages.size(), 1) << rw.box.messages.join('|').toStdString();
    EXPECT_TRUE(rw.box.messages[0].startsWith(QStringLiteral("COM1がオープン出来ません!!")));
    EXPECT_TRUE(rw.box.messages[0].contains(QStringLiteral("COM1の回線が途中で切れました。")));
    // The restore's steps are all there, in their order.
    const QStringList& log = rw.memo.lines;
    const int write = log.indexOf(QStringLiteral("ライト         : NG"));
    const int restore = log.indexOf(QStringLiteral("ボーレート復元 : NG"));
    const int failed = log.indexOf(QStringLiteral("アップデートに失敗しました。"));
    EXPECT_GE(write, 0) << log.join('\n').toStdString();
    EXPECT_LT(write, restore);
    EXPECT_LT(restore, failed);

    // The next update is another operation: the port that is still gone is
    // told again, once.
    rw.Sequence().RunUpdate();
    EXPECT_EQ(rw.box.messages.size(), 2);
}

}  // namespace
