/*
 * Lets the operator choose a serial port, then opens it or searches it for an R/W. OpenPortDialog
 * runs the dialog and the search, and its result goes to EvaluateSearch, which shows an error box
 * when the search failed. A cancelled dialog also returns false, so callers clear
 * portDialogCancelled_ beforehand and test it before evaluating. MnSetCOMPortClick is the
 * separate, plain way to switch ports, without a search.
 */
#include <QCoreApplication>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "app/SDIMAIN.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/SetPort.h"
#include "link/LinkSpeeds.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

// A speed without an item shows the default's.
int speedIndexOf(std::int32_t baudRate) {
    const int index = LinkSpeedIndexOf(baudRate);
    return index >= 0 ? index : LinkSpeedIndexOf(TFlashWrConfig{}.BaudRate);
}

// No choice is the last item's speed.
std::int32_t baudRateOfIndex(int index) {
    const LinkSpeed* row = LinkSpeedOfIndex(index);
    return row ? row->bitsPerSecond : kLinkSpeeds.back().bitsPerSecond;
}

}  // namespace

// Wide enough for its rows and under the window's menu bar, which it would
// otherwise cover when centred on a small window.
void TRXProgAppForm::PlacePortDialog(QDialog& dialog) {
    // With no screen known, a 1024 by 768 area from the window's corner stands in.
    const QRect available = screen() ? screen()->availableGeometry()
                                     : QRect(frameGeometry().topLeft(), QSize(1024, 768));
    if (auto* open = qobject_cast<TOpenCom1Dlg*>(&dialog))
        open->FitToEntries(available.width());
    const int top = menuBar()->mapToGlobal(QPoint(0, menuBar()->height())).y() + 4;
    const int left = frameGeometry().center().x() - dialog.width() / 2;
    // The left edge wins over the right. With 0 to 1023 available and a dialog 300 wide, a wanted
    // 900 becomes 724; a dialog wider than the screen starts at its left edge.
    const int x =
        std::max(available.left(), std::min(left, available.right() + 1 - dialog.width()));
    const int y =
        std::max(available.top(), std::min(top, available.bottom() + 1 - dialog.height()));
    dialog.move(x, y);
}

// Needs a controller: FormShow and MnSearchPortClick check for one before calling.
bool TRXProgAppForm::OpenPortDialog(int writeSpeedIndex, bool cancelCloses) {
    TFlashWrRXCont& link = *controller_;
    // A malformed NV7UPDATE_PORTS empties the list; say why before it shows.
    const QString portsError = PortRegistry::instance().environmentError();
    if (!portsError.isEmpty()) {
        WriteLog(portsError, true);
        if (messageBox_)
            messageBox_->showError(portsError);
    }
    TOpenCom1Dlg dialog(this);
    dialog.setWindowTitle(TOpenCom1Dlg::tr("シリアルポートのオープン"));
    dialog.CBAutoCheck->setChecked(false);
    dialog.CB_WrSpeed->clear();
    dialog.CB_WrSpeed->addItems(LinkSpeedCaptions());
    dialog.CB_WrSpeed->setCurrentIndex(writeSpeedIndex);
    dialog.CB_WrSpeed->hide();
    dialog.StaticText1->hide();
    dialog.LBComPort->setSelectionMode(QAbstractItemView::SingleSelection);
    dialog.RefreshPortList();
    dialog.SelectPort(link.CurrentPortName());
    dialog.SetSpeedIndex(speedIndexOf(link.FlashWrConfig.BaudRate));
    // The dialog gets the controller's own flag, not a copy, so MnSearchPortClick saves the mode
    // and puts it back after a cancel.
    dialog.BindReWriteMode(&link.ReWriteMode);
    PlacePortDialog(dialog);

    if (dialog.exec() != QDialog::Accepted) {
        portDialogCancelled_ = true;
        // Both callers hold a BusyScope, so closeEvent only notes the request, and the window
        // closes after the scope ends.
        if (cancelCloses)
            close();
        return false;
    }

    // The open and the search are one operation: one box for a port that
    // does not open.
    const TFlashWrRXCont::Operation operation(link);
    if (link.ReWriteMode) {
        link.AddLog(QStringLiteral("再書き込みモードで、ファームのアップデートを実行します。"),
                    true);
        const auto number = OpenablePortNumber(PortNameOfRow(dialog.ChosenRow()));
        link.FlashWrConfig.BaudRate = baudRateOfIndex(dialog.SpeedIndex());
        link.ApplyPortSettings();
        // A row without an openable port skips the open, but the interface board search still
        // runs.
        if (number) {
            link.FlashWrConfig.Port = *number;
            link.OpenPort(*number);
        }
        // The outcome goes into IfbFound, which the image line shows; the return value stays
        // false, as no R/W search was made.
        IfbFound = link.FindIfb(QString(), false, true);
        return false;
    }

    link.ApplyPortSettings();
    if (dialog.CBAutoCheck->isChecked())
        return link.FindRwOnPorts(dialog.PortRows());
    return link.FindRwOnPort(dialog.ChosenRow(), true, true);
}

void TRXProgAppForm::EvaluateSearch(bool found) {
    TFlashWrRXCont& link = *controller_;
    // EvaluateScan stands first so that it runs even when there is no message box.
    if (link.EvaluateScan(found) || !messageBox_ || link.LastSearchMetOnlyClosedPorts())
        return;
    // The log keeps its lines as they are; the box speaks the operator's language.
    messageBox_->showError(
        QCoreApplication::translate("TFlashWrRXCont", link.LinkMessage.toUtf8().constData()) +
        QStringLiteral("\n") + tr("R/Wの接続を確認してください。"));
}

void TRXProgAppForm::MnSetCOMPortClick() {
    if (!controller_)
        return;
    TFlashWrRXCont& link = *controller_;
    TPortSetDlg dialog(this);
    dialog.BindPorts(link.CurrentPortName());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = dialog.ChosenPortName();
    // Choosing the current port again leaves it as it is, without reopening.
    if (chosen == link.CurrentPortName())
        return;
    const auto number = OpenablePortNumber(chosen);
    if (!number)
        return;
    const bool opened = link.OpenPort(*number);
    const QString configured = link.CurrentPortName();
    const QString line = QStringLiteral("Open ") + configured +
                         (opened ? QStringLiteral(" : OK") : QStringLiteral(" : NG"));
    if (opened) {
        // The configuration takes the new port only after a successful open, so a failed one
        // leaves the saved number alone. The chosen number stands in when the port's name yields
        // none.
        FlashWrConfig.Port = PortNumberOf(configured).value_or(*number);
        SyncSettings(link.FlashWrConfig, FlashWrConfig, SettingsPart::Whole);
    }
    WriteLog(line, false);
}

}  // namespace nv7
