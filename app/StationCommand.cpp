// The station settings of the window: the power switch's program and the
// record file, kept in the user's settings between runs.
#include "app/SDIMAIN.h"
#include "dialogs/StationDlg.h"
#include "station/StationWindow.h"

namespace nv7 {

std::unique_ptr<QSettings> TRXProgAppForm::StationStore() const {
    if (!stationSettingsFile_.isEmpty())
        return std::make_unique<QSettings>(stationSettingsFile_, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("nv7update"), QStringLiteral("nv7update"));
}

void TRXProgAppForm::MnStationClick() {
    TStationDlg dialog(this);
    dialog.LoadSettings(Station);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Station = dialog.TakeSettings();
    SaveStationSettings(*StationStore(), Station);
}

// The station's workers open their ports themselves: this window lets go of
// its port and stays out of the way until the station closes.
void TRXProgAppForm::MnStationWindowClick() {
    if (!controller_ || busy_ > 0)
        return;
    controller_->ClosePort();
    StationServices services;
    services.settingsFile = stationSettingsFile_;
    services.language = CurrentLanguage();
    services.config = FlashWrConfig;
    services.playResultSound = [this](bool ok) { ok ? PlayRing() : PlayAlarm(); };
    auto* station = new TStationForm(std::move(services));
    station->setAttribute(Qt::WA_DeleteOnClose);
    connect(station, &QObject::destroyed, this, [this] {
        show();
        Station = LoadStationSettings(*StationStore());
    });
    hide();
    station->show();
}

}  // namespace nv7
