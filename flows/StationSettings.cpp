/*
 * Loads and saves a station's settings under four keys of the QSettings store that the caller
 * passes in, and settles which record file is used. Loading starts from the struct's defaults and
 * clamps the numbers it finds, while saving writes the values as they stand, so a number out of
 * range is corrected at the next load. An empty record file name stays empty through both and
 * becomes a path only in RecordFileOf.
 */
#include "flows/StationSettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace nv7 {

namespace {

const QString kCommandKey = QStringLiteral("Station/PowerCycleCommand");
const QString kTimeoutKey = QStringLiteral("Station/PowerCycleTimeout");
const QString kRecordKey = QStringLiteral("Station/RecordFile");
const QString kUnitGoneKey = QStringLiteral("Station/UnitGoneAfter");
constexpr int kLongestTimeout = 3600;

}  // namespace

StationSettings LoadStationSettings(QSettings& settings) {
    StationSettings station;
    station.powerCycle.command = settings.value(kCommandKey).toString();
    bool ok = false;
    const int seconds = settings.value(kTimeoutKey).toInt(&ok);
    // A missing or non-numeric entry leaves ok false and the default in place. A stored 0 becomes
    // 1, and 5000 becomes 3600.
    if (ok)
        station.powerCycle.timeoutSeconds = std::clamp(seconds, 1, kLongestTimeout);
    station.recordFile = settings.value(kRecordKey).toString();
    const int gone = settings.value(kUnitGoneKey).toInt(&ok);
    if (ok)
        station.unitGoneSeconds = std::clamp(gone, kShortestUnitGone, kLongestUnitGone);
    return station;
}

void SaveStationSettings(QSettings& settings, const StationSettings& station) {
    settings.setValue(kCommandKey, station.powerCycle.command);
    settings.setValue(kTimeoutKey, station.powerCycle.timeoutSeconds);
    settings.setValue(kRecordKey, station.recordFile);
    settings.setValue(kUnitGoneKey, station.unitGoneSeconds);
    settings.sync();
}

// One folder for the window and the command line, whose application names
// differ: the same one that holds the access settings under the config home.
QString DefaultRecordFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("nv7update/records.csv"));
}

QString RecordFileOf(const StationSettings& station) {
    return station.recordFile.isEmpty() ? DefaultRecordFile() : station.recordFile;
}

}  // namespace nv7
