#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "flows/StationSettings.h"

namespace nv7 {

// The station's settings: the program that power-cycles the R/W in place of
// the prompt, its time limit, the file of the unit records, and how long a
// unit of the repeat mode stays silent before it counts as gone.
class TStationDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TStationDlg(QWidget* parent = nullptr);

    void LoadSettings(const StationSettings& settings);
    StationSettings TakeSettings() const;

    QLineEdit* EdPowerCycleCommand;
    QSpinBox* EdPowerCycleTimeout;
    QLineEdit* EdRecordFile;
    QSpinBox* EdUnitGone;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace nv7
