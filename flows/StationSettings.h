#pragma once

#include <QString>

#include "flows/PowerSwitch.h"

class QSettings;

namespace nv7 {

// What a production station keeps between runs, unlike the settings record:
// the program that power-cycles the R/W and where the record of every unit
// goes. The window keeps them in the user's settings; the command line takes
// them as options.
struct StationSettings {
    PowerCycleCommandSettings powerCycle;
    QString recordFile;  // empty: DefaultRecordFile()
    // The repeat mode: how long a unit stays silent before it counts as gone.
    int unitGoneSeconds = 3;
};

// The range of StationSettings::unitGoneSeconds.
inline constexpr int kShortestUnitGone = 1;
inline constexpr int kLongestUnitGone = 60;

// The station settings stored in settings; defaults where nothing is stored.
StationSettings LoadStationSettings(QSettings& settings);
void SaveStationSettings(QSettings& settings, const StationSettings& station);

// records.csv in the application's data folder: on Linux
// $XDG_DATA_HOME/nv7update/records.csv (~/.local/share/nv7update/records.csv).
QString DefaultRecordFile();
// The record file in use: the chosen one, else the default.
QString RecordFileOf(const StationSettings& station);

}  // namespace nv7
