/*
 * Shows one port's log in a read-only text view and saves it to a file on request. SetLog stores
 * the port name and the lines and fills the view. A save writes those stored lines rather than the
 * text in the view, and puts its outcome in a label beside the buttons. SetLog has to come before
 * a save, since the suggested path, the header and the content all draw on what it stored.
 */
#include "station/TileLogDlg.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dialogs/Fonts.h"
#include "dialogs/LogFileChoice.h"
#include "platform/LogFile.h"
#include "platform/PortNames.h"

namespace nv7 {

TTileLogDlg::TTileLogDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TileLogDlg"));
    setWindowTitle(tr("ログ"));

    // The main window's log panel: its font and its grey face.
    LogMemo = new QPlainTextEdit(this);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setFont(DesignFont(kMinchoFamily, 13));
    QPalette face = LogMemo->palette();
    // A text edit paints its background with the Base role, so this is the role that has to take
    // the button colour.
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    LogMemo->setPalette(face);

    SaveResultLabel = new QLabel(this);
    SaveResultLabel->setObjectName(QStringLiteral("SaveResultLabel"));
    SaveResultLabel->setWordWrap(true);
    SaveResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SaveResultLabel->hide();

    SaveBtn = new QPushButton(tr("ログを保存..."), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    connect(SaveBtn, &QPushButton::clicked, this, &TTileLogDlg::SaveBtnClick);
    CloseBtn = new QPushButton(tr("閉じる"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveResultLabel, 1);
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LogMemo, 1);
    layout->addLayout(buttons);
    resize(760, 520);
}

void TTileLogDlg::SetLog(const QString& portName, const QStringList& lines) {
    portName_ = portName;
    lines_ = lines;
    setWindowTitle(tr("ログ - %1").arg(portName));
    LogMemo->setPlainText(lines.join(QLatin1Char('\n')));
    // An outcome left over from the previous log would seem to belong to this one.
    SaveResultLabel->clear();
    SaveResultLabel->hide();
}

void TTileLogDlg::SaveBtnClick() {
    // One reading of the clock serves both the suggested path and the header, so the two cannot
    // differ.
    const QDateTime now = QDateTime::currentDateTime();
    const QString suggested = SuggestedLogPath(now, portName_);
    const QString path = ChooseLogFile(this, chooseLogFile_, suggested);
    // Cancelling leaves the label alone, so the outcome of an earlier save stays visible.
    if (path.isEmpty())
        return;
    LogFileHeader header;
    header.toolVersion = ProductVersion();
    header.portName = portName_;
    // A port without a known device path is still saved, with this field empty.
    header.portDevice = DevicePathOf(portName_).value_or(QString());
    header.savedAt = now;
    QString error;
    const bool saved = WriteLogFile(path, header, lines_, error);
    QPalette palette = SaveResultLabel->palette();
    // Set on both outcomes, because the red of a failed save would otherwise stay for the next
    // good one.
    palette.setColor(QPalette::WindowText, saved ? QColor(Qt::black) : QColor(Qt::red));
    SaveResultLabel->setPalette(palette);
    SaveResultLabel->setText(saved ? tr("保存しました: %1").arg(path) : error);
    SaveResultLabel->show();
}

}  // namespace nv7
