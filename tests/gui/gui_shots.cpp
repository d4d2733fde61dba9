// Grabs every window of the tool into PNG files, so that captions, fonts and
// layout can be looked at without a display: nv7-gui-shots <folder> [ja|en].
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QTimer>

#include "GuiTestSupport.h"
#include "dialogs/ABOUT.h"
#include "dialogs/ConfErr1.h"
#include "dialogs/Config1.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/Fonts.h"
#include "dialogs/Guage1.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/Popform.h"
#include "dialogs/PortCheck.h"
#include "dialogs/SetPort.h"
#include "flows/Language.h"

namespace {

// Set once in main before the first picture is saved; save() builds each file path from it.
QString folder;

// The widget is shown and sized first, and the pending events are processed before the grab, so
// that layout and painting have caught up with the last changes. With fitContents false the widget
// keeps its own size instead of shrinking to its contents.
void save(QWidget* widget, const QString& name, bool fitContents = true) {
    widget->show();
    if (fitContents)
        widget->adjustSize();
    QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    nv7::InstallFontSubstitutions();
    if (argc > 2) {
        // A name that gives no language leaves the installed one as it is. This comes before the
        // first window is built, so the captions are created in the chosen language.
        if (const auto language = nv7::LanguageFromName(QString::fromLocal8Bit(argv[2])))
            nv7::InstallLanguage(*language);
    }
    folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/nv7shots");
    QDir().mkpath(folder);
    // A port list set by the caller wins. Otherwise two fixed entries are supplied, so the
    // pictures do not depend on the ports of the machine.
    if (qEnvironmentVariableIsEmpty("NV7UPDATE_PORTS"))
        qputenv("NV7UPDATE_PORTS", "COM3=/tmp/nv7sim;COM10=/dev/ttyUSB0");

    nv7test::TestWindow test;
    nv7::TRXProgAppForm& form = *test.form;
    form.setWindowTitle(form.windowTitle() + QStringLiteral("(E) for NV7X-K505"));
    form.setStepTitle(QStringLiteral("書き込み中"));
    form.setGauge(42);
    for (const char* line :
         {"------- Check NV7 R/W ----------", "ROM Version : 1.00.0001",
          "Find NV7 R/W COM3(NV7UPDATE_PORTS - /tmp/nv7sim)", "PORT   : 3", "Speed  : 19200",
          "再書き込みモードで、ファームのアップデートを実行します。"})
        form.WriteLog(QString::fromUtf8(line), true);
    form.setStatusText(QStringLiteral("ファームアップデート"));
    save(&form, QStringLiteral("main_window"), false);
    // popup() returns at once, unlike exec(), so the open menu can be grabbed from here. It is
    // hidden again before the next picture.
    form.MnFarm->popup(form.menuBar()->mapToGlobal(QPoint(0, 0)));
    save(form.MnFarm, QStringLiteral("menu_firmware"));
    form.MnFarm->hide();
    form.PopupMenu1->popup(QPoint(0, 0));
    save(form.PopupMenu1, QStringLiteral("menu_popup"));
    form.PopupMenu1->hide();

    // The dialogs from here on are shown through save() and not executed modally, so nothing waits
    // for a button.
    nv7::TOpenCom1Dlg open(&form);
    open.setWindowTitle(QStringLiteral("シリアルポートのオープン"));
    open.CB_WrSpeed->addItems({"9600bps", "19.2kbps", "38.4kbps", "115.2kbps"});
    open.RefreshPortList();
    open.SelectPort(QStringLiteral("COM3"));
    save(&open, QStringLiteral("open_dialog"));
    // The same dialog again without its speed label and box; fitting it to its contents closes the
    // gap they leave.
    open.StaticText1->hide();
    open.CB_WrSpeed->hide();
    save(&open, QStringLiteral("open_dialog_caller_view"));

    {
        // The port variable is emptied for one dialog only. The saved value goes back before the
        // block ends, because the port dialogs further down are built with it set.
        const QByteArray saved = qgetenv("NV7UPDATE_PORTS");
        qputenv("NV7UPDATE_PORTS", "");
        nv7::PortRegistry::instance().resetForTest({});
        nv7::TOpenCom1Dlg none(&form);
        none.setWindowTitle(QStringLiteral("シリアルポートのオープン"));
        none.StaticText1->hide();
        none.CB_WrSpeed->hide();
        none.RefreshPortList();
        save(&none, QStringLiteral("open_dialog_no_port"));
        qputenv("NV7UPDATE_PORTS", saved);
    }

    nv7::TConfErrDlg confErr(&form);
    save(&confErr, QStringLiteral("rewrite_setting"));

    nv7::TPortSetDlg portSet(&form);
    portSet.BindPorts(QStringLiteral("COM3"));
    save(&portSet, QStringLiteral("port_setting"));

    nv7::PortCheckDialog check(&form);
    check.ShowDevices(nv7::ListSerialDevices());
    save(&check, QStringLiteral("port_check"));

    nv7::TConfigDlg config(&form);
    config.LoadSettings(form.FlashWrConfig, form.CurrentWindowSettings());
    save(&config, QStringLiteral("settings_cpu"));
    // Both pages come from one dialog that was loaded once; only the current tab changes between
    // the pictures.
    config.PageControl1->setCurrentIndex(1);
    save(&config, QStringLiteral("settings_program"));

    // As during an update: the window and its 確認 disabled until the verdict.
    nv7::TConfirm1Dlg progress(&form);
    progress.OKBtn->setEnabled(false);
    progress.setEnabled(false);
    progress.SetStatusFontSize(18);
    progress.SetStatus(QStringLiteral("書き込み開始..."));
    progress.SetNote(QStringLiteral("書き込み中は、電源を切らないでください"));
    save(&progress, QStringLiteral("result_progress"));
    // Each verdict gets a dialog of its own, since the progress one has been disabled and keeps
    // its status text and font size.
    nv7::TConfirm1Dlg ok(&form);
    ok.ShowVerdict(true);
    ok.SetNote(QStringLiteral("アップデートが正常に終了しました"));
    save(&ok, QStringLiteral("result_ok"));
    nv7::TConfirm1Dlg ng(&form);
    ng.ShowVerdict(false);
    ng.SetNote(QStringLiteral("アップデートに失敗しました"));
    save(&ng, QStringLiteral("result_ng"));

    nv7::GuageSearchProgress search(&form, nullptr);
    search.open(QStringLiteral("------- Check NV7 R/W ----------"));
    search.setText(QStringLiteral("Check PORT:3 19.2kbps"));
    // The progress window is grabbed between open and close, while the search text is on it.
    save(search.Window(), QStringLiteral("waiting"));
    search.close();

    nv7::TPopformDlg prompt(&form);
    prompt.setWindowTitle(QStringLiteral("電源再投入"));
    prompt.Label1->setText(QStringLiteral("R/Wの電源を入れ直してください。"));
    prompt.Label2->setText(QStringLiteral("電源再投入後OKを押してください。"));
    save(&prompt, QStringLiteral("power_cycle"));

    nv7::TAboutBox about(&form);
    save(&about, QStringLiteral("about"));
    // The application's event loop is not entered; the events that the pictures need are processed
    // inside save().
    return 0;
}
