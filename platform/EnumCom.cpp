#include "platform/EnumCom.h"

#include <algorithm>

namespace nv7 {

void TEnumCom::AddPort(const QString& portName, const QString& description) {
    ports_.push_back({portName, description});
}

void TEnumCom::ClearPorts() {
    ports_.clear();
}

void TEnumCom::SortPorts() {
    std::stable_sort(ports_.begin(), ports_.end(),
                     [](const auto& a, const auto& b) { return ComparePortNames(a, b) < 0; });
}

QString DeviceDescriptionOf(const PortEntry& entry) {
    if (entry.description.isEmpty())
        return entry.path;
    return entry.description + QStringLiteral(" - ") + entry.path;
}

int EnumPortDevices(TEnumCom& ports) {
    auto& registry = PortRegistry::instance();
    const QList<PortEntry> present = registry.presentPorts();
    for (const PortEntry& entry : present)
        ports.AddPort(PortNameOf(entry.number), DeviceDescriptionOf(entry));
    ports.SortPorts();
    return static_cast<int>(present.size());
}

namespace {

QChar upperAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(u - (u'a' - u'A')) : c;
}

QString paddedPortName(const QString& name) {
    QString copy = name;
    if (copy.size() == 4)
        copy.insert(3, QLatin1Char('0'));
    return copy;
}

}  // namespace

int CompareText(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = upperAscii(a[i]).unicode() - upperAscii(b[i]).unicode();
        if (difference != 0)
            return difference;
    }
    return static_cast<int>(a.size() - b.size());
}

int ComparePortNames(const COMPPORT_NMAE& a, const COMPPORT_NMAE& b) {
    return CompareText(paddedPortName(a.PortName), paddedPortName(b.PortName));
}

QString PortRowText(const COMPPORT_NMAE& port) {
    return port.PortName + QLatin1Char('(') + port.DeviceDesc + QLatin1Char(')');
}

QStringList EnumeratedPortRows() {
    TEnumCom ports;
    EnumPortDevices(ports);
    QStringList rows;
    for (int i = 0; i < ports.Count(); ++i)
        rows << PortRowText(ports.Port(i));
    return rows;
}

}  // namespace nv7
