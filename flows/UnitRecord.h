#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "flows/FailureClass.h"

namespace nv7 {

// One update of one unit, OK or NG, as the record of every unit keeps it:
// CSV for people, JSON for machines. Never holds an access code.
struct UnitRecord {
    enum class Mode { Normal, Rewrite, RewriteBoard };

    QDateTime start;  // local time, written with its UTC offset
    double durationSeconds = 0;
    QString station;  // host name
    QString port;     // COM name
    QString portPath;
    Mode mode = Mode::Normal;
    QString cpu;  // RX231, RX630, RX63T
    std::int32_t bootBitRate = 0;
    QString modelBefore;    // as the search found it
    QString versionBefore;  // as the search found it
    QString versionAfter;   // from the final version query; empty without one
    QString image;          // "embedded" or the file's name
    std::uint16_t imageCrc = 0;
    bool ok = false;
    FailureClass failClass = FailureClass::None;
    QString failedStep;  // empty when OK
    QString toolVersion;
};

// The step names a record gives for where an update failed.
namespace FailedStep {
// A unit that the repeat mode counts without updating it: no R/W answered
// the search, or the one that answered is another model.
inline constexpr char Search[] = "search";
inline constexpr char ModelCheck[] = "model_check";
inline constexpr char AccessSettings[] = "access_settings";
inline constexpr char BaudRateChange[] = "baud_rate_change";
inline constexpr char PortOpen[] = "port_open";
inline constexpr char ProgramMode[] = "program_mode";
inline constexpr char WriteSetup[] = "write_setup";
inline constexpr char IdCheck[] = "id_check";
inline constexpr char Erase[] = "erase";
inline constexpr char Write[] = "write";
inline constexpr char Verify[] = "verify";
inline constexpr char PowerCycle[] = "power_cycle";
inline constexpr char IfbRestore[] = "ifb_restore";
inline constexpr char RomVersion[] = "rom_version";
inline constexpr char FactoryData[] = "factory_data";
inline constexpr char BrokenOff[] = "broken_off";  // the operator's interrupt
inline constexpr char Unexpected[] = "unexpected_error";
}  // namespace FailedStep

// The record's field names, in order: the JSON keys.
QStringList UnitRecordKeys();
// The CSV header's captions, in the same order.
QStringList UnitRecordCaptions();
// The record's values as texts, in the same order.
QStringList UnitRecordValues(const UnitRecord& record);
// "normal", "rewrite", "rewrite_board".
QString ModeName(UnitRecord::Mode mode);
// "none", "id_check", "erase", "write", "verify", "ifb_restore".
QString FailureClassName(FailureClass failClass);

// One CSV line ending in CR LF; a value is quoted when it holds a comma, a
// quote, a line end or blanks at an end, its quotes doubled.
QByteArray CsvLine(const QStringList& values);
// The byte-order mark and the header line that start a record file.
QByteArray UnitRecordCsvHead();
// A value that a spreadsheet would run as a formula (one starting with "=",
// "+", "-", "@", a tab or a carriage return) gets a leading apostrophe.
QByteArray UnitRecordCsvLine(const UnitRecord& record);
// The record as one compact JSON object, without a line end; values as they
// came.
QByteArray UnitRecordJson(const UnitRecord& record);

// Appends the record to the CSV file, head first when the file is new or
// empty. False, with the reason, when it could not be written; a write cut
// short is taken back. note, when given, says when the file ended in a cut
// line and the record was started on a line of its own.
bool AppendUnitRecord(const QString& path, const UnitRecord& record, QString& error,
                      QString* note = nullptr);

// Receives the record of an update before its verdict is shown.
class UnitRecorder {
  public:
    virtual ~UnitRecorder() = default;
    virtual void Record(const UnitRecord& record) = 0;
};

}  // namespace nv7
