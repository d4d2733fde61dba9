/*
 * Checks how COM names lead to device paths, how Qt's serial errors are translated and how the
 * access codes are read from ini text. NV7UPDATE_PORTS gives fixed name-to-path pairs;
 * PortRegistry combines them with the system's serial devices and hands out the remaining numbers,
 * and QtSerialPort and DevicePathOf resolve names to those devices. The registry is one object for
 * the process, so its tests set the variable, reset the registry with a made-up device list and
 * clean both up afterwards. The access settings tests cover parsing as well as choosing and
 * reading files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/AccessSettings.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"

namespace {

using nv7::PortEntry;
using nv7::PortRegistry;

// ---- port names ----------------------------------------------------------------

TEST(PortNames, OnlyComFollowedByANumberUpTo255IsAName) {
    EXPECT_EQ(nv7::comNumberFromName(QStringLiteral("COM1")), 1);
    EXPECT_EQ(nv7::comNumberFromName(QStringLiteral("COM12")), 12);
    EXPECT_EQ(nv7::comNumberFromName(QStringLiteral("COM255")), 255);
    // Leading zeros, signs, lower case, blanks and full-width letters are refused, as are 0, 256
    // and a number too long for an int. One number therefore has just one spelling.
    for (const char* bad : {"", "COM", "com1", "COM1a", "COM-1", " COM1", "/dev/ttyS0", "COM0",
                            "COM01", "COM256", "COM12345678901", "ＣＯＭ１"}) {
        EXPECT_FALSE(nv7::comNumberFromName(QString::fromUtf8(bad))) << bad;
    }
}

TEST(PortNames, NaturalOrderOfPaths) {
    // Digit runs compare by value, so 2 comes before 10 although '1' sorts before '2' as a
    // character.
    EXPECT_TRUE(nv7::naturalPathLess(QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS10")));
    EXPECT_FALSE(nv7::naturalPathLess(QStringLiteral("/dev/ttyS10"), QStringLiteral("/dev/ttyS2")));
    EXPECT_TRUE(
        nv7::naturalPathLess(QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyUSB0")));
    EXPECT_FALSE(nv7::naturalPathLess(QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS1")));
}

// Found by the ports-variable fuzz target: digits of other scripts (here
// U+06F1, an Extended Arabic-Indic one) were read as numbers against ASCII
// digits but compared as characters against letters, so "۱" < "256" < "C"
// < "۱", and std::sort over such paths was undefined. Numbers longer than
// 64 bits read as 0.
TEST(PortNames, NaturalOrderIsAStrictWeakOrder) {
    // Mixes what the comparison has to keep apart: digits of two scripts, a letter, equal values
    // with and without a leading zero, and paths that end or go on differently where others have
    // digits.
    const QStringList paths = {QString::fromUtf8("\u06F1"),
                               QStringLiteral("C"),
                               QStringLiteral("256"),
                               QStringLiteral("/dev/ttyS1"),
                               QStringLiteral("/dev/ttyS01"),
                               QStringLiteral("/dev/ttyS99999999999999999999999"),
                               QStringLiteral("/dev/ttyS100000000000000000000000"),
                               QStringLiteral("/dev/ttyS"),
                               QStringLiteral("/dev/ttyS1a"),
                               QStringLiteral("/dev/ttyS/")};
    auto less = [](const QString& a, const QString& b) { return nv7::naturalPathLess(a, b); };
    // Neither path comes before the other. Such paths need not be equal as text: ttyS1 and ttyS01
    // are the same here.
    auto same = [&](const QString& a, const QString& b) { return !less(a, b) && !less(b, a); };
    // Goes through the ten paths in triples for what std::sort requires: nothing is less than
    // itself, no pair is less both ways, and both the order and the equivalence carry over from a
    // to b to c.
    for (const QString& a : paths) {
        EXPECT_FALSE(less(a, a));
        for (const QString& b : paths) {
            EXPECT_FALSE(less(a, b) && less(b, a)) << a.toStdString() << " " << b.toStdString();
            for (const QString& c : paths) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a.toStdString() << " < " << c.toStdString();
                }
                if (same(a, b) && same(b, c)) {
                    EXPECT_TRUE(same(a, c)) << a.toStdString() << " ~ " << c.toStdString();
                }
            }
        }
    }
    EXPECT_TRUE(less(QStringLiteral("256"), QStringLiteral("C")));
    EXPECT_TRUE(less(QStringLiteral("C"), QString::fromUtf8("\u06F1")));
    EXPECT_TRUE(same(QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS01")));
    EXPECT_TRUE(
        less(QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS99999999999999999999999")));
    EXPECT_TRUE(less(QStringLiteral("/dev/ttyS99999999999999999999999"),
                     QStringLiteral("/dev/ttyS100000000000000000000000")));
}

TEST(PortsVariable, WellFormedEntriesWithBlanksAndEmptyEntries) {
    // Empty entries between semicolons are skipped and blanks around the name and path are cut
    // off, which leaves COM7, COM9 and COM255 in the order written.
    const auto variable =
        nv7::parsePortsVariable(QStringLiteral(";COM7=/tmp/sim7;; COM9 = /tmp/nine ;COM255=/x;"));
    EXPECT_EQ(variable.error, QString());
    ASSERT_EQ(variable.entries.size(), 3);
    EXPECT_EQ(variable.entries[0].number, 7);
    EXPECT_EQ(variable.entries[0].path, QStringLiteral("/tmp/sim7"));
    EXPECT_EQ(variable.entries[1].number, 9);
    EXPECT_EQ(variable.entries[1].path, QStringLiteral("/tmp/nine"));
    EXPECT_EQ(variable.entries[2].number, 255);
    EXPECT_TRUE(nv7::parsePortsVariable(QString()).entries.isEmpty());
    EXPECT_EQ(nv7::parsePortsVariable(QString()).error, QString());
}

struct MalformedEntryCase {
    const char* entry;   // follows a good entry "COM2=/tmp/good"
    const char* shown;   // how the error names it
    const char* reason;  // part of the reason given
};

void PrintTo(const MalformedEntryCase& c, std::ostream* os) {
    *os << '"' << c.entry << '"';
}

class MalformedPortsEntryTest : public ::testing::TestWithParam<MalformedEntryCase> {};

TEST_P(MalformedPortsEntryTest, RefusesTheWholeVariableAndNamesTheEntry) {
    const MalformedEntryCase& c = GetParam();
    // The good entry comes first, so that the checks below show it is thrown away with the bad
    // one, yet not blamed in the message. It also gives the rows that repeat COM2 or /tmp/good
    // something to clash with.
    const auto variable =
        nv7::parsePortsVariable(QStringLiteral("COM2=/tmp/good;") + QString::fromLatin1(c.entry));
    EXPECT_TRUE(variable.entries.isEmpty());
    EXPECT_TRUE(variable.error.startsWith(QStringLiteral("NV7UPDATE_PORTS の書き方が正しくない")))
        << variable.error.toStdString();
    EXPECT_TRUE(
        variable.error.contains(QStringLiteral("項目 \"%1\"").arg(QString::fromLatin1(c.shown))))
        << variable.error.toStdString();
    EXPECT_TRUE(variable.error.contains(QString::fromUtf8(c.reason)))
        << variable.error.toStdString();
    EXPECT_FALSE(variable.error.contains(QStringLiteral("COM2=/tmp/good")));
}

// An entry is shown trimmed, so " COM1 =  " appears as "COM1 =". A repeated number and a repeated
// path are both refused, since either would make the lookup between the two ambiguous in one
// direction.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedPortsEntryTest,
    ::testing::Values(
        MalformedEntryCase{"COMx=/path", "COMx=/path", "はポート名ではありません"},
        MalformedEntryCase{"COM0=/zero", "COM0=/zero", "はポート名ではありません"},
        MalformedEntryCase{"com1=/lower", "com1=/lower", "はポート名ではありません"},
        MalformedEntryCase{"COM01=/lead", "COM01=/lead", "はポート名ではありません"},
        MalformedEntryCase{"COM256=/big", "COM256=/big", "はポート名ではありません"},
        MalformedEntryCase{"COM99999999999=/x", "COM99999999999=/x", "はポート名ではありません"},
        MalformedEntryCase{"=/nameless", "=/nameless", "はポート名ではありません"},
        MalformedEntryCase{"COM1=", "COM1=", "パスが空です"},
        MalformedEntryCase{" COM1 =  ", "COM1 =", "パスが空です"},
        MalformedEntryCase{"COM1/dev/ttyS0", "COM1/dev/ttyS0", "COM<n>=<パス> の形ではありません"},
        MalformedEntryCase{"COM2=/tmp/other", "COM2=/tmp/other", "COM2 が二度指定されています"},
        MalformedEntryCase{"COM3=/tmp/good", "COM3=/tmp/good",
                           "/tmp/good が二度指定されています"}));

// Set, the variable must name a port; otherwise --port COM1 would quietly
// open whatever the system lists first.
TEST(PortsVariable, ANonEmptyValueWithoutAPortIsMalformed) {
    for (const char* value : {";;;;", " ", " ; ;\t", ";"}) {
        const auto variable = nv7::parsePortsVariable(QString::fromLatin1(value));
        EXPECT_TRUE(variable.entries.isEmpty()) << '"' << value << '"';
        EXPECT_TRUE(
            variable.error.startsWith(QStringLiteral("NV7UPDATE_PORTS の書き方が正しくない")))
            << '"' << value << '"';
        EXPECT_TRUE(variable.error.contains(QStringLiteral("ポートが一つも書かれていません")))
            << variable.error.toStdString();
    }
}

TEST(PortsVariable, EveryMalformedEntryIsNamed) {
    // COM1=/b is well formed and stays out of the message. The last entry is reported although
    // COMx=/a has already spoiled the variable, so parsing does not stop at the first mistake.
    const auto variable = nv7::parsePortsVariable(QStringLiteral("COMx=/a;COM1=/b;COM1="));
    EXPECT_TRUE(variable.entries.isEmpty());
    EXPECT_TRUE(variable.error.contains(QStringLiteral("\"COMx=/a\"")));
    EXPECT_TRUE(variable.error.contains(QStringLiteral("\"COM1=\"")));
    EXPECT_FALSE(variable.error.contains(QStringLiteral("\"COM1=/b\"")));
}

class PortRegistryTest : public ::testing::Test {
  protected:
    // With COM2 taken by the variable, the system devices of a test are numbered 1, 3, 4 and so
    // on, unless the test changes the variable.
    void SetUp() override { qputenv("NV7UPDATE_PORTS", "COM2=/tmp/sim"); }
    void TearDown() override {
        // Environment and registry outlive the fixture; numbers left in either would change what
        // the next test gets.
        qunsetenv("NV7UPDATE_PORTS");
        PortRegistry::instance().resetForTest({});
    }
    static PortEntry device(const char* path) {
        PortEntry e;
        e.path = QString::fromLatin1(path);
        return e;
    }
};

TEST_F(PortRegistryTest, ExplicitEntriesFirstThenSystemDevicesInNaturalOrder) {
    auto& registry = PortRegistry::instance();
    // The list is given out of order. Sorted naturally it is ttyS2, ttyS10, ttyUSB0, and as COM2
    // belongs to the variable these take 1, 3 and 4. presentPorts returns the entries by number,
    // with the variable's in second place.
    registry.resetForTest({device("/dev/ttyUSB0"), device("/dev/ttyS10"), device("/dev/ttyS2")});
    const auto ports = registry.presentPorts();
    ASSERT_EQ(ports.size(), 4);
    EXPECT_EQ(ports[0].number, 1);
    EXPECT_EQ(ports[0].path, QStringLiteral("/dev/ttyS2"));
    EXPECT_EQ(ports[1].number, 2);
    EXPECT_EQ(ports[1].path, QStringLiteral("/tmp/sim"));
    EXPECT_EQ(ports[2].path, QStringLiteral("/dev/ttyS10"));
    EXPECT_EQ(ports[2].number, 3);
    EXPECT_EQ(ports[3].path, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ports[3].number, 4);
}

TEST_F(PortRegistryTest, ADeviceKeepsItsNumberForTheRun) {
    auto& registry = PortRegistry::instance();
    registry.resetForTest({device("/dev/ttyUSB0"), device("/dev/ttyUSB1")});
    EXPECT_EQ(registry.numberFor(QStringLiteral("/dev/ttyUSB1")), 3);
    // USB0 is unplugged and a new adapter that sorts first appears: nobody moves.
    registry.setDevicesForTest({});
    // setDevicesForTest changes only what the next listing finds and, unlike resetForTest, keeps
    // the numbers already given. The listing itself happens in presentPorts, so it is called after
    // each change.
    registry.presentPorts();
    registry.setDevicesForTest({device("/dev/ttyUSB0"), device("/dev/ttyUSB1")});
    registry.presentPorts();
    registry.setDevicesForTest({device("/dev/ttyACM0"), device("/dev/ttyUSB1")});
    const auto ports = registry.presentPorts();
    EXPECT_EQ(registry.numberFor(QStringLiteral("/dev/ttyUSB1")), 3);
    // The newcomer sorts before ttyUSB1 but takes the next unused number, 4, because 1 stays
    // reserved for the absent ttyUSB0.
    EXPECT_EQ(registry.numberFor(QStringLiteral("/dev/ttyACM0")), 4);
    EXPECT_EQ(registry.pathFor(1), QStringLiteral("/dev/ttyUSB0"));  // still reserved
    EXPECT_EQ(ports.size(), 3);
    EXPECT_FALSE(registry.pathFor(99));
}

// Only a name the tool writes leads to a device: a record or a power switch
// handed COM2's path for "LPT2" or "COM02" would name a unit on another line.
TEST_F(PortRegistryTest, ADevicePathBelongsToAPortNameOfTheToolsOwnForm) {
    PortRegistry::instance().resetForTest({});
    EXPECT_EQ(nv7::DevicePathOf(QStringLiteral("COM2")), QStringLiteral("/tmp/sim"));
    // COM3 alone is well formed and fails for want of a device; the others fail on their form.
    for (const char* name : {"LPT2", "COM02", "com2", "COM3", "", "2"})
        EXPECT_FALSE(nv7::DevicePathOf(QString::fromLatin1(name))) << name;
}

// Opening a port looks its number up; that must not list every serial
// device of the system (the update reopens its port several times). A device
// that appears gets its number at the next listing.
TEST_F(PortRegistryTest, LookingUpAKnownNumberListsNoDevices) {
    auto& registry = PortRegistry::instance();
    registry.resetForTest({device("/dev/ttyUSB1")});
    EXPECT_EQ(registry.numberFor(QStringLiteral("/dev/ttyUSB1")), 1);
    // USB0 comes and goes while only known numbers are looked up: no listing
    // saw it, so it never got a number.
    registry.setDevicesForTest({device("/dev/ttyUSB0"), device("/dev/ttyUSB1")});
    EXPECT_EQ(registry.pathFor(2), QStringLiteral("/tmp/sim"));
    EXPECT_EQ(registry.pathFor(1), QStringLiteral("/dev/ttyUSB1"));
    registry.setDevicesForTest({device("/dev/ttyUSB1")});
    // Had either lookup above listed the devices, ttyUSB0 would have got 3 and kept it after being
    // unplugged.
    EXPECT_FALSE(registry.numberFor(QStringLiteral("/dev/ttyUSB0")));
    // An unknown number still asks the system.
    registry.setDevicesForTest({device("/dev/ttyUSB0"), device("/dev/ttyUSB1")});
    // Number 3 is not known yet, so this lookup does list, and the listing gives 3 to ttyUSB0, the
    // first number free after 1 and 2.
    EXPECT_EQ(registry.pathFor(3), QStringLiteral("/dev/ttyUSB0"));
}

TEST_F(PortRegistryTest, AMalformedVariableLeavesEveryNumberWithoutADevice) {
    auto& registry = PortRegistry::instance();
    registry.resetForTest({device("/dev/ttyUSB0")});
    EXPECT_EQ(registry.pathFor(1), QStringLiteral("/dev/ttyUSB0"));
    // COM1 was meant for the simulator; the system's first device must not
    // stand in for it, nor may anything else keep answering to a number.
    qputenv("NV7UPDATE_PORTS", "com1=/tmp/sim;COM2=/tmp/sim2");
    registry.resetForTest({device("/dev/ttyUSB0")});
    // One bad entry disables the lot: COM2 is well formed in the variable but gets no path, and
    // the system device loses its number.
    EXPECT_TRUE(registry.presentPorts().isEmpty());
    EXPECT_FALSE(registry.pathFor(1));
    EXPECT_FALSE(registry.pathFor(2));
    EXPECT_FALSE(registry.numberFor(QStringLiteral("/dev/ttyUSB0")));
    EXPECT_TRUE(registry.environmentError().contains(QStringLiteral("\"com1=/tmp/sim\"")));

    // The port passes the registry's error on as its reason, so a failed open names the malformed
    // entry.
    nv7::QtSerialPort port;
    QString reason;
    port.setPortName(QStringLiteral("COM1"));
    EXPECT_FALSE(port.open(&reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("\"com1=/tmp/sim\""))) << reason.toStdString();

    qputenv("NV7UPDATE_PORTS", "COM1=/tmp/sim");
    // There was no reset after the change: the registry notices the new value by itself. COM1 is
    // now the variable's, so ttyUSB0 gets 2 where it had 1 at the start.
    EXPECT_EQ(registry.environmentError(), QString());
    EXPECT_EQ(registry.pathFor(1), QStringLiteral("/tmp/sim"));
    EXPECT_EQ(registry.numberFor(QStringLiteral("/dev/ttyUSB0")), 2);
}

TEST_F(PortRegistryTest, AVariableOfSeparatorsAloneLeavesCom1WithoutADevice) {
    auto& registry = PortRegistry::instance();
    // Semicolons alone must not be read as an unset variable, which would give COM1 to ttyS0.
    qputenv("NV7UPDATE_PORTS", ";;;;");
    registry.resetForTest({device("/dev/ttyS0")});
    EXPECT_TRUE(registry.presentPorts().isEmpty());
    EXPECT_FALSE(registry.pathFor(1));
    EXPECT_TRUE(
        registry.environmentError().contains(QStringLiteral("ポートが一つも書かれていません")));
}

TEST_F(PortRegistryTest, SystemDevicesGetNoNumberAbove255) {
    // 260 devices compete for the 254 numbers from 1 to 255 that COM2 leaves free. ttyUSB0 gets 1
    // and from ttyUSB1 on the number is the index plus 2, so ttyUSB253 takes 255 and ttyUSB254 to
    // ttyUSB259 go without.
    QList<PortEntry> devices;
    for (int i = 0; i < 260; ++i)
        devices << device(QStringLiteral("/dev/ttyUSB%1").arg(i).toLatin1().constData());
    auto& registry = PortRegistry::instance();
    registry.resetForTest(devices);
    const auto ports = registry.presentPorts();
    ASSERT_EQ(ports.size(), 255);  // COM2 is the variable's
    EXPECT_EQ(ports.last().number, 255);
    EXPECT_EQ(registry.numberFor(QStringLiteral("/dev/ttyUSB253")), 255);
    EXPECT_FALSE(registry.numberFor(QStringLiteral("/dev/ttyUSB254")));
}

TEST_F(PortRegistryTest, QtPortRefusesNamesItCannotResolve) {
    PortRegistry::instance().resetForTest({});
    nv7::QtSerialPort port;
    QString reason;
    // The two refusals have different reasons: COMX is no port name, while COM42 is one but has no
    // device behind it.
    port.setPortName(QStringLiteral("COMX"));
    EXPECT_FALSE(port.open(&reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("COMX はポート名ではありません")))
        << reason.toStdString();
    port.setPortName(QStringLiteral("COM42"));
    EXPECT_FALSE(port.open(&reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("COM42 に当たるシリアルデバイスがありません")))
        << reason.toStdString();
    EXPECT_FALSE(port.isOpen());
}

TEST(QtLineErrors, OnlyRealErrorsAreLineErrors) {
    EXPECT_EQ(nv7::lineErrorsFromQt(QSerialPort::NoError), 0u);
    // A timeout or an unsupported operation says nothing about the line, so it sets no error bit,
    // like NoError. A lost device and a failed read both become LineErrorIO.
    EXPECT_EQ(nv7::lineErrorsFromQt(QSerialPort::UnsupportedOperationError), 0u);
    EXPECT_EQ(nv7::lineErrorsFromQt(QSerialPort::TimeoutError), 0u);
    EXPECT_EQ(nv7::lineErrorsFromQt(QSerialPort::ResourceError), nv7::LineErrorIO);
    EXPECT_EQ(nv7::lineErrorsFromQt(QSerialPort::ReadError), nv7::LineErrorIO);
}

// ---- access settings -------------------------------------------------------------

TEST(AccessSettings, ReadsTheThreeCodes) {
    // The text mixes LF and CRLF. Only keys below [access] count, blanks around an unquoted value
    // go, and quotes keep them: the quoted id has 12 characters and 4 blanks, which make up the
    // required 16.
    const auto s = nv7::parseAccessSettings(
        "; comment\n[other]\nProgramModeCode=WRONGGROUP\n[access]\r\n"
        "ProgramModeCode = NV7PROG01\r\nIdCode1=\"  PADDED-ID-01  \"\nIdCode2=NV7-ID-CODE-0002\n",
        QStringLiteral("test.ini"));
    ASSERT_TRUE(s.complete()) << s.problem.toStdString();
    EXPECT_EQ(s.ProgramModeCode->bytes(), QByteArray("NV7PROG01"));
    EXPECT_EQ(s.IdCode1->bytes(), QByteArray("  PADDED-ID-01  "));
    EXPECT_TRUE(s.problem.isEmpty());
}

TEST(AccessSettings, MalformedKeysAreNamedButTheirValuesNeverShown) {
    // The first code has 10 characters instead of 9, and the last has two full-width letters
    // instead of 16 ASCII characters. IdCode1 is still accepted on its own, and its text must stay
    // out of the message just like the refused ones.
    const auto s = nv7::parseAccessSettings(
        "[access]\nProgramModeCode=SECRET1234\nIdCode1=NV7-ID-CODE-0001\nIdCode2=ＩＤ\n",
        QStringLiteral("bad.ini"));
    EXPECT_FALSE(s.complete());
    EXPECT_FALSE(s.ProgramModeCode);
    EXPECT_TRUE(s.IdCode1);
    EXPECT_FALSE(s.IdCode2);
    EXPECT_TRUE(s.problem.contains(QStringLiteral("ProgramModeCode は 9 文字")));
    EXPECT_TRUE(s.problem.contains(QStringLiteral("IdCode2 は 16 文字")));
    EXPECT_TRUE(s.problem.contains(QStringLiteral("bad.ini")));
    EXPECT_FALSE(s.problem.contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(s.problem.contains(QStringLiteral("NV7-ID")));
}

TEST(AccessSettings, MissingFileIsAProblemNotACrash) {
    const auto s = nv7::loadAccessSettingsFile(QStringLiteral("/nonexistent/access.ini"));
    EXPECT_FALSE(s.ProgramModeCode);
    EXPECT_TRUE(s.problem.contains(QStringLiteral("読み込めません")));
}

TEST(AccessSettings, PerUserFileComesBeforeTheSystemOne) {
    QTemporaryDir user, system;
    ASSERT_TRUE(QDir(user.path()).mkpath(QStringLiteral("nv7update")));
    ASSERT_TRUE(QDir(system.path()).mkpath(QStringLiteral("nv7update")));
    // Must return void, because ASSERT_TRUE leaves by a plain return. That ends the lambda only,
    // not the test.
    auto write = [](const QString& path, const char* code) {
        QFile f(path + QStringLiteral("/nv7update/access.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[access]\nProgramModeCode=") + code +
                "\nIdCode1=0123456789ABCDEF\nIdCode2=0123456789ABCDEF\n");
    };
    write(system.path(), "SYSTEM001");
    // With only the system file in place the search falls through to it. The second load picks up
    // the new user file in the same process, so the settings are read afresh on each call.
    qputenv("XDG_CONFIG_HOME", user.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", system.path().toUtf8());
    EXPECT_EQ(nv7::loadAccessSettings().ProgramModeCode->bytes(), QByteArray("SYSTEM001"));
    write(user.path(), "USER00001");
    EXPECT_EQ(nv7::loadAccessSettings().ProgramModeCode->bytes(), QByteArray("USER00001"));
    EXPECT_EQ(nv7::accessSettingsSearchPaths().first(),
              user.path() + QStringLiteral("/nv7update/access.ini"));
    // The variables belong to the whole process and point into directories that are deleted at the
    // end of the test.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_DIRS");
}

TEST(AccessSettings, TheShippedExampleIsValid) {
    // NV7_SOURCE_DIR has to be a macro for a string literal, as it is joined to the path at
    // compile time.
    const QString path = QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example");
    const auto s = nv7::loadAccessSettingsFile(path);
    EXPECT_TRUE(s.complete()) << s.problem.toStdString();
}

// The installation manual shows the file with a comment after every value;
// what it shows must work when copied.
TEST(AccessSettings, TheManualSnippetIsValid) {
    QFile readme(QStringLiteral(NV7_SOURCE_DIR "/docs/installing.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QByteArray text = readme.readAll();
    const int start = text.indexOf("```ini\n");
    ASSERT_GE(start, 0);
    const int end = text.indexOf("```", start + 7);
    ASSERT_GT(end, start);
    // Skips the 7 characters of the opening fence, line break included, and stops just before the
    // closing one.
    const auto s = nv7::parseAccessSettings(text.mid(start + 7, end - start - 7),
                                            QStringLiteral("installing.md"));
    EXPECT_TRUE(s.complete()) << s.problem.toStdString();
}

TEST(AccessSettings, ByteOrderMarkCommentsAndQuotes) {
    // Appended to each case's text, so that the program mode code is the only key that varies and
    // the ids show that one refused key leaves the others valid.
    const QByteArray idLines = "IdCode1=NV7-ID-CODE-0001\nIdCode2=NV7-ID-CODE-0002\n";
    struct Case {
        QByteArray text;
        QByteArray programModeCode;  // empty: refused
    };
    // The accepted codes have exactly 9 characters, counting blanks kept by quotes: blank, NV7,
    // blank, ;PG, blank. Outside quotes a ';' opens a comment only where a blank or tab comes
    // before it.
    const Case cases[] = {
        {"\xEF\xBB\xBF[access]\nProgramModeCode=NV7PROG01\n", "NV7PROG01"},
        {"[access]\nProgramModeCode=NV7PROG01     ; 9 ASCII characters\n", "NV7PROG01"},
        {"[access]\nProgramModeCode=NV7PROG01\t;tab before\n", "NV7PROG01"},
        {"[access]  ; the codes\nProgramModeCode = NV7PROG01 ;\n", "NV7PROG01"},
        // A ';' inside a code, not after a blank, belongs to it.
        {"[access]\nProgramModeCode=NV7;PROG1 ; comment\n", "NV7;PROG1"},
        // Quotes keep blanks and a ';' after a blank, and may be followed by a comment.
        {"[access]\nProgramModeCode=\" NV7 ;PG \" ; comment\n", " NV7 ;PG "},
        {"[access]\r\nProgramModeCode=NV7PROG01 ; comment\r\n", "NV7PROG01"},
        // A BOM anywhere but at the start is no BOM.
        {"[access]\nProgramModeCode=\xEF\xBB\xBFNV7PROG01\n", ""},
        // What follows the closing quote is neither blank nor a comment.
        {"[access]\nProgramModeCode=\"NV7PROG01\"x\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto s = nv7::parseAccessSettings(c.text + idLines, QStringLiteral("a.ini"));
        EXPECT_TRUE(s.IdCode1);
        EXPECT_TRUE(s.IdCode2);
        if (c.programModeCode.isEmpty()) {
            EXPECT_FALSE(s.ProgramModeCode);
        } else {
            ASSERT_TRUE(s.ProgramModeCode) << s.problem.toStdString();
            EXPECT_EQ(s.ProgramModeCode->bytes(), c.programModeCode);
        }
    }
}

TEST(AccessSettings, ADuplicateKeyIsNamedAndTakesNeitherValue) {
    // The second run repeats the very same value, which is refused too: what counts is that the
    // key occurs twice in [access], even under two separate headers.
    for (const char* second : {"NV7PROG02", "NV7PROG01"}) {
        SCOPED_TRACE(second);
        const auto s = nv7::parseAccessSettings(
            QByteArray("[access]\nProgramModeCode=NV7PROG01\nIdCode1=NV7-ID-CODE-0001\n"
                       "IdCode2=NV7-ID-CODE-0002\n[access]\nProgramModeCode=") +
                second + "\n",
            QStringLiteral("dup.ini"));
        EXPECT_FALSE(s.ProgramModeCode);
        EXPECT_TRUE(s.IdCode1);
        EXPECT_TRUE(s.IdCode2);
        EXPECT_TRUE(s.problem.contains(QStringLiteral("dup.ini")));
        EXPECT_TRUE(s.problem.contains(QStringLiteral("ProgramModeCode が複数回指定されています")))
            << s.problem.toStdString();
        EXPECT_FALSE(s.problem.contains(QStringLiteral("NV7PROG")));
    }
    // The same key in another group is no duplicate.
    const auto s = nv7::parseAccessSettings(
        "[other]\nIdCode1=x\n[access]\nProgramModeCode=NV7PROG01\nIdCode1=NV7-ID-CODE-0001\n"
        "IdCode2=NV7-ID-CODE-0002\n",
        QStringLiteral("a.ini"));
    EXPECT_TRUE(s.complete()) << s.problem.toStdString();
}

// A FIFO must not block the tool, and a huge file is no access file.
TEST(AccessSettings, OnlyARegularFileOfSaneSizeIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    // Opening a FIFO for reading normally blocks until a writer appears, and here none does, so a
    // loader that simply opened it would hang the suite.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.ini"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[access]\nProgramModeCode=NV7PROG01\n");
        // One byte above the limit. The valid key at the start means that reading only the
        // beginning of the file would yield a code, which the check below rules out.
        ASSERT_TRUE(file.resize(nv7::kAccessSettingsMaxBytes + 1));
    }
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{fifo, "FIFO"}, {huge, "1 MiB を超える"}, {dir.path(), "ディレクトリ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto s = nv7::loadAccessSettingsFile(c.path);
        EXPECT_FALSE(s.ProgramModeCode);
        EXPECT_TRUE(s.problem.contains(c.path));
        EXPECT_TRUE(s.problem.contains(QString::fromUtf8(c.reason))) << s.problem.toStdString();
    }
}

}  // namespace
