/*
 * Tests how ports are named, ordered, listed and turned into port numbers. Entries of name and
 * description go into a TEnumCom, are sorted by the order of ComparePortNames and are read back by
 * index. PortNameOfRow takes a list row apart again, and OpenablePortNumber turns the name into a
 * number or nothing. The last tests run the whole listing on a shared registry and an environment
 * variable, which their fixture resets around them.
 */
#include <gtest/gtest.h>

#include "platform/EnumCom.h"

namespace {

using nv7::COMPPORT_NMAE;

// Only the sign of a comparison counts, so results are reduced to -1, 0 or 1 first.
int sign(int value) {
    return (value > 0) - (value < 0);
}

struct CompareCase {
    const char* a;
    const char* b;
    int expected;  // sign of ComparePortNames(a, b)
};

class ComparePortNamesTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(ComparePortNamesTest, OrdersAsTheListShowsThem) {
    const CompareCase& c = GetParam();
    const COMPPORT_NMAE a{QString::fromUtf8(c.a), QString()};
    const COMPPORT_NMAE b{QString::fromUtf8(c.b), QString()};
    EXPECT_EQ(sign(nv7::ComparePortNames(a, b)), c.expected) << c.a << " vs " << c.b;
    // Swapped arguments must give the opposite sign, since sorting needs a consistent order.
    EXPECT_EQ(sign(nv7::ComparePortNames(b, a)), -c.expected) << c.b << " vs " << c.a;
}

// The order isn't numeric throughout. Padding puts COM3 before COM10, but COM100 and COM12 are
// compared as they stand, and their fifth characters, 0 against 2, put COM100 first.
INSTANTIATE_TEST_SUITE_P(
    Table, ComparePortNamesTest,
    ::testing::Values(CompareCase{"COM2", "COM3", -1},     // same length
                      CompareCase{"COM3", "COM10", -1},    // COM3 compares as COM03
                      CompareCase{"COM9", "COM10", -1},    //
                      CompareCase{"COM100", "COM12", -1},  // only four characters are padded
                      CompareCase{"com5", "COM5", 0},      // letters without regard to case
                      CompareCase{"TTY1", "TTY10", -1},    // TTY1 compares as TTY01
                      CompareCase{"TTY1", "TTY01", 0},     //
                      CompareCase{"COM", "COM1", -1},      // a prefix comes first
                      CompareCase{"", "COM1", -1},         //
                      CompareCase{"COM1", "COM1", 0},      //
                      CompareCase{"COM1_", "COM1a",
                                  1},  // 'a' folds to 'A' (0x41), below '_' (0x5F)
                      CompareCase{"COMa", "COM[", -1}));  // 'a' folds to 'A' (0x41) < '[' (0x5B)

TEST(SortPortsTest, SortsTheEntriesByPortName) {
    nv7::TEnumCom ports;
    // COM10 goes in first and comes out at index 3, so the description check below follows an
    // entry that has moved.
    for (const char* name : {"COM10", "COM3", "COM2", "com1", "COM100", "COM12"})
        ports.AddPort(QString::fromLatin1(name), QStringLiteral("desc ") + QLatin1String(name));
    ports.SortPorts();
    QStringList names;
    for (int i = 0; i < ports.Count(); ++i)
        names << ports.Port(i).PortName;
    EXPECT_EQ(names, (QStringList{"com1", "COM2", "COM3", "COM10", "COM100", "COM12"}));
    // The description travels with its port.
    EXPECT_EQ(ports.Port(3).DeviceDesc, QStringLiteral("desc COM10"));
}

TEST(SortPortsTest, ClearPortsEmptiesTheList) {
    nv7::TEnumCom ports;
    ports.AddPort(QStringLiteral("COM1"), QString());
    ports.ClearPorts();
    EXPECT_EQ(ports.Count(), 0);
}

struct RowCase {
    const char* row;
    const char* portName;
};

class PortNameOfRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(PortNameOfRowTest, TakesTheTextBeforeTheFirstBracket) {
    EXPECT_EQ(nv7::PortNameOfRow(QString::fromUtf8(GetParam().row)),
              QString::fromUtf8(GetParam().portName));
}

INSTANTIATE_TEST_SUITE_P(Table, PortNameOfRowTest,
                         ::testing::Values(RowCase{"COM7(USB Serial - /dev/ttyUSB0)", "COM7"},
                                           RowCase{"COM7", "COM7"},  // no bracket: whole row
                                           RowCase{"COM12(a(b))", "COM12"},
                                           RowCase{"0", "COM1"},  // "0" stands for COM1
                                           RowCase{"0(x)", "COM1"}, RowCase{"", ""}));

// A row, a name or the settings' number becomes the number OpenPort takes,
// or nothing: the byte OpenPort takes would wrap a larger one round to
// another port.
TEST(OpenablePortNumberTest, OfARowOrANumberWithinWhatOpenPortTakes) {
    struct NameCase {
        const char* row;
        std::optional<std::uint8_t> number;
    };
    // Cut to a byte, 256 would become 0 and 300 would become 44. COMx(COM3) gives nothing because
    // the text from the bracket on is dropped before the number is read.
    for (const NameCase& c :
         {NameCase{"COM7(USB Serial - /dev/ttyUSB0)", 7}, NameCase{"COM255", 255},
          NameCase{"COM256(x)", std::nullopt}, NameCase{"COM300", std::nullopt},
          NameCase{"COM-1", std::nullopt}, NameCase{"0", 1}, NameCase{"COM", std::nullopt},
          NameCase{"COMx(COM3)", std::nullopt}}) {
        EXPECT_EQ(nv7::OpenablePortNumber(nv7::PortNameOfRow(QString::fromUtf8(c.row))), c.number)
            << c.row;
    }
    struct NumberCase {
        int number;
        std::optional<std::uint8_t> openable;
    };
    // As a plain number 0 is accepted and stays 0, which differs from an empty result; the row
    // text "0" above gave 1 by way of the name COM1.
    for (const NumberCase& c : {NumberCase{-1, std::nullopt}, NumberCase{0, 0}, NumberCase{1, 1},
                                NumberCase{255, 255}, NumberCase{256, std::nullopt}}) {
        EXPECT_EQ(nv7::OpenablePortNumber(c.number), c.openable) << c.number;
    }
}

TEST(PortRowTextTest, IsNameBracketDescriptionBracket) {
    EXPECT_EQ(nv7::PortRowText({QStringLiteral("COM3"), QStringLiteral("FT232R - /dev/ttyUSB0")}),
              QStringLiteral("COM3(FT232R - /dev/ttyUSB0)"));
    // The brackets stay without a description too, so the name still ends at a bracket when the
    // row is taken apart.
    EXPECT_EQ(nv7::PortRowText({QStringLiteral("COM3"), QString()}), QStringLiteral("COM3()"));
}

TEST(DeviceDescriptionTest, NamesTheAdapterAndThePath) {
    // The port number, the first field, doesn't show in the description.
    nv7::PortEntry withDescription{4, QStringLiteral("/dev/ttyUSB1"), QStringLiteral("CP2102")};
    nv7::PortEntry without{5, QStringLiteral("/dev/ttyS0"), QString()};
    EXPECT_EQ(nv7::DeviceDescriptionOf(withDescription), QStringLiteral("CP2102 - /dev/ttyUSB1"));
    EXPECT_EQ(nv7::DeviceDescriptionOf(without), QStringLiteral("/dev/ttyS0"));
}

class EnumPortDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value has to be read before the variable is unset. Unsetting it keeps ports
        // configured on the machine out of the expected counts.
        saved_ = qgetenv("NV7UPDATE_PORTS");
        qunsetenv("NV7UPDATE_PORTS");
    }
    void TearDown() override {
        qputenv("NV7UPDATE_PORTS", saved_);
        // The registry is one instance for the whole process, so devices put in by a test would
        // otherwise turn up in later ones.
        nv7::PortRegistry::instance().resetForTest({});
    }
    QByteArray saved_;
};

TEST_F(EnumPortDevicesTest, NoDeviceGivesZeroAndAnEmptyList) {
    nv7::PortRegistry::instance().resetForTest({});
    nv7::TEnumCom ports;
    EXPECT_EQ(nv7::EnumPortDevices(ports), 0);
    EXPECT_EQ(ports.Count(), 0);
}

TEST_F(EnumPortDevicesTest, ListsEveryDeviceSortedWithItsDescription) {
    // The variable holds name=path. Its port keeps the name COM10, and the variable's own name
    // takes the place of the adapter's description.
    qputenv("NV7UPDATE_PORTS", "COM10=/tmp/nv7-sim-pty");
    // With number 0 these two have no port number of their own yet; they are given COM1 and COM2.
    nv7::PortRegistry::instance().resetForTest(
        {{0, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")},
         {0, QStringLiteral("/dev/ttyS2"), QString()}});
    nv7::TEnumCom ports;
    const int count = nv7::EnumPortDevices(ports);
    // Asserted because the Port calls below need three entries.
    ASSERT_EQ(count, 3);
    ASSERT_EQ(ports.Count(), count);
    // ttyS2 sorts before ttyUSB0 and takes COM1; the environment's COM10 last.
    EXPECT_EQ(ports.Port(0).PortName, QStringLiteral("COM1"));
    EXPECT_EQ(ports.Port(0).DeviceDesc, QStringLiteral("/dev/ttyS2"));
    EXPECT_EQ(ports.Port(1).PortName, QStringLiteral("COM2"));
    EXPECT_EQ(ports.Port(1).DeviceDesc, QStringLiteral("FT232R USB UART - /dev/ttyUSB0"));
    EXPECT_EQ(ports.Port(2).PortName, QStringLiteral("COM10"));
    EXPECT_EQ(ports.Port(2).DeviceDesc, QStringLiteral("NV7UPDATE_PORTS - /tmp/nv7-sim-pty"));
}

}  // namespace
