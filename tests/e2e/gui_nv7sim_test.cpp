// The main window with the production serial port, started against nv7sim
// over a pseudo-terminal: the open dialog is accepted, the R/W is found and
// the log shows the found lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/SDIMAIN.h"
#include "dialogs/OpenCom1.h"
#include "platform/PortNames.h"
#include "support/Nv7SimProcess.h"

namespace {

TEST(MainWindowOnNv7Sim, OpenFindsTheRwAndLogsTheFoundLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config/nv7update")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example"),
                            dir.path() + QStringLiteral("/config/nv7update/access.ini")));
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());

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

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
