/*
 * Turns one unit's update result into a CSV line or a JSON object and appends the CSV form to the
 * record file. UnitRecordValues makes the texts that both forms start from; the CSV path then
 * guards them against formulas and quotes them, while the JSON path pairs them with the keys and
 * puts two fields back as numbers. Keys, captions and values are separate lists tied together only
 * by position, so a field added, removed or moved in one must change in the other two as well.
 */
#include "flows/UnitRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "platform/RegularFile.h"

namespace nv7 {

namespace {

// The offset always written out, "+09:00" or "+00:00", never "Z".
QString isoWithOffset(const QDateTime& time) {
    // The offset comes in seconds. The sign is written separately, so the division works on the
    // absolute value: -12600 s gives 210 minutes and "-03:30", where a signed division would put a
    // minus into both parts.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Four upper-case hex digits, padded with zeros: 0xA3 becomes "00A3".
QString crcText(std::uint16_t crc) {
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

// A spreadsheet runs a cell that starts with one of these as a formula; the
// model and version texts come from the R/W and the image's name from a file,
// so anything may be in them. A leading apostrophe makes the cell text.
QString asSpreadsheetText(const QString& value) {
    // Only the first character decides, so "-5" becomes "'-5" while "A-5" stays as it is.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (value.isEmpty() || !formulaStarts.contains(value.front()))
        return value;
    return QLatin1Char('\'') + value;
}

}  // namespace

QStringList UnitRecordKeys() {
    return {QStringLiteral("start_time"),
            QStringLiteral("duration_s"),
            QStringLiteral("station"),
            QStringLiteral("port"),
            QStringLiteral("port_path"),
            QStringLiteral("mode"),
            QStringLiteral("cpu"),
            QStringLiteral("boot_bit_rate"),
            QStringLiteral("model_before"),
            QStringLiteral("rom_version_before"),
            QStringLiteral("rom_version_after"),
            QStringLiteral("image"),
            QStringLiteral("image_crc"),
            QStringLiteral("verdict"),
            QStringLiteral("failure_class"),
            QStringLiteral("failed_step"),
            QStringLiteral("tool_version")};
}

QStringList UnitRecordCaptions() {
    // The macro only marks the literals for the translation tools. The lookup happens in the loop
    // below at each call, so the captions follow the translator installed at that moment.
    const char* const captions[] = {
        QT_TRANSLATE_NOOP("UnitRecord", "開始時刻"),
        QT_TRANSLATE_NOOP("UnitRecord", "所要時間(秒)"),
        QT_TRANSLATE_NOOP("UnitRecord", "ステーション"),
        QT_TRANSLATE_NOOP("UnitRecord", "ポート"),
        QT_TRANSLATE_NOOP("UnitRecord", "デバイスパス"),
        QT_TRANSLATE_NOOP("UnitRecord", "モード"),
        QT_TRANSLATE_NOOP("UnitRecord", "CPU"),
        QT_TRANSLATE_NOOP("UnitRecord", "ブートモード速度(bps)"),
        QT_TRANSLATE_NOOP("UnitRecord", "機種名"),
        QT_TRANSLATE_NOOP("UnitRecord", "更新前ROMバージョン"),
        QT_TRANSLATE_NOOP("UnitRecord", "更新後ROMバージョン"),
        QT_TRANSLATE_NOOP("UnitRecord", "イメージ"),
        QT_TRANSLATE_NOOP("UnitRecord", "イメージCRC"),
        QT_TRANSLATE_NOOP("UnitRecord", "判定"),
        QT_TRANSLATE_NOOP("UnitRecord", "失敗分類"),
        QT_TRANSLATE_NOOP("UnitRecord", "失敗ステップ"),
        QT_TRANSLATE_NOOP("UnitRecord", "ツールバージョン"),
    };
    QStringList texts;
    for (const char* caption : captions)
        texts << QCoreApplication::translate("UnitRecord", caption);
    return texts;
}

QString ModeName(UnitRecord::Mode mode) {
    switch (mode) {
        case UnitRecord::Mode::Rewrite:
            return QStringLiteral("rewrite");
        case UnitRecord::Mode::RewriteBoard:
            return QStringLiteral("rewrite_board");
        default:
            return QStringLiteral("normal");
    }
}

QString FailureClassName(FailureClass failClass) {
    switch (failClass) {
        case FailureClass::IdCheck:
            return QStringLiteral("id_check");
        case FailureClass::Erase:
            return QStringLiteral("erase");
        case FailureClass::Write:
            return QStringLiteral("write");
        case FailureClass::Verify:
            return QStringLiteral("verify");
        case FailureClass::IfbRestore:
            return QStringLiteral("ifb_restore");
        // Covers None and also a class without a case above, so a new class is recorded as "none"
        // until it gets its own name here.
        default:
            return QStringLiteral("none");
    }
}

// The order must match UnitRecordKeys, because UnitRecordJson reads this list by the index of the
// key. The duration is rounded to one decimal here, so 12.34 s reads "12.3".
QStringList UnitRecordValues(const UnitRecord& record) {
    return {isoWithOffset(record.start),
            QString::number(record.durationSeconds, 'f', 1),
            record.station,
            record.port,
            record.portPath,
            ModeName(record.mode),
            record.cpu,
            QString::number(record.bootBitRate),
            record.modelBefore,
            record.versionBefore,
            record.versionAfter,
            record.image,
            crcText(record.imageCrc),
            record.ok ? QStringLiteral("OK") : QStringLiteral("NG"),
            FailureClassName(record.failClass),
            record.failedStep,
            record.toolVersion};
}

QByteArray CsvLine(const QStringList& values) {
    QStringList fields;
    for (const QString& value : values) {
        // The comparison with trimmed() catches blanks at either end, which some readers would
        // drop from an unquoted field. An empty value needs no quotes and leaves two commas side
        // by side.
        const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                           value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                           value != value.trimmed();
        if (!quote) {
            fields << value;
            continue;
        }
        QString quoted = value;
        // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would
        // be doubled too: a"b becomes "a""b".
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        fields << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QByteArray UnitRecordCsvHead() {
    // The captions hold Japanese text, and the UTF-8 mark lets a spreadsheet recognise the
    // encoding instead of assuming a local code page. It belongs only at the very start of a file,
    // so UnitRecordCsvLine leaves it out.
    return QByteArray("\xEF\xBB\xBF") + CsvLine(UnitRecordCaptions());
}

QByteArray UnitRecordCsvLine(const UnitRecord& record) {
    QStringList values = UnitRecordValues(record);
    // This must come before CsvLine: the apostrophe then lands inside any quotes, as the first
    // character of the cell's content. Afterwards a quoted value would start with a quote and
    // escape the check.
    for (QString& value : values)
        value = asSpreadsheetText(value);
    return CsvLine(values);
}

QByteArray UnitRecordJson(const UnitRecord& record) {
    const QStringList keys = UnitRecordKeys();
    const QStringList values = UnitRecordValues(record);
    QJsonObject object;
    for (int i = 0; i < keys.size(); ++i)
        object.insert(keys[i], values[i]);
    // Inserting an existing key replaces its value, so these two texts become JSON numbers, and
    // the duration regains the precision that its text form rounded away. QJsonObject keeps its
    // keys sorted, so the output does not follow the order of UnitRecordKeys.
    object.insert(QStringLiteral("duration_s"), record.durationSeconds);
    object.insert(QStringLiteral("boot_bit_rate"), record.bootBitRate);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool AppendUnitRecord(const QString& path, const UnitRecord& record, QString& error,
                      QString* note) {
    // The default file's folder does not exist before the first unit.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Head and line are both handed over, since whether the head is needed depends on what the
    // file already holds.
    return appendRecord(path, UnitRecordCsvHead(), UnitRecordCsvLine(record), error, note);
}

}  // namespace nv7
