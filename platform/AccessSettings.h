#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace nv7 {

// A fixed-length access code (the program-mode code, an ID code). It has no
// text form on purpose: nothing can log, show or dump it by accident.
class AccessCode {
  public:
    AccessCode() = default;
    explicit AccessCode(QByteArray bytes) : bytes_(std::move(bytes)) {}
    const QByteArray& bytes() const { return bytes_; }
    bool isEmpty() const { return bytes_.isEmpty(); }

  private:
    QByteArray bytes_;
};

// The installation's access settings: group [access] of nv7update/access.ini.
// Each key is checked on its own, so one malformed key does not hide the rest.
struct AccessSettings {
    std::optional<AccessCode> ProgramModeCode;  // 9 ASCII characters
    std::optional<AccessCode> IdCode1;          // 16 ASCII characters
    std::optional<AccessCode> IdCode2;          // 16 ASCII characters
    QString source;                             // the file read, empty when none was found
    QString problem;  // why a key is missing, without any value; empty when all are good

    bool complete() const { return ProgramModeCode && IdCode1 && IdCode2; }
};

constexpr int kProgramModeCodeLength = 9;
constexpr int kIdCodeLength = 16;

// The largest access file read: a few lines are expected, so anything near
// this is no access file.
constexpr qint64 kAccessSettingsMaxBytes = 1024 * 1024;

// Parses the text of an access file. Values are printable ASCII of the exact
// length; double quotes around a value keep blanks at its ends. A UTF-8
// byte-order mark is skipped, and a ';' at the start of a line or after a
// blank starts a comment. A key given twice counts as missing, with a
// problem naming it.
AccessSettings parseAccessSettings(const QByteArray& text, const QString& source);

// Reads one file; a file that cannot be read, is not a regular file or is
// larger than kAccessSettingsMaxBytes gives a settings record with every key
// missing and the reason in problem. A FIFO never blocks the read.
AccessSettings loadAccessSettingsFile(const QString& path);

// The XDG configuration locations, per-user first, each followed by
// nv7update/access.ini.
QStringList accessSettingsSearchPaths();

// The first file of the search paths that exists.
AccessSettings loadAccessSettings();

using AccessSettingsSource = std::function<AccessSettings()>;

}  // namespace nv7
