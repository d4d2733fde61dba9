// The CPU table: the facts each row must keep apart from the others, and the
// lookups that the dialog, the command line and the boot mode make in it.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <algorithm>
#include <set>

#include "link/CpuTable.h"
#include "link/FlashWrConfig.h"

namespace {

using nv7::HostCpu;
using nv7::kHostCpus;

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
    EXPECT_EQ(*indexes.rbegin(), static_cast<int>(kHostCpus.size()) - 1);
}

TEST(CpuTable, EveryRowIsFoundByEachOfItsKeys) {
    for (const HostCpu& cpu : kHostCpus) {
        const QString name = QString::fromLatin1(cpu.name);
        EXPECT_EQ(nv7::FindCpuByType(cpu.type), &cpu) << cpu.name;
        EXPECT_EQ(nv7::FindCpuByName(name), &cpu) << cpu.name;
        EXPECT_EQ(nv7::FindCpuByName(name.toUpper()), &cpu) << cpu.name;
        EXPECT_EQ(nv7::FindCpuByDialogIndex(cpu.dialogIndex), &cpu) << cpu.name;
        EXPECT_EQ(&nv7::CpuOfType(cpu.type), &cpu) << cpu.name;
        EXPECT_EQ(nv7::CpuDialogItems().value(cpu.dialogIndex),
                  QString::fromLatin1(cpu.productName));
    }
    EXPECT_EQ(nv7::CpuDialogItems().size(), static_cast<qsizetype>(kHostCpus.size()));
}

TEST(CpuTable, RefusesWhatNoRowHas) {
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

}  // namespace
