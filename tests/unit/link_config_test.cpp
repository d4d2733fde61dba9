/*
 * Checks the factory settings in TFlashWrConfig, the ROM window that SetCpuRomSize derives from a
 * CPU type and a size code, and the groups of fields that SyncSettings copies from one settings
 * object to another. The window tests run SetCpuRomSize on a fresh RomWindow and read its device
 * code back as text through code(). The copy tests build the expected result from new defaults and
 * compare it through fields(), so a stray write shows as well as a missing one. Each case makes
 * its own objects, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <tuple>

#include "link/FlashWrConfig.h"

namespace {

using nv7::RomWindow;
using nv7::TFlashWrConfig;

std::string code(const RomWindow& w) {
    return std::string(w.DeviceCode.begin(), w.DeviceCode.end());
}

TEST(FlashWrConfig, DefaultsAreTheFactoryValues) {
    const TFlashWrConfig c;
    EXPECT_EQ(c.Port, 1);
    EXPECT_EQ(c.BaudRate, 19200);
    EXPECT_EQ(c.ParityBits, 0);
    EXPECT_EQ(c.FlowCont, 0);
    EXPECT_EQ(c.BpsMode, 1);
    EXPECT_EQ(c.teibai1, 4);
    EXPECT_EQ(c.teibai2, 2);
    EXPECT_EQ(c.freq, 1356 / 100.0f);  // single precision, not 13.56 double
    // The float nearest to 13.56 widens to a slightly different double, so comparing freq with a
    // double literal does not match. Two decimals hide the difference.
    EXPECT_NE(static_cast<double>(c.freq), 13.56);
    EXPECT_EQ(QString::number(c.freq, 'f', 2), QStringLiteral("13.56"));
    EXPECT_EQ(c.BPSspeed, 19200);
    EXPECT_EQ(c.fCPUType, 5);
    EXPECT_EQ(c.fROMSize, 11);
}

TEST(FlashWrConfig, DefaultsGiveRx231And256KWindow) {
    RomWindow w;
    nv7::SetCpuRomSize(w, 5, 11);
    EXPECT_EQ(code(w), "8a02");
    // Size code 11 means 256 KB: 0x100000000 - 0xFFFC0000 = 0x40000 bytes. CrcEnd stops 0x4000
    // bytes short of RomEnd.
    EXPECT_EQ(w.RomStart, 0xFFFC0000u);
    EXPECT_EQ(w.RomEnd, 0xFFFFFFFFu);
    EXPECT_EQ(w.CrcEnd, 0xFFFFBFFFu);
}

TEST(FlashWrConfig, RomStartForEverySizeCode) {
    // Indexed by size code. Code 5 starts 0x8000 bytes below the top of the address space (32 KB),
    // code 16 starts 0x100000 below it (1 MB). Codes 0 to 4, 10 and 12 give the same 64 KB start
    // as code 7, and so does a code outside the table.
    const std::uint32_t expected[] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                      0xFFFF8000, 0xFFFF4000, 0xFFFF0000, 0xFFFE8000, 0xFFFE0000,
                                      0xFFFF0000, 0xFFFC0000, 0xFFFF0000, 0xFFFA0000, 0xFFF80000,
                                      0xFFF40000, 0xFFF00000, 0xFFE80000, 0xFFE00000};
    for (int s = 0; s < 19; ++s) {
        RomWindow w;
        nv7::SetCpuRomSize(w, 7, s);
        EXPECT_EQ(w.RomStart, expected[s]) << "size code " << s;
        EXPECT_EQ(w.RomEnd, 0xFFFFFFFFu);
        EXPECT_EQ(w.CrcEnd, 0xFFFFBFFFu);
    }
    for (int s : {-1, 19, 1000}) {
        RomWindow w;
        nv7::SetCpuRomSize(w, 5, s);
        EXPECT_EQ(w.RomStart, 0xFFFF0000u) << "size code " << s;
    }
}

struct CpuCase {
    int cpuType;
    const char* deviceCode;  // nullptr: left as it was
    bool setsWindow;
};

class CpuTypeTable : public ::testing::TestWithParam<CpuCase> {};

TEST_P(CpuTypeTable, SetsDeviceCodeAndWindow) {
    const CpuCase c = GetParam();
    RomWindow w;
    // Marker values that differ from what size code 16 gives, so a field left alone can be told
    // from one that was set.
    w.DeviceCode = {'o', 'l', 'd', '!'};
    w.RomStart = 0x12345678;
    w.RomEnd = 0x9ABCDEF0;
    nv7::SetCpuRomSize(w, c.cpuType, 16);
    EXPECT_EQ(code(w), c.deviceCode ? c.deviceCode : "old!");
    EXPECT_EQ(w.CrcEnd, 0xFFFFBFFFu);
    if (c.setsWindow) {
        EXPECT_EQ(w.RomStart, 0xFFF00000u);
        EXPECT_EQ(w.RomEnd, 0xFFFFFFFFu);
    } else {
        EXPECT_EQ(w.RomStart, 0x12345678u);
        EXPECT_EQ(w.RomEnd, 0x9ABCDEF0u);
    }
}

// Types 2 and 4 set the window but keep the old device code, while 0, 1, 8 and -1 write 7n05 and
// leave the window as it was.
INSTANTIATE_TEST_SUITE_P(AllTypes, CpuTypeTable,
                         ::testing::Values(CpuCase{0, "7n05", false}, CpuCase{1, "7n05", false},
                                           CpuCase{2, nullptr, true}, CpuCase{3, "7805", true},
                                           CpuCase{4, nullptr, true}, CpuCase{5, "8a02", true},
                                           CpuCase{6, "7505", true}, CpuCase{7, "7n05", true},
                                           CpuCase{8, "7n05", false}, CpuCase{-1, "7n05", false}));

TEST(FlashWrConfig, DeviceCodeBytesAreAscii) {
    RomWindow w;
    nv7::SetCpuRomSize(w, 5, 11);
    EXPECT_EQ(static_cast<unsigned char>(w.DeviceCode[0]), 0x38);
    EXPECT_EQ(static_cast<unsigned char>(w.DeviceCode[1]), 0x61);
    EXPECT_EQ(static_cast<unsigned char>(w.DeviceCode[2]), 0x30);
    EXPECT_EQ(static_cast<unsigned char>(w.DeviceCode[3]), 0x32);
}

// A field missing from this tuple is not compared, so a field added to TFlashWrConfig has to be
// added here too.
auto fields(const TFlashWrConfig& c) {
    return std::make_tuple(c.Port, c.BaudRate, c.ParityBits, c.FlowCont, c.BpsMode, c.teibai1,
                           c.teibai2, c.freq, c.BPSspeed, c.fCPUType, c.fROMSize);
}

// Where the window's record and the controller's copy meet, each part moves
// exactly its own fields and leaves every other field of the target alone.
struct PartCase {
    nv7::SettingsPart part;
    void (*expect)(TFlashWrConfig& expected, const TFlashWrConfig& from);
};

class SyncSettingsPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(SyncSettingsPart, MovesExactlyItsFields) {
    // Each value differs from its default, so a field that moves can be seen and one that must
    // stay shows if it is overwritten.
    const TFlashWrConfig from{7, 38400, 2, 1, 3, 8, 4, 12.5f, 115200, 6, 14};
    TFlashWrConfig to;
    nv7::SyncSettings(to, from, GetParam().part);
    TFlashWrConfig expected;  // the defaults but for the part's fields
    GetParam().expect(expected, from);
    EXPECT_EQ(fields(to), fields(expected));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPart, SyncSettingsPart,
    ::testing::Values(
        PartCase{nv7::SettingsPart::Whole,
                 [](TFlashWrConfig& e, const TFlashWrConfig& f) { e = f; }},
        PartCase{nv7::SettingsPart::NewBitRate,
                 [](TFlashWrConfig& e, const TFlashWrConfig& f) {
                     e.BPSspeed = f.BPSspeed;
                     e.freq = f.freq;
                     e.teibai1 = f.teibai1;
                     e.teibai2 = f.teibai2;
                 }},
        PartCase{nv7::SettingsPart::CpuType,
                 [](TFlashWrConfig& e, const TFlashWrConfig& f) { e.fCPUType = f.fCPUType; }},
        PartCase{nv7::SettingsPart::Port,
                 [](TFlashWrConfig& e, const TFlashWrConfig& f) { e.Port = f.Port; }}));

}  // namespace
