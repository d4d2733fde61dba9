/*
 * Answers questions about a CPU from the rows of one constant table, by linear search. The
 * pointers and references handed out point into that table, so callers never free them.
 */
#include "link/CpuTable.h"

#include <QStringList>

namespace nv7 {

const HostCpu* FindCpuByType(std::int32_t type) {
    for (const HostCpu& cpu : kHostCpus) {
        if (cpu.type == type)
            return &cpu;
    }
    return nullptr;
}

const HostCpu* FindCpuByName(const QString& name) {
    for (const HostCpu& cpu : kHostCpus) {
        if (name.compare(QLatin1String(cpu.name), Qt::CaseInsensitive) == 0)
            return &cpu;
    }
    return nullptr;
}

const HostCpu* FindCpuByDialogIndex(int index) {
    for (const HostCpu& cpu : kHostCpus) {
        if (cpu.dialogIndex == index)
            return &cpu;
    }
    return nullptr;
}

const HostCpu& CpuOfType(std::int32_t type) {
    if (const HostCpu* cpu = FindCpuByType(type))
        return *cpu;
    // Relies on the type of a default-constructed TFlashWrConfig having a row, as the result is
    // dereferenced untested.
    return *FindCpuByType(TFlashWrConfig{}.fCPUType);
}

QString CpuNameList(const QString& separator, const QString& lastSeparator,
                    const QString& defaultMark) {
    const std::int32_t defaultType = TFlashWrConfig{}.fCPUType;
    QString text;
    for (std::size_t i = 0; i < kHostCpus.size(); ++i) {
        if (i > 0)
            text += i + 1 == kHostCpus.size() ? lastSeparator : separator;
        text += QLatin1String(kHostCpus[i].name);
        if (kHostCpus[i].type == defaultType)
            text += defaultMark;
    }
    return text;
}

QStringList CpuDialogItems() {
    QStringList items;
    // Stops at the first index without a row, so the dialogIndex values must run from 0 without a
    // gap: 0, 1, 2 give RX630, RX63T, RX231.
    for (int index = 0; const HostCpu* cpu = FindCpuByDialogIndex(index); ++index)
        items << QLatin1String(cpu->productName);
    return items;
}

void TakeFixedRatios(TFlashWrConfig& config) {
    // Type 6 has no fixed ratios and keeps the configured ones; an unknown type is treated as the
    // default.
    if (const auto& fixed = CpuOfType(config.fCPUType).fixedRatios) {
        config.teibai1 = fixed->ratio1;
        config.teibai2 = fixed->ratio2;
    }
}

}  // namespace nv7
