// The main window with the production serial port, started against nv7sim
// over a pseudo-terminal: the open dialog is accepted, the R/W is found and
// the log shows the found lines.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/SDIMAIN.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/Popform.h"
#include "platform/PortNames.h"
#include "support/Nv7SimProcess.h"

namespace {

// The demo access settings as the user's own, in a folder of the test.
bool useDemoAccessSettings(const QTemporaryDir& dir) {
    if (!QDir(dir.path()).mkpath(QStringLiteral("config/nv7update")) ||
        !QFile::copy(QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example"),
                     dir.path() + QStringLiteral("/config/nv7update/access.ini")))
        return false;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    return true;
}

TEST(MainWindowOnNv7Sim, OpenFindsTheRwAndLogsTheFoundLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(useDemoAccessSettings(dir));

    const QString link = dir.path() + QStringLiteral("/rw");
    nv7test::Nv7SimProcess sim(link, {});
    ASSERT_TRUE(sim.ready());
    qputenv("NV7UPDATE_PORTS", ("COM9=" + link).toLocal8Bit());
    nv7::PortRegistry::instance().refresh();

    // The operator picks COM9 in the open dialog and presses Open.
    bool dialogSeen = false;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<nv7::TOpenCom1Dlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        const auto rows = dialog->LBComPort->findItems(QStringLiteral("COM9"), Qt::MatchStartsWith);
        if (!rows.isEmpty())
            dialog->LBComPort->setCurrentItem(rows.first());
        dialog->OKBtn->click();
    });
    operatorHand.start(50);

    nv7::TRXProgAppForm form;
    form.show();
    QElapsedTimer elapsed;
    elapsed.start();
    const auto found = [&] {
        return form.SPTMemo->toPlainText().contains(QStringLiteral("Speed  : 19200"));
    };
    while (!found() && elapsed.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    operatorHand.stop();

    EXPECT_TRUE(dialogSeen);
    const QString log = form.SPTMemo->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Find NV7 R/W "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("PORT   : 9")));
    EXPECT_TRUE(log.contains(QStringLiteral("Speed  : 19200")));
    EXPECT_TRUE(log.contains(QStringLiteral("ROM Version : ")));
    ASSERT_NE(form.Controller(), nullptr);
    EXPECT_TRUE(form.Controller()->LinkReady);
    EXPECT_TRUE(form.TB_Write->isEnabled());
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("(E) for NV7X-K505")));

    form.close();
    sim.stop();
    qunsetenv("NV7UPDATE_PORTS");
    qunsetenv("XDG_CONFIG_HOME");
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The adapter is pulled in the middle of programming: nv7sim closes the line
// as the fault fires. The window must end NG with the write failure's advice,
// close the port, never spin, and take up the R/W again once it is back.
TEST(MainWindowOnNv7Sim, APulledLineEndsNgAndTheWindowStaysUsable) {
    QTemporaryDir dir;
    ASSERT_TRUE(useDemoAccessSettings(dir));
    const QString link = dir.path() + QStringLiteral("/rw");
    auto sim = std::make_unique<nv7test::Nv7SimProcess>(
        link, QStringList{QStringLiteral("--fault"), QStringLiteral("drop:boot-50:20")});
    ASSERT_TRUE(sim->ready());
    qputenv("NV7UPDATE_PORTS", ("COM9=" + link).toLocal8Bit());
    nv7::PortRegistry::instance().refresh();

    // The operator: Open on COM9, OK on the power-cycle prompt and on any
    // message box, 確認 once it can be pressed.
    QStringList boxes;
    QString verdict;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<nv7::TOpenCom1Dlg*>(modal)) {
            const auto rows =
                dialog->LBComPort->findItems(QStringLiteral("COM9"), Qt::MatchStartsWith);
            if (!rows.isEmpty())
                dialog->LBComPort->setCurrentItem(rows.first());
            dialog->OKBtn->click();
        } else if (auto* prompt = qobject_cast<nv7::TPopformDlg*>(modal)) {
            prompt->Button1->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->accept();
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* result = qobject_cast<nv7::TConfirm1Dlg*>(widget);
            if (result && result->isVisible() && result->OKBtn->isEnabled()) {
                verdict = result->Label1->text();
                result->OKBtn->click();
            }
        }
    });
    operatorHand.start(20);

    nv7::TRXProgAppForm form;
    form.show();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!form.SPTMemo->toPlainText().contains(QStringLiteral("Speed  : 19200")) &&
           elapsed.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(form.TB_Write->isEnabled()) << form.SPTMemo->toPlainText().toStdString();

    const double cpuBefore = processCpuSeconds();
    elapsed.restart();
    form.TB_Write->click();  // returns when the operator has pressed 確認
    const double wall = static_cast<double>(elapsed.elapsed()) / 1000.0;
    const double cpu = processCpuSeconds() - cpuBefore;

    const QString log = form.SPTMemo->toPlainText();
    EXPECT_EQ(verdict, QStringLiteral("NG"));
    EXPECT_TRUE(log.contains(QStringLiteral("ライト         : NG"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("アップデートに失敗しました。")));
    EXPECT_TRUE(log.contains(QStringLiteral("［再書込み行う］"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("アップデートが正常に終了しました。")));
    EXPECT_EQ(form.FailClass, nv7::FailureClass::Write);
    EXPECT_FALSE(form.Controller()->CommX1().isOpen());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_LT(wall, 120.0);
    // Waiting on a dead line must not spin: the pump sleeps between passes.
    EXPECT_LT(cpu, 0.25 * wall) << cpu << " s of CPU in " << wall << " s";
    // Reopening the vanished port is refused with the designed box, once
    // in the update however often the restore reopens it, and it says that
    // the line is gone.
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("COM9がオープン出来ません!!")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("COM9の回線が途中で切れました。")))
        << boxes[0].toStdString();

    // The adapter is plugged in again: the same window talks to the R/W.
    sim = std::make_unique<nv7test::Nv7SimProcess>(link, QStringList{});
    ASSERT_TRUE(sim->ready());
    ASSERT_TRUE(form.Controller()->OpenPort(9));
    form.Controller()->CommX1().setBaudRate(19200);
    EXPECT_TRUE(form.Controller()->GetRomVersion(true));
    form.MnClear->trigger();
    EXPECT_TRUE(form.SPTMemo->toPlainText().isEmpty());

    operatorHand.stop();
    form.close();
    sim->stop();
    qunsetenv("NV7UPDATE_PORTS");
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's unit records stay in a folder of the tests.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
