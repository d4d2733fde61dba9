#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/PortNames.h"

namespace nv7 {

// One present port: its COM name and what the operator recognises it by.
struct COMPPORT_NMAE {
    QString PortName;
    QString DeviceDesc;
};

// The serial ports present at one moment. Built, filled once, read and
// dropped by the same caller; never kept between uses.
class TEnumCom {
  public:
    void AddPort(const QString& portName, const QString& description);
    void ClearPorts();
    void SortPorts();

    int Count() const { return static_cast<int>(ports_.size()); }
    const COMPPORT_NMAE& Port(int index) const { return ports_.at(static_cast<size_t>(index)); }

  private:
    std::vector<COMPPORT_NMAE> ports_;
};

// Fills ports with every present serial device, sorted; returns how many
// were added.
int EnumPortDevices(TEnumCom& ports);

// What the list shows for a device: the adapter's description and the device
// path, so two adapters of one kind can be told apart.
QString DeviceDescriptionOf(const PortEntry& entry);

// Orders port names so that COM2 < COM3 < COM10: a four-character name is
// compared as if a "0" stood before its last character. Letters compare
// without regard to case.
int ComparePortNames(const COMPPORT_NMAE& a, const COMPPORT_NMAE& b);

// Text comparison with ASCII letters folded to upper case and every other
// character by its code; a prefix comes first.
int CompareText(const QString& a, const QString& b);

// One row of the port lists: name, "(", description, ")".
QString PortRowText(const COMPPORT_NMAE& port);

// The rows of the ports present now, enumerated afresh, in the list's order:
// what a port list compares with what it shows, to see a device come or go.
QStringList EnumeratedPortRows();

}  // namespace nv7
