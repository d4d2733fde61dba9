// The command line's CPU option, read from the CPU table, and the usage
// texts that name its choices.
#include <gtest/gtest.h>

#include <QString>

#include "cli/CommandOptions.h"
#include "link/CpuTable.h"

namespace {

using nv7cli::cpuOption;

// Every name of the table is taken in any case; nothing else is.
TEST(CliOptions, CpuTakesTheTableNamesOnly) {
    for (const nv7::HostCpu& cpu : nv7::kHostCpus) {
        const QString name = QString::fromLatin1(cpu.name);
        EXPECT_EQ(cpuOption(name), cpu.type) << cpu.name;
        EXPECT_EQ(cpuOption(name.toUpper()), cpu.type) << cpu.name;
    }
    for (const char* text : {"", "5", "rx", "rx999", "RX231X"})
        EXPECT_EQ(cpuOption(QString::fromLatin1(text)), std::nullopt) << text;
}

// The texts an operator reads, made from the tables, as they were written
// out by hand before.
TEST(CliOptions, UsageAndErrorsNameTheTablesChoices) {
    EXPECT_EQ(nv7cli::usageText("[--cpu {cpu-choices}]\n  --cpu NAME  {cpu-names}\n"),
              QStringLiteral("[--cpu rx231|rx630|rx63t]\n  --cpu NAME  rx231 (default), rx630 "
                             "or rx63t\n"));
    EXPECT_EQ(nv7cli::usageText("no choices {here}"), QStringLiteral("no choices {here}"));
    EXPECT_EQ(nv7cli::cpuOptionError(), QStringLiteral("--cpu must be rx231, rx630 or rx63t"));
}

}  // namespace
