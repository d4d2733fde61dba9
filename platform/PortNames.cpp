#include "platform/PortNames.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace nv7 {

std::optional<int> comNumberFromName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^COM([1-9][0-9]{0,2})$"));
    const auto match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const int number = match.captured(1).toInt();
    if (number > kHighestPortNumber)
        return std::nullopt;
    return number;
}

std::optional<int> PortNumberOf(const QString& name) {
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString tail = name.mid(3);
    if (!digits.match(tail).hasMatch())
        return std::nullopt;
    return tail.toInt();
}

QString PortNameOf(int number) {
    return QStringLiteral("COM%1").arg(number);
}

std::optional<QString> DevicePathOf(const QString& portName) {
    const auto number = comNumberFromName(portName);
    return number ? PortRegistry::instance().pathFor(*number) : std::nullopt;
}

bool IsDeviceOfPort(const QString& path, const QString& portName) {
    const QString target = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const auto device = DevicePathOf(portName);
    return device && QFileInfo(*device).canonicalFilePath() == target;
}

QString PortNameOfRow(const QString& row) {
    const qsizetype bracket = row.indexOf(QLatin1Char('('));
    const QString name = bracket < 0 ? row : row.left(bracket);
    return name == QLatin1String("0") ? QStringLiteral("COM1") : name;
}

std::optional<std::uint8_t> OpenablePortNumber(int number) {
    if (number < 0 || number > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(number);
}

std::optional<std::uint8_t> OpenablePortNumber(const QString& name) {
    const auto number = PortNumberOf(name);
    return number ? OpenablePortNumber(*number) : std::nullopt;
}

namespace {

// What is wrong with one entry, or nothing; taken holds the good entries before it.
QString entryProblem(const QString& name, const QString& path, bool hasEquals,
                     const QList<PortEntry>& taken) {
    if (!hasEquals)
        return QCoreApplication::translate("PortNames", "COM<n>=<パス> の形ではありません");
    const auto number = comNumberFromName(name);
    if (!number)
        return QCoreApplication::translate(
                   "PortNames",
                   "\"%1\" はポート名ではありません。COM1～COM%2 を大文字で、"
                   "先頭に 0 を付けずに書いてください")
            .arg(name, QString::number(kHighestPortNumber));
    if (path.isEmpty())
        return QCoreApplication::translate("PortNames", "パスが空です");
    for (const PortEntry& entry : taken) {
        if (entry.number == *number)
            return QCoreApplication::translate("PortNames", "%1 が二度指定されています").arg(name);
        if (entry.path == path)
            return QCoreApplication::translate("PortNames", "%1 が二度指定されています").arg(path);
    }
    return QString();
}

}  // namespace

PortsVariable parsePortsVariable(const QString& value) {
    PortsVariable result;
    QStringList problems;
    for (const QString& item : value.split(QLatin1Char(';'))) {
        if (item.trimmed().isEmpty())
            continue;
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = item.left(equals).trimmed();
        const QString path = equals < 0 ? QString() : item.mid(equals + 1).trimmed();
        const QString problem = entryProblem(name, path, equals >= 0, result.entries);
        if (!problem.isEmpty()) {
            problems << QCoreApplication::translate("PortNames", "項目 \"%1\": %2")
                            .arg(item.trimmed(), problem);
            continue;
        }
        PortEntry entry;
        entry.number = *comNumberFromName(name);
        entry.path = path;
        entry.description = QStringLiteral("NV7UPDATE_PORTS");
        entry.fromEnvironment = true;
        result.entries << entry;
    }
    // Set to something, it must name a port: blanks or separators alone
    // would leave --port COM1 to whatever the system lists first.
    if (!value.isEmpty() && result.entries.isEmpty() && problems.isEmpty())
        problems << QCoreApplication::translate("PortNames", "ポートが一つも書かれていません");
    if (!problems.isEmpty()) {
        result.entries.clear();
        result.error =
            QCoreApplication::translate(
                "PortNames",
                "NV7UPDATE_PORTS の書き方が正しくないため、シリアルポートを使いません: ") +
            problems.join(QStringLiteral("; "));
    }
    return result;
}

namespace {

// Only ASCII digits make numbers: QChar::isDigit takes other scripts' digits
// too, and compared as characters against letters they broke the order.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The end of the run of digits from start.
int digitRunEnd(const QString& text, int start) {
    int end = start;
    while (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    return end;
}

// Compares two runs of digits by their value, however long: without leading
// zeros the longer one is larger, and of equal length the text tells.
int compareDigitRuns(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

// A strict weak order, as std::sort needs: the paths compare as sequences of
// runs of digits (by value) and single other characters (by code), a run of
// digits taking the place of the digit characters among the others.
bool naturalPathLess(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const int ei = digitRunEnd(a, i);
            const int ej = digitRunEnd(b, j);
            const int order =
                compareDigitRuns(QStringView(a).mid(i, ei - i), QStringView(b).mid(j, ej - j));
            if (order != 0)
                return order < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

PortRegistry& PortRegistry::instance() {
    static PortRegistry registry;
    return registry;
}

QList<PortEntry> PortRegistry::systemDevices() const {
    if (useTestDevices_)
        return testDevices_;
    QList<PortEntry> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortEntry entry;
        entry.path = info.systemLocation();
        entry.description = info.description();
        devices << entry;
    }
    return devices;
}

void PortRegistry::assign(const QList<PortEntry>& systemDevices) {
    present_.clear();
    const PortsVariable variable = parsePortsVariable(qEnvironmentVariable("NV7UPDATE_PORTS"));
    environmentError_ = variable.error;
    if (!environmentError_.isEmpty())
        return;
    const QList<PortEntry>& fromEnvironment = variable.entries;
    auto findNumber = [this](int number) {
        return std::find_if(known_.begin(), known_.end(),
                            [number](const PortEntry& e) { return e.number == number; });
    };
    for (const PortEntry& entry : fromEnvironment) {
        auto it = findNumber(entry.number);
        if (it == known_.end()) {
            known_ << entry;
        } else {
            *it = entry;
        }
        present_ << entry.number;
    }
    QList<PortEntry> sorted = systemDevices;
    std::sort(sorted.begin(), sorted.end(), [](const PortEntry& a, const PortEntry& b) {
        return naturalPathLess(a.path, b.path);
    });
    for (PortEntry entry : sorted) {
        if (std::any_of(fromEnvironment.begin(), fromEnvironment.end(),
                        [&](const PortEntry& e) { return e.path == entry.path; })) {
            continue;  // already present under its explicit number
        }
        auto it = std::find_if(known_.begin(), known_.end(), [&](const PortEntry& e) {
            return !e.fromEnvironment && e.path == entry.path;
        });
        if (it != known_.end()) {
            it->description = entry.description;
            present_ << it->number;
            continue;
        }
        int number = 1;
        while (findNumber(number) != known_.end())
            ++number;
        if (number > kHighestPortNumber)
            continue;  // no name the tool accepts is left for it
        entry.number = number;
        known_ << entry;
        present_ << number;
    }
}

void PortRegistry::refresh() {
    assign(systemDevices());
}

QString PortRegistry::environmentError() {
    refresh();
    return environmentError_;
}

QList<PortEntry> PortRegistry::presentPorts() {
    refresh();
    QList<PortEntry> ports;
    for (const PortEntry& entry : known_) {
        if (present_.contains(entry.number))
            ports << entry;
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
    return ports;
}

std::optional<QString> PortRegistry::pathFor(int number) {
    // A number keeps its device for the run and the variable names its own,
    // so neither needs a listing of the system's devices: every open would
    // pay for one (a hundred milliseconds and more on a busy machine, at each
    // of an update's reopenings).
    const PortsVariable variable = parsePortsVariable(qEnvironmentVariable("NV7UPDATE_PORTS"));
    if (variable.error.isEmpty()) {
        for (const PortEntry& entry : variable.entries) {
            if (entry.number == number)
                return entry.path;
        }
        for (const PortEntry& entry : known_) {
            if (entry.number == number && !entry.fromEnvironment)
                return entry.path;
        }
    }
    refresh();
    if (!environmentError_.isEmpty())
        return std::nullopt;
    for (const PortEntry& entry : known_) {
        if (entry.number == number)
            return entry.path;
    }
    return std::nullopt;
}

std::optional<int> PortRegistry::numberFor(const QString& path) {
    refresh();
    if (!environmentError_.isEmpty())
        return std::nullopt;
    for (const PortEntry& entry : known_) {
        if (entry.path == path)
            return entry.number;
    }
    return std::nullopt;
}

void PortRegistry::resetForTest(const QList<PortEntry>& systemDevices) {
    known_.clear();
    present_.clear();
    setDevicesForTest(systemDevices);
}

void PortRegistry::setDevicesForTest(const QList<PortEntry>& systemDevices) {
    useTestDevices_ = true;
    testDevices_ = systemDevices;
}

}  // namespace nv7
