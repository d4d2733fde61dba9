// The CPU table and the speed tables: the facts each row must keep apart
// from the others, and the lookups that the dialogs, the command line and
// the boot mode make in them.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <algorithm>
#include <set>
#include <vector>

#include "link/CpuTable.h"
#include "link/FlashWrConfig.h"
#include "link/LinkSpeeds.h"

namespace {

using nv7::HostCpu;
using nv7::kHostCpus;

// One above the highest type, and at least 1, so no row has it however the table grows.
std::int32_t typeWithoutRow() {
    std::int32_t type = 0;
    for (const HostCpu& cpu : kHostCpus)
        type = std::max(type, cpu.type);
    return type + 1;
}

TEST(CpuTable, RowsDifferInEveryKey) {
    QSet<QString> names, products;
    std::set<std::int32_t> types;
    std::set<int> indexes;
    std::set<std::string> codes;
    for (const HostCpu& cpu : kHostCpus) {
        EXPECT_TRUE(types.insert(cpu.type).second) << cpu.name;
        // Names are folded to lower case first because FindCpuByName ignores case: two names that
        // differ only in case could not be told apart by it.
        EXPECT_FALSE(names.contains(QString::fromLatin1(cpu.name).toLower())) << cpu.name;
        names.insert(QString::fromLatin1(cpu.name).toLower());
        EXPECT_FALSE(products.contains(QString::fromLatin1(cpu.productName))) << cpu.name;
        products.insert(QString::fromLatin1(cpu.productName));
        EXPECT_TRUE(indexes.insert(cpu.dialogIndex).second) << cpu.name;
        EXPECT_TRUE(codes.insert(std::string(cpu.deviceCode.begin(), cpu.deviceCode.end())).second)
            << cpu.name;
    }
    // The dialog's items are numbered without a gap, so every row has one.
    EXPECT_EQ(*indexes.begin(), 0);
    // The indexes are distinct, so with 0 as the lowest and the row count less one as the highest
    // they leave no gap.
    EXPECT_EQ(*indexes.rbegin(), static_cast<int>(kHostCpus.size()) - 1);
}

TEST(CpuTable, EveryRowIsFoundByEachOfItsKeys) {
    for (const HostCpu& cpu : kHostCpus) {
        const QString name = QString::fromLatin1(cpu.name);
        // Addresses are compared, so a lookup must return the table's own row and not a copy. The
        // loop variable has to be a reference for the same reason.
        EXPECT_EQ(nv7::FindCpuByType(cpu.type), &cpu) << cpu.name;
        EXPECT_EQ(nv7::FindCpuByName(name), &cpu) << cpu.name;
        EXPECT_EQ(nv7::FindCpuByName(name.toUpper()), &cpu) << cpu.name;
        EXPECT_EQ(nv7::FindCpuByDialogIndex(cpu.dialogIndex), &cpu) << cpu.name;
        EXPECT_EQ(&nv7::CpuOfType(cpu.type), &cpu) << cpu.name;
        // value() gives an empty string for an index out of range, so a list that is too short
        // fails the comparison instead of stopping the program.
        EXPECT_EQ(nv7::CpuDialogItems().value(cpu.dialogIndex),
                  QString::fromLatin1(cpu.productName));
    }
    EXPECT_EQ(nv7::CpuDialogItems().size(), static_cast<qsizetype>(kHostCpus.size()));
}

TEST(CpuTable, RefusesWhatNoRowHas) {
    // Near misses of rx231: case is ignored, but a prefix, a longer name or a space at either end
    // is no match.
    for (const char* name : {"", "rx", "rx23", "rx2311", " rx231", "rx999", "RX231 "})
        EXPECT_EQ(nv7::FindCpuByName(QString::fromLatin1(name)), nullptr) << name;
    for (std::int32_t type : {-1, 0, typeWithoutRow()})
        EXPECT_EQ(nv7::FindCpuByType(type), nullptr) << type;
    for (int index : {-1, static_cast<int>(kHostCpus.size())})
        EXPECT_EQ(nv7::FindCpuByDialogIndex(index), nullptr) << index;
}

// The settings' default has a row, and a type without one runs as it.
TEST(CpuTable, ATypeWithoutRowRunsAsTheDefault) {
    const HostCpu* defaultCpu = nv7::FindCpuByType(nv7::TFlashWrConfig{}.fCPUType);
    ASSERT_NE(defaultCpu, nullptr);
    // FindCpuByType answers null for such types, but CpuOfType returns a reference and so needs a
    // row to fall back on.
    EXPECT_EQ(&nv7::CpuOfType(typeWithoutRow()), defaultCpu);
    EXPECT_EQ(&nv7::CpuOfType(-1), defaultCpu);
}

TEST(CpuTable, NameListsNameEveryRowOnceInOrder) {
    QStringList names, marked;
    for (const HostCpu& cpu : kHostCpus) {
        names << QString::fromLatin1(cpu.name);
        marked << names.last() + (cpu.type == nv7::TFlashWrConfig{}.fCPUType
                                      ? QStringLiteral(" (d)")
                                      : QString());
    }
    // The arguments are the separator, the one before the last name, and the mark put after the
    // default's name. Names a, b and c with b as the default give "a, b (d) or c"; without the
    // third argument nothing is marked.
    EXPECT_EQ(nv7::CpuNameList(QStringLiteral("|"), QStringLiteral("|")), names.join('|'));
    EXPECT_EQ(
        nv7::CpuNameList(QStringLiteral(", "), QStringLiteral(" or "), QStringLiteral(" (d)")),
        QStringList(marked.mid(0, marked.size() - 1)).join(QStringLiteral(", ")) +
            QStringLiteral(" or ") + marked.last());
}

// The device code the controller selects is the row's, for every row.
TEST(CpuTable, TheRomWindowTakesTheRowsDeviceCode) {
    for (const HostCpu& cpu : kHostCpus) {
        nv7::RomWindow window;
        nv7::SetCpuRomSize(window, cpu.type, 11);
        EXPECT_EQ(window.DeviceCode, cpu.deviceCode) << cpu.name;
        EXPECT_EQ(window.RomStart, nv7::RomStartForSizeCode(11)) << cpu.name;
    }
}

// The one place the boot set-up writes ratios into the settings: only a CPU
// with fixed ratios changes them.
TEST(CpuTable, TakeFixedRatiosChangesOnlyTheRatiosOfACpuThatFixesThem) {
    for (const HostCpu& cpu : kHostCpus) {
        nv7::TFlashWrConfig config;
        config.fCPUType = cpu.type;
        // These values and the freq below differ from the defaults of 4, 2 and 13.56, so a reset
        // to the defaults would show.
        config.teibai1 = 9;
        config.teibai2 = 7;
        config.freq = 20.0f;
        nv7::TakeFixedRatios(config);
        EXPECT_EQ(config.teibai1, cpu.fixedRatios ? cpu.fixedRatios->ratio1 : 9) << cpu.name;
        EXPECT_EQ(config.teibai2, cpu.fixedRatios ? cpu.fixedRatios->ratio2 : 7) << cpu.name;
        EXPECT_EQ(config.freq, 20.0f) << cpu.name;
        EXPECT_EQ(config.fCPUType, cpu.type);
    }
}

TEST(LinkSpeeds, RowsDifferAndCarryOnlyTheSpeedBits) {
    std::set<std::int32_t> speeds;
    std::set<std::uint8_t> bits;
    for (const nv7::LinkSpeed& speed : nv7::kLinkSpeeds) {
        EXPECT_TRUE(speeds.insert(speed.bitsPerSecond).second) << speed.bitsPerSecond;
        EXPECT_TRUE(bits.insert(speed.optionBits).second) << speed.bitsPerSecond;
        // Only the top two bits may be set. They have four values and each row needs its own, so
        // the table cannot hold more than four speeds.
        EXPECT_EQ(speed.optionBits & 0x3F, 0) << speed.bitsPerSecond;
    }
    EXPECT_NE(nv7::FindLinkSpeed(nv7::TFlashWrConfig{}.BaudRate), nullptr);
}

// Each search tries every speed once: the places of each order are the
// numbers from 0 without a gap.
TEST(LinkSpeeds, EachSearchTriesEverySpeedOnce) {
    for (auto search : {nv7::SpeedSearch::OnePort, nv7::SpeedSearch::AllPorts}) {
        std::set<int> places;
        for (const nv7::LinkSpeed& speed : nv7::kLinkSpeeds)
            places.insert(search == nv7::SpeedSearch::OnePort ? speed.onePortProbe
                                                              : speed.allPortsProbe);
        // A place used twice makes the set smaller than the table. A gap raises the highest place:
        // 0, 1, 2 and 4 end at 4 where four speeds call for 3.
        EXPECT_EQ(places.size(), nv7::kLinkSpeeds.size());
        EXPECT_EQ(*places.rbegin(), static_cast<int>(nv7::kLinkSpeeds.size()) - 1);
        // Both lists are sorted because only their contents matter here;
        // TheSearchesKeepTheirOrders checks the order.
        std::vector<std::int32_t> order = nv7::ProbeOrder(search);
        std::sort(order.begin(), order.end());
        std::vector<std::int32_t> all;
        for (const nv7::LinkSpeed& speed : nv7::kLinkSpeeds)
            all.push_back(speed.bitsPerSecond);
        std::sort(all.begin(), all.end());
        EXPECT_EQ(order, all);
    }
}

// The operator sees these orders in the search's progress; they stay.
TEST(LinkSpeeds, TheSearchesKeepTheirOrders) {
    // The orders are written out, so swapping two places in the table fails here even though the
    // places still have no gap.
    EXPECT_EQ(nv7::ProbeOrder(nv7::SpeedSearch::OnePort),
              (std::vector<std::int32_t>{19200, 115200, 38400, 9600}));
    EXPECT_EQ(nv7::ProbeOrder(nv7::SpeedSearch::AllPorts),
              (std::vector<std::int32_t>{9600, 19200, 38400, 115200}));
}

TEST(LinkSpeeds, LookupsRoundTripAndRefuseTheUnknown) {
    // The index is the row's place in kLinkSpeeds and the captions follow the same order, so the
    // index of a caption leads back to its speed.
    for (std::size_t i = 0; i < nv7::kLinkSpeeds.size(); ++i) {
        const nv7::LinkSpeed& speed = nv7::kLinkSpeeds[i];
        EXPECT_EQ(nv7::LinkSpeedIndexOf(speed.bitsPerSecond), static_cast<int>(i));
        EXPECT_EQ(nv7::LinkSpeedOfIndex(static_cast<int>(i)), &speed);
        EXPECT_EQ(nv7::FindLinkSpeed(speed.bitsPerSecond), &speed);
        EXPECT_EQ(nv7::LinkSpeedCaptions().value(static_cast<int>(i)),
                  QString::fromLatin1(speed.caption));
    }
    // 57600 is a boot bit rate but no link speed, so the two tables cannot stand in for each
    // other.
    for (std::int32_t unknown : {0, -9600, 14400, 57600, 230400})
        EXPECT_EQ(nv7::FindLinkSpeed(unknown), nullptr) << unknown;
    for (int index : {-1, static_cast<int>(nv7::kLinkSpeeds.size())})
        EXPECT_EQ(nv7::LinkSpeedOfIndex(index), nullptr) << index;
}

TEST(BootBitRates, RowsDifferAndTheDefaultHasOne) {
    std::set<std::int32_t> rates;
    // A rate must divide by 100 to be sent exactly: 57600 goes out as 576.
    for (const nv7::BootBitRate& rate : nv7::kBootBitRates) {
        EXPECT_TRUE(rates.insert(rate.bitsPerSecond).second) << rate.bitsPerSecond;
        EXPECT_EQ(nv7::FindBootBitRate(rate.bitsPerSecond), &rate);
        // The new bit rate selection sends the rate in hundreds of bit/s.
        EXPECT_EQ(rate.bitsPerSecond % 100, 0) << rate.bitsPerSecond;
    }
    EXPECT_NE(nv7::FindBootBitRate(nv7::TFlashWrConfig{}.BPSspeed), nullptr);
    for (std::int32_t unknown : {0, 14400, 230400})
        EXPECT_EQ(nv7::FindBootBitRate(unknown), nullptr) << unknown;
    EXPECT_EQ(nv7::BootBitRateCaptions().size(), static_cast<qsizetype>(nv7::kBootBitRates.size()));
}

TEST(SpeedTables, SentencesListEverySpeedInOrder) {
    // The sentences are whole literals, so a speed added, removed or moved in either table changes
    // the text expected here.
    EXPECT_EQ(nv7::LinkSpeedList(), QStringLiteral("9600, 19200, 38400 or 115200"));
    EXPECT_EQ(nv7::BootBitRateList(), QStringLiteral("9600, 19200, 38400, 57600 or 115200"));
}

}  // namespace
