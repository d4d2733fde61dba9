// The window's repeat mode against the device model on the simulated clock:
// the check item, units swapped on COM1, the counts in the status bar, the
// last result window left readable, and Escape ending the mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "GuiTestSupport.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/Popform.h"
#include "flows/StationSettings.h"
#include "platform/PortNames.h"
#include "sim/model/DeviceModel.h"
#include "sim/model/Faults.h"
#include "support/SimLinkPort.h"
#include "support/UpdateFixture.h"

namespace {

using nv7::TRXProgAppForm;

// The window's pump: the line's pump and the window's own events, plus
// scripted events at their moments on the simulated clock.
class StationPump : public nv7::MessagePump {
  public:
    StationPump(nv7test::SimLinkPump& line, nv7::SimulatedClock& clock)
        : line_(line), clock_(clock) {}

    void at(std::uint64_t ms, std::function<void()> event) {
        events_.emplace(ms, std::move(event));
    }
    void processMessages() override {
        line_.processMessages();
        QApplication::processEvents();
        runDue();
    }
    void waitForMessages(std::uint32_t ms) override {
        if (!events_.empty() && events_.begin()->first > clock_.now())
            ms = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(ms, events_.begin()->first - clock_.now()));
        line_.waitForMessages(ms);
        QApplication::processEvents();
        runDue();
    }
    void wake() override { line_.wake(); }
    bool pauseEndsOnBytes() const override { return line_.pauseEndsOnBytes(); }

  private:
    void runDue() {
        while (!events_.empty() && events_.begin()->first <= clock_.now()) {
            auto event = std::move(events_.begin()->second);
            events_.erase(events_.begin());
            event();
        }
    }

    nv7test::SimLinkPump& line_;
    nv7::SimulatedClock& clock_;
    std::multimap<std::uint64_t, std::function<void()>> events_;
};

class WindowRepeatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPorts_ = qgetenv("NV7UPDATE_PORTS");
        qputenv("NV7UPDATE_PORTS", "COM1=/dev/null");
        nv7::PortRegistry::instance().resetForTest({});
        nv7sim::DeviceConfig config;
        const nv7::AccessSettings access = nv7test::demoAccessSettings();
        config.programModeCode = access.ProgramModeCode->bytes().toStdString();
        config.idCode1 = access.IdCode1->bytes().toStdString();
        config.idCode2 = access.IdCode2->bytes().toStdString();
        device_ = std::make_unique<nv7sim::DeviceModel>(config);
        device_->loadFlash(nv7test::makeFirmwareImage("OLD-1.000", 1));
        freshUnit_ = device_->saveState();

        auto port = std::make_unique<nv7test::SimLinkPort>(*device_, clock_);
        port_ = port.get();
        line_ = std::make_unique<nv7test::SimLinkPump>(*port, clock_);
        pump_ = std::make_unique<StationPump>(*line_, clock_);
        nv7::WindowServices services;
        services.port = std::move(port);
        services.pump = pump_.get();
        services.messageBox = &messages_;
        services.accessSettings = nv7test::demoAccessSettings;
        services.startupSearch = false;
        form_ = std::make_unique<TRXProgAppForm>(std::move(services));
        form_->show();
        nv7test::OnNextModal<nv7::TOpenCom1Dlg>(
            [](nv7::TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
        form_->FormShow();
    }

    void TearDown() override {
        form_.reset();
        qputenv("NV7UPDATE_PORTS", savedPorts_);
        nv7::PortRegistry::instance().resetForTest({});
    }

    // Every power-cycle prompt answered: the R/W switched off and on, then
    // OK. The poll lives with the fixture, so it never outlasts the test.
    void answerEveryPowerCyclePrompt() {
        promptAnswerer_.setInterval(0);
        QObject::connect(&promptAnswerer_, &QTimer::timeout, [this] {
            auto* prompt = qobject_cast<nv7::TPopformDlg*>(QApplication::activeModalWidget());
            if (!prompt || !prompt->isVisible())
                return;
            device_->powerCycle(clock_.now());
            ++prompts_;
            QTest::mouseClick(prompt->Button1, Qt::LeftButton);
        });
        promptAnswerer_.start();
    }

    // The unit on COM1 taken off, and 6 s later a new one with the old firmware.
    void swapUnitAfter(std::uint64_t ms) {
        pump_->at(clock_.now() + ms, [this] { port_->setDeviceAttached(false); });
        pump_->at(clock_.now() + ms + 6000, [this] {
            ASSERT_TRUE(device_->loadState(freshUnit_, nullptr));
            port_->setDeviceAttached(true);
        });
    }

    nv7::TConfirm1Dlg* visibleResultWindow() const {
        for (auto* window : form_->findChildren<nv7::TConfirm1Dlg*>()) {
            if (window->isVisible())
                return window;
        }
        return nullptr;
    }

    QByteArray savedPorts_;
    nv7::SimulatedClock clock_{100'000};
    nv7::ScopedProcessClock scopedClock_{clock_};
    std::unique_ptr<nv7sim::DeviceModel> device_;
    std::vector<std::uint8_t> freshUnit_;
    nv7test::SimLinkPort* port_ = nullptr;
    std::unique_ptr<nv7test::SimLinkPump> line_;
    std::unique_ptr<StationPump> pump_;
    nv7test::RecordingMessageBox messages_;
    std::unique_ptr<TRXProgAppForm> form_;
    int prompts_ = 0;
    QTimer promptAnswerer_;
};

TEST_F(WindowRepeatTest, TheCheckedItemUpdatesUnitAfterUnitUntilEscape) {
    ASSERT_TRUE(form_->Controller()->LinkReady);
    QAction* item = form_->findChild<QAction*>(QStringLiteral("MnRepeat"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(form_->MnFarm->actions().contains(item));
    item->trigger();
    ASSERT_TRUE(item->isChecked());
    answerEveryPowerCyclePrompt();

    // After each result: what the operator reads, then the next unit; after
    // the second, Escape on the main window.
    QStringList seen;
    int results = 0;
    std::function<void()> onResult;
    QObject::connect(form_->StatusBar, &QStatusBar::messageChanged, [&](const QString& text) {
        if (text != QStringLiteral("次のR/Wを接続してください") || !form_->RepeatModeRunning())
            return;
        auto* counts = form_->StatusBar->findChild<QLabel*>(QStringLiteral("RepeatCounts"));
        nv7::TConfirm1Dlg* result = visibleResultWindow();
        seen << (counts ? counts->text() : QString()) + QStringLiteral(" | ") +
                    (result ? result->Label1->text() : QStringLiteral("no result window"));
        if (++results < 2) {
            swapUnitAfter(2000);
        } else {
            pump_->at(clock_.now() + 5000,
                      [this] { QTest::keyClick(form_.get(), Qt::Key_Escape); });
        }
    });

    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);

    EXPECT_FALSE(form_->RepeatModeRunning());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("OK 1 / NG 0 | OK"),
                                 QStringLiteral("OK 2 / NG 0 | OK")}));
    EXPECT_EQ(prompts_, 2);
    // The last unit's result stays until the operator closes it.
    nv7::TConfirm1Dlg* last = visibleResultWindow();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Label1->text(), QStringLiteral("OK"));
    EXPECT_TRUE(last->OKBtn->isEnabled());
    EXPECT_EQ(form_->findChildren<nv7::TConfirm1Dlg*>().size(), 1);
    EXPECT_TRUE(form_->isEnabled());
    const QStringList log = form_->SPTMemo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.filter(QStringLiteral("アップデートが正常に終了しました。")).size(), 2);
    EXPECT_TRUE(messages_.messages.isEmpty()) << messages_.messages.join('|').toStdString();
    // The end of the mode is told, with what the session came to.
    const QString ended = QStringLiteral("連続アップデートを終了しました。OK 2 / NG 0");
    EXPECT_EQ(form_->StatusBar->currentMessage(), ended);
    EXPECT_EQ(log.last(), ended);
}

// A unit of another model is counted, left as it is, and recorded with its
// model, its version and the failed step model_check.
TEST_F(WindowRepeatTest, AUnitOfAnotherModelIsRecordedAndLeftAsItIs) {
    std::string problem;
    const auto otherModel = nv7sim::parseFaultSpec("model:rw-93:0:K999     ", &problem);
    ASSERT_TRUE(otherModel) << problem;
    QAction* item = form_->findChild<QAction*>(QStringLiteral("MnRepeat"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    answerEveryPowerCyclePrompt();
    int waits = 0;
    QObject::connect(form_->StatusBar, &QStatusBar::messageChanged, [&](const QString& text) {
        if (text != QStringLiteral("次のR/Wを接続してください") || !form_->RepeatModeRunning())
            return;
        if (++waits == 1) {
            // The first unit is done: the next one on the line is a K999.
            pump_->at(clock_.now() + 2000, [this] { port_->setDeviceAttached(false); });
            pump_->at(clock_.now() + 8000, [this, &otherModel] {
                ASSERT_TRUE(device_->loadState(freshUnit_, nullptr));
                device_->setFaults({*otherModel});
                port_->setDeviceAttached(true);
            });
        } else if (waits == 2) {
            // The search's progress window has come and gone; off-screen no
            // window manager hands the focus back, the operator's click does.
            pump_->at(clock_.now() + 5000, [this] {
                form_->activateWindow();
                QApplication::processEvents();
                QTest::keyClick(form_.get(), Qt::Key_Escape);
            });
        }
    });
    pump_->at(clock_.now() + 600'000, [this] {
        if (!form_->RepeatModeRunning())
            return;
        ADD_FAILURE() << "the mode was still running after 10 minutes";
        form_->activateWindow();
        QApplication::processEvents();
        QTest::keyClick(form_.get(), Qt::Key_Escape);
    });
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);

    ASSERT_FALSE(form_->RepeatModeRunning());
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(prompts_, 1) << "only the first unit was updated";
    EXPECT_EQ(device_->romVersion(), "OLD-1.000") << "the K999 was written";
    QFile records(nv7::DefaultRecordFile());
    ASSERT_TRUE(records.open(QIODevice::ReadOnly)) << records.fileName().toStdString();
    const QStringList lines =
        QString::fromUtf8(records.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QString last = lines.last();
    EXPECT_TRUE(last.contains(QStringLiteral(",model_check,"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("K999"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("OLD-1.000"))) << last.toStdString();
}

// After the mode the last unit's result is still up. A single update then
// must show its own result window only: with the old one beside it the
// operator (or a hand that presses the first enabled 確認) confirms the
// wrong window and the update waits on.
TEST_F(WindowRepeatTest, ASingleUpdateAfterTheModeShowsOnlyItsOwnResultWindow) {
    QAction* item = form_->findChild<QAction*>(QStringLiteral("MnRepeat"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    answerEveryPowerCyclePrompt();
    QObject::connect(form_->StatusBar, &QStatusBar::messageChanged, [&](const QString& text) {
        if (text == QStringLiteral("次のR/Wを接続してください") && form_->RepeatModeRunning())
            pump_->at(clock_.now() + 1000,
                      [this] { QTest::keyClick(form_.get(), Qt::Key_Escape); });
    });
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
    ASSERT_FALSE(form_->RepeatModeRunning());
    ASSERT_NE(visibleResultWindow(), nullptr);

    // The operator reads the result of the single update and presses 確認 on
    // the one window there is; more than one counts against the update.
    int windowsAtConfirm = 0;
    QTimer hand;
    hand.setInterval(0);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        for (auto* window : form_->findChildren<nv7::TConfirm1Dlg*>()) {
            if (!window->isVisible() || !window->OKBtn->isEnabled())
                continue;
            int visible = 0;
            for (auto* other : form_->findChildren<nv7::TConfirm1Dlg*>())
                visible += other->isVisible() ? 1 : 0;
            windowsAtConfirm = std::max(windowsAtConfirm, visible);
            QTest::mouseClick(window->OKBtn, Qt::LeftButton);
            return;
        }
    });
    device_->powerCycle(clock_.now());
    ASSERT_TRUE(device_->loadState(freshUnit_, nullptr));
    form_->Controller()->EvaluateScan(form_->Controller()->FindRwOnPort(QString(), false, false));
    ASSERT_TRUE(form_->Controller()->LinkReady);
    hand.start();
    pump_->at(clock_.now() + 600'000, [this] { FAIL() << "the single update did not end"; });
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
    hand.stop();

    EXPECT_EQ(windowsAtConfirm, 1);
    const QStringList log = form_->SPTMemo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.filter(QStringLiteral("アップデートが正常に終了しました。")).size(), 2);
    EXPECT_EQ(visibleResultWindow(), nullptr);
}

}  // namespace
