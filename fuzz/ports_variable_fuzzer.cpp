// The NV7UPDATE_PORTS parser and the port names, fed any text.
//
// Checked beyond "no crash":
// - a variable that is taken gives one entry per non-empty item, each COM1
//   to COM255 with a non-empty path without blanks at its ends, no number
//   and no path twice, and written back it reads the same;
// - a variable that is refused gives no entry at all and says so;
// - a name taken as a port name is written exactly as the tool writes it;
// - the port registry, run with the variable, lists no port while it is
//   refused, and otherwise every entry under its own number and every other
//   device under a number of its own;
// - the natural order of paths is a strict weak order (std::sort relies on it).

#include <QSet>
#include <QStringList>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "platform/PortNames.h"

namespace {

using nv7::PortEntry;
using nv7::PortsVariable;

constexpr int kLongestValue = 64 * 1024;

int nonEmptyItems(const QString& value) {
    int count = 0;
    for (const QString& item : value.split(QLatin1Char(';')))
        count += item.trimmed().isEmpty() ? 0 : 1;
    return count;
}

QString writtenBack(const QList<PortEntry>& entries) {
    QStringList items;
    for (const PortEntry& entry : entries)
        items << nv7::PortNameOf(entry.number) + QLatin1Char('=') + entry.path;
    return items.join(QLatin1Char(';'));
}

bool sameEntries(const QList<PortEntry>& a, const QList<PortEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number || a[i].path != b[i].path)
            return false;
    }
    return true;
}

void checkParsed(const QString& value) {
    const PortsVariable parsed = nv7::parsePortsVariable(value);
    if (!parsed.error.isEmpty()) {
        FUZZ_CHECK(parsed.entries.isEmpty());
        FUZZ_CHECK(parsed.error.startsWith(QStringLiteral("NV7UPDATE_PORTS の書き方が正しくない")));
        return;
    }
    FUZZ_CHECK(parsed.entries.size() == nonEmptyItems(value));
    QSet<int> numbers;
    QSet<QString> paths;
    for (const PortEntry& entry : parsed.entries) {
        FUZZ_CHECK(entry.number >= 1 && entry.number <= nv7::kHighestPortNumber);
        FUZZ_CHECK(!entry.path.isEmpty() && entry.path.trimmed() == entry.path);
        FUZZ_CHECK(!entry.path.contains(QLatin1Char(';')));
        FUZZ_CHECK(entry.fromEnvironment);
        FUZZ_CHECK(nv7::comNumberFromName(nv7::PortNameOf(entry.number)) == entry.number);
        numbers.insert(entry.number);
        paths.insert(entry.path);
    }
    FUZZ_CHECK(numbers.size() == parsed.entries.size() && paths.size() == parsed.entries.size());
    const PortsVariable again = nv7::parsePortsVariable(writtenBack(parsed.entries));
    FUZZ_CHECK(again.error.isEmpty() && sameEntries(again.entries, parsed.entries));
}

void checkNames(const QString& value) {
    if (const auto number = nv7::comNumberFromName(value)) {
        FUZZ_CHECK(*number >= 1 && *number <= nv7::kHighestPortNumber);
        FUZZ_CHECK(nv7::PortNameOf(*number) == value);
    }
    if (const auto number = nv7::PortNumberOf(value)) {
        bool ok = false;
        FUZZ_CHECK(value.mid(3).toInt(&ok) == *number && ok);
    }
}

// Sets NV7UPDATE_PORTS in place: setenv would keep every value ever set,
// and the fuzzer sets millions.
void setPortsVariable(const QByteArray& value) {
    static const QByteArray name = "NV7UPDATE_PORTS=";
    static std::vector<char> entry(name.size() + kLongestValue + 1, '\0');
    static const bool installed = [] {
        std::copy(name.begin(), name.end(), entry.begin());
        return ::putenv(entry.data()) == 0;
    }();
    FUZZ_CHECK(installed);
    const QByteArray kept = value.left(kLongestValue);
    std::copy(kept.begin(), kept.end(), entry.begin() + name.size());
    entry[static_cast<std::size_t>(name.size() + kept.size())] = '\0';
}

void checkRegistry(const QString& value) {
    setPortsVariable(value.toLocal8Bit());
    // What the environment holds (it cannot hold a NUL) is what is read.
    const PortsVariable parsed = nv7::parsePortsVariable(qEnvironmentVariable("NV7UPDATE_PORTS"));
    nv7::PortRegistry& registry = nv7::PortRegistry::instance();
    const QList<PortEntry> system = {{0, QStringLiteral("/dev/ttyUSB0"), QString(), false},
                                     {0, QStringLiteral("/dev/ttyS1"), QString(), false},
                                     {0, QStringLiteral("/dev/ttyACM0"), QString(), false}};
    registry.resetForTest(system);
    const QList<PortEntry> present = registry.presentPorts();
    FUZZ_CHECK(registry.environmentError() == parsed.error);
    // Every look-up refreshes the registry: a few numbers tell enough.
    constexpr int kLookedUp = 3;
    if (!parsed.error.isEmpty()) {
        FUZZ_CHECK(present.isEmpty());
        for (int number = 1; number <= kLookedUp; ++number)
            FUZZ_CHECK(!registry.pathFor(number));
        return;
    }
    QSet<int> numbers;
    for (const PortEntry& entry : present) {
        FUZZ_CHECK(entry.number >= 1 && entry.number <= nv7::kHighestPortNumber);
        numbers.insert(entry.number);
    }
    FUZZ_CHECK(numbers.size() == present.size());
    for (int i = 0; i < parsed.entries.size() && i < kLookedUp; ++i) {
        const PortEntry& entry = parsed.entries[i];
        FUZZ_CHECK(numbers.contains(entry.number));
        FUZZ_CHECK(registry.pathFor(entry.number) == entry.path);
    }
    // Numbers are left for every device the system lists.
    if (parsed.entries.size() + system.size() <= nv7::kHighestPortNumber) {
        FUZZ_CHECK(present.size() == numbers.size());
        for (const PortEntry& device : system)
            FUZZ_CHECK(registry.numberFor(device.path).has_value());
    }
}

void checkNaturalOrder(const QString& value) {
    const QStringList items = value.split(QLatin1Char(';'));
    const QString s[3] = {items.value(0), items.value(1), items.value(2)};
    auto less = [](const QString& a, const QString& b) { return nv7::naturalPathLess(a, b); };
    auto same = [&](const QString& a, const QString& b) { return !less(a, b) && !less(b, a); };
    for (const QString& a : s) {
        FUZZ_CHECK(!less(a, a));
        for (const QString& b : s) {
            FUZZ_CHECK(!(less(a, b) && less(b, a)));
            for (const QString& c : s) {
                FUZZ_CHECK(!(less(a, b) && less(b, c)) || less(a, c));
                FUZZ_CHECK(!(same(a, b) && same(b, c)) || same(a, c));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString value =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    checkParsed(value);
    checkNames(value);
    checkRegistry(value);
    checkNaturalOrder(value);
    return 0;
}
