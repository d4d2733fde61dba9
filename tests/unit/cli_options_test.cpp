// The command line's CPU and speed options, read from the tables, and the
// usage texts that name their choices.
#include <gtest/gtest.h>

#include <QString>

#include "cli/CommandOptions.h"
#include "link/CpuTable.h"
#include "link/LinkSpeeds.h"

namespace {

using nv7cli::bootSpeedOption;
using nv7cli::cpuOption;
using nv7cli::speedOption;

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

struct SpeedCase {
    const char* text;
    std::optional<int> link;
    std::optional<int> boot;
};

class SpeedOptions : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedOptions, TakeTheirTablesRates) {
    const SpeedCase& c = GetParam();
    EXPECT_EQ(speedOption(QString::fromLatin1(c.text)), c.link) << c.text;
    EXPECT_EQ(bootSpeedOption(QString::fromLatin1(c.text)), c.boot) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedOptions,
                         ::testing::Values(SpeedCase{"9600", 9600, 9600},
                                           SpeedCase{"19200", 19200, 19200},
                                           SpeedCase{"38400", 38400, 38400},
                                           SpeedCase{"57600", std::nullopt, 57600},
                                           SpeedCase{"115200", 115200, 115200},
                                           SpeedCase{"14400", std::nullopt, std::nullopt},
                                           SpeedCase{"0x4B00", std::nullopt, std::nullopt},
                                           SpeedCase{"", std::nullopt, std::nullopt},
                                           SpeedCase{"fast", std::nullopt, std::nullopt}));

// The texts an operator reads, made from the tables, as they were written
// out by hand before.
TEST(CliOptions, UsageAndErrorsNameTheTablesChoices) {
    EXPECT_EQ(nv7cli::usageText("[--cpu {cpu-choices}]\n  --cpu NAME  {cpu-names}\n"),
              QStringLiteral("[--cpu rx231|rx630|rx63t]\n  --cpu NAME  rx231 (default), rx630 "
                             "or rx63t\n"));
    EXPECT_EQ(nv7cli::usageText("no choices {here}"), QStringLiteral("no choices {here}"));
    EXPECT_EQ(nv7cli::cpuOptionError(), QStringLiteral("--cpu must be rx231, rx630 or rx63t"));
    EXPECT_EQ(nv7cli::speedOptionError(QStringLiteral("--speed")),
              QStringLiteral("--speed must be 9600, 19200, 38400 or 115200"));
    EXPECT_EQ(nv7cli::bootSpeedOptionError(QStringLiteral("--boot-speed")),
              QStringLiteral("--boot-speed must be 9600, 19200, 38400, 57600 or 115200"));
}

// The speeds in the help texts come from the speed table: each search's order,
// the defaults marked. A help line that the list makes longer than 80 columns
// goes on under the help column; the synopsis and lines without a list keep
// their own layout.
TEST(CliOptions, UsageNamesTheSpeedTablesAndWrapsOnlyTheLinesItFilled) {
    const std::string longPlain = "  --x  " + std::string(90, 'x');
    const std::string longSynopsis = "usage: tool [--cpu {cpu-choices}] " + std::string(60, 'y');
    struct Case {
        std::string usage;
        QString shown;
    } cases[] = {
        {"  --port  at {one-port-speeds} bit/s",
         "  --port  at 19200, 115200, 38400 and 9600 bit/s"},
        {"  --all  at {all-ports-speeds} bit/s", "  --all  at 9600, 19200, 38400 and 115200 bit/s"},
        {"  --speed BPS  speed {link-speeds}",
         "  --speed BPS  speed 9600, 19200 (default), 38400, 115200"},
        {"  --boot-speed BPS  boot-mode bit rate for erasing and writing: {boot-bit-rates}; the "
         "R/W "
         "link keeps its speed",
         "  --boot-speed BPS  boot-mode bit rate for erasing and writing: 9600, 19200\n"
         "                 (default), 38400, 57600 or 115200; the R/W link keeps its speed"},
        {longPlain, QString::fromStdString(longPlain)},
        {longSynopsis,
         QString::fromStdString(longSynopsis)
             .replace(QStringLiteral("{cpu-choices}"), QStringLiteral("rx231|rx630|rx63t"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage);
        const QString shown = nv7cli::usageText(c.usage.c_str());
        EXPECT_EQ(shown, c.shown);
        for (const QString& line : shown.split(QLatin1Char('\n'))) {
            if (c.usage.find('{') != std::string::npos && c.usage.rfind("  -", 0) == 0)
                EXPECT_LE(line.size(), 80) << line.toStdString();
        }
    }
}

}  // namespace
