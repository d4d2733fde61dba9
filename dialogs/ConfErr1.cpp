/*
 * Builds the dialog with the re-write switch and, under it, read-only instructions: tick the
 * switch after a failed write, leave it clear after a failed verify, and in both cases power-cycle
 * the R/W and write again.
 */
#include "dialogs/ConfErr1.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

namespace nv7 {

namespace {

// The list is translated on the first call and then kept, so the language must be installed before
// the first dialog is made; a later change does not reach these lines.
const QStringList& instructionLines() {
    static const QStringList lines = {
        TConfErrDlg::tr("書き込みに失敗した場合"),
        TConfErrDlg::tr("　・上のチェックボックスにチェックをいれる"),
        TConfErrDlg::tr("　・R/Wの電源を入れ直す"),
        TConfErrDlg::tr("　・再度書き込みを行う"),
        QString(),
        TConfErrDlg::tr("ベリファイに失敗した場合"),
        TConfErrDlg::tr("　・上のチェックボックスにチェックをいれない"),
        TConfErrDlg::tr("　・R/Wの電源を入れ直す"),
        TConfErrDlg::tr("　・再度書き込みを行う"),
    };
    return lines;
}

}  // namespace

TConfErrDlg::TConfErrDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfErrDlg"));
    setWindowTitle(tr("書き込みエラー時の設定"));

    CBReWrite = new QCheckBox(tr("再書き込みを行う"), this);
    CBReWrite->setObjectName(QStringLiteral("CBReWrite"));
    QPalette blue = CBReWrite->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    CBReWrite->setPalette(blue);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(instructionLines().join(QLatin1Char('\n')));
    QPalette dialogColour = Memo1->palette();
    // Base is the edit's background; with the window's colour the read-only text looks like part
    // of the dialog.
    dialogColour.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(dialogColour);

    CreateOkCancelButtons(this, tr("設定"), OKBtn, CancelBtn);

    auto* buttons = RightAlignedButtonRow(OKBtn, CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CBReWrite);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    resize(360, 280);
}

}  // namespace nv7
