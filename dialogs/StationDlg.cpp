#include "dialogs/StationDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

namespace nv7 {

TStationDlg::TStationDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StationDlg"));
    setWindowTitle(tr("ステーション設定"));

    EdPowerCycleCommand = new QLineEdit(this);
    EdPowerCycleCommand->setObjectName(QStringLiteral("EdPowerCycleCommand"));
    EdPowerCycleCommand->setPlaceholderText(tr("空欄のときは電源の入れ直しを画面で依頼します"));
    EdPowerCycleCommand->setMinimumWidth(360);
    EdPowerCycleTimeout = new QSpinBox(this);
    EdPowerCycleTimeout->setObjectName(QStringLiteral("EdPowerCycleTimeout"));
    EdPowerCycleTimeout->setRange(1, 3600);
    EdPowerCycleTimeout->setSuffix(tr(" 秒"));
    EdRecordFile = new QLineEdit(this);
    EdRecordFile->setObjectName(QStringLiteral("EdRecordFile"));
    EdRecordFile->setPlaceholderText(DefaultRecordFile());
    EdUnitGone = new QSpinBox(this);
    EdUnitGone->setObjectName(QStringLiteral("EdUnitGone"));
    EdUnitGone->setRange(kShortestUnitGone, kLongestUnitGone);
    EdUnitGone->setSuffix(tr(" 秒"));

    auto* form = new QFormLayout;
    form->addRow(tr("電源再投入コマンド:"), EdPowerCycleCommand);
    form->addRow(tr("制限時間:"), EdPowerCycleTimeout);
    auto* note = new QLabel(
        tr("ポート名は環境変数 NV7_PORT、デバイスパスは NV7_PORT_PATH で渡されます。"), this);
    note->setWordWrap(true);
    form->addRow(QString(), note);
    form->addRow(tr("記録ファイル:"), EdRecordFile);
    form->addRow(tr("取り外しとみなす無応答時間:"), EdUnitGone);

    CreateOkCancelButtons(this, QStringLiteral("OK"), OKBtn, CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(RightAlignedButtonRow(OKBtn, CancelBtn));
    setModal(true);
    LoadSettings(StationSettings{});
}

void TStationDlg::LoadSettings(const StationSettings& settings) {
    EdPowerCycleCommand->setText(settings.powerCycle.command);
    EdPowerCycleTimeout->setValue(settings.powerCycle.timeoutSeconds);
    EdRecordFile->setText(settings.recordFile);
    EdUnitGone->setValue(settings.unitGoneSeconds);
}

StationSettings TStationDlg::TakeSettings() const {
    StationSettings settings;
    settings.powerCycle.command = EdPowerCycleCommand->text().trimmed();
    settings.powerCycle.timeoutSeconds = EdPowerCycleTimeout->value();
    settings.recordFile = EdRecordFile->text().trimmed();
    settings.unitGoneSeconds = EdUnitGone->value();
    return settings;
}

}  // namespace nv7
