// The station settings of the window: the power switch's program and the
// record file, kept in the user's settings between runs.
#include "app/SDIMAIN.h"
#include "dialogs/StationDlg.h"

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

}  // namespace nv7
