#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace nv7 {

// One serial device under its COM number.
struct PortEntry {
    int number = 0;
    QString path;         // device path, e.g. /dev/ttyUSB0
    QString description;  // adapter description from the system, may be empty
    bool fromEnvironment = false;
};

// Maps serial devices to COM numbers and back, for the whole run.
//
// Entries of NV7UPDATE_PORTS ("COM<n>=<path>" separated by ';') come first
// with their own numbers. Then every serial device that the system lists,
// in natural order of its path, takes the lowest free number from 1 on.
// A device keeps its number for the rest of the run, even while unplugged.
//
// While the variable is malformed no port is present and no number leads to
// a device: the operator meant some number for some device, and handing that
// number to whatever the system lists would point the tool at the wrong one.
class PortRegistry {
  public:
    static PortRegistry& instance();

    // Looks at the environment and the system's devices again.
    void refresh();
    // What is wrong with NV7UPDATE_PORTS as of a fresh look; empty when
    // nothing is.
    QString environmentError();
    // Devices present now, by number.
    QList<PortEntry> presentPorts();
    // The device path for a COM number; nothing when no device has it.
    std::optional<QString> pathFor(int number);
    std::optional<int> numberFor(const QString& path);

    // For tests: forget every number and use these system devices instead of
    // asking the system (an empty list means none).
    void resetForTest(const QList<PortEntry>& systemDevices);
    // For tests: what the system lists from now on; numbers stay as handed out.
    void setDevicesForTest(const QList<PortEntry>& systemDevices);

  private:
    PortRegistry() = default;
    void assign(const QList<PortEntry>& systemDevices);
    QList<PortEntry> systemDevices() const;

    QList<PortEntry> known_;    // every number handed out in this run
    QList<int> present_;        // numbers present at the last refresh
    QString environmentError_;  // of the last refresh
    bool useTestDevices_ = false;
    QList<PortEntry> testDevices_;
};

// The highest COM number the tool hands out or accepts.
constexpr int kHighestPortNumber = 255;

struct PortsVariable {
    QList<PortEntry> entries;
    // Names every malformed entry; entries is empty then, as one bad entry
    // makes the whole variable untrustworthy.
    QString error;
};

// Parses NV7UPDATE_PORTS. Empty entries (a trailing ';') are allowed, but a
// value that is not empty must name at least one port: only blanks or
// separators (";;;;") are malformed. An empty value is as good as none.
PortsVariable parsePortsVariable(const QString& value);

// "COM" followed by a number from 1 to 255 without leading zeros, exactly as
// the tool writes port names; the number, or nothing.
std::optional<int> comNumberFromName(const QString& name);

// The number of a port name: the characters from the fourth on, read as a
// decimal number (the first three are not examined, so LPT3 gives 3).
// Nothing when that tail is not a plain decimal number.
std::optional<int> PortNumberOf(const QString& name);
// "COM" followed by the number in decimal.
QString PortNameOf(int number);

// The device path behind a port name the tool writes ("COM7"); nothing for
// any other name or a number no device has.
std::optional<QString> DevicePathOf(const QString& portName);
// Whether path, links followed, is the device behind portName: an output
// written there would go down that port's line. False for a path that does
// not exist yet.
bool IsDeviceOfPort(const QString& path, const QString& portName);

// The port name of a row of the port lists, "COM7(FT232R - /dev/ttyUSB0)":
// the text before its first "(" (the whole row when there is none); "0"
// stands for COM1.
QString PortNameOfRow(const QString& row);
// The number OpenPort takes, 0 to 255, of a port name or of the settings'
// port number; nothing outside that range.
std::optional<std::uint8_t> OpenablePortNumber(const QString& name);
std::optional<std::uint8_t> OpenablePortNumber(int number);

// Orders device paths as a person would: ttyS2 before ttyS10. Runs of ASCII
// digits compare by their value, however long; a strict weak order.
bool naturalPathLess(const QString& a, const QString& b);

}  // namespace nv7
