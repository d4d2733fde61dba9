// nv7update-cli maint and boot against the device model on the simulated
// clock: each step is one run of the command line (parsed, run on the
// controller, port closed), the R/W keeping its state between runs.
#include <gtest/gtest.h>

#include <variant>

#include "cli/EngineerCommands.h"
#include "cli/ExitCodes.h"
#include "support/LineOrder.h"
#include "support/UpdateFixture.h"

namespace {

using nv7cli::EngineerMenu;

// One run of the command line within a scenario. The steps of a scenario act on the same simulated
// R/W, so what a step expects depends on the steps before it: a `kBoot` step can match the bit
// rate only after a `kMaint` "boot" step has switched the program mode.
struct Step {
    EngineerMenu menu;
    QStringList arguments;  // after --port COM1
    // The exit status: 0 when every item of the run ended OK, 1 when the run stopped at an NG.
    int status;
    QStringList shown;   // log lines the run shows, in this order among others
    QStringList absent;  // texts no line of the run may contain
};

struct Scenario {
    const char* name;
    // Handed unchanged to `RwSetup::faults` when the R/W is built, so they belong to the whole
    // scenario and not to one step.
    std::vector<std::string> faults;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `Scenario`. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

using nv7test::showsInOrder;

class CliMenus : public ::testing::TestWithParam<Scenario> {};

// Walks the steps in order. Parsing problems end the test with ASSERT, because there is then no
// request to run; the status and the lines are checked with EXPECT, so that the later steps still
// run and report.
TEST_P(CliMenus, EachRunEndsWithTheStatusItsLinesShow) {
    const Scenario& scenario = GetParam();
    nv7test::RwSetup setup;
    setup.faults = scenario.faults;
    // Built once, outside the loop. A new R/W for each step would lose the boot mode and the bit
    // rate that earlier steps set up.
    nv7test::SimulatedRw rw(setup);
    for (const Step& step : scenario.steps) {
        const QStringList arguments = QStringList{"--port", "COM1"} + step.arguments;
        const auto parsed = nv7cli::parseMenuArguments(step.menu, arguments);
        // `parseMenuArguments` returns a variant, either a request to run or an exit status.
        // `get_if` gives null for the second, and the ASSERT must come before `*request` is used.
        const auto* request = std::get_if<nv7cli::MenuRequest>(&parsed);
        ASSERT_NE(request, nullptr) << arguments.join(' ').toStdString();
        // Leaves only this run's lines in the memo. Lines of an earlier step could otherwise
        // satisfy `shown` or break `absent`.
        rw.memo.lines.clear();
        const int status = nv7cli::runMenuItems(step.menu, *request, *rw.cont);
        rw.cont->ClosePort();  // the run's process ends
        // Built after the run, so that a failure message holds the command line together with
        // everything the run wrote.
        const QString what = arguments.join(' ') + QStringLiteral(":\n") + rw.memo.all();
        EXPECT_EQ(status, step.status) << what.toStdString();
        // Other lines may stand between the expected ones; only their relative order counts.
        EXPECT_TRUE(showsInOrder(rw.memo.lines, step.shown)) << what.toStdString();
        for (const QString& text : step.absent)
            EXPECT_FALSE(rw.memo.all().contains(text)) << text.toStdString();
    }
}

const EngineerMenu kMaint = EngineerMenu::Maint;
const EngineerMenu kBoot = EngineerMenu::Boot;

// Each row is one R/W's history. In the first, "select-bit-rate" with 38400 moves the boot program
// to 38400, so "erase-status" at the default speed of 19200 ends with 1 and the same command with
// `--speed 38400` ends with 0. In the rows that stop early, `absent` holds the text of an item
// after the failed one, which proves that it was not run. The scenario names become test name
// suffixes, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Walks, CliMenus,
    ::testing::Values(
        Scenario{"IntoTheBootProgramAndAtItsNewRate",
                 {},
                 {{kMaint, {"rom"}, 0, {"Open COM1 : OK", "ROM Verision : OLD-1.000"}, {}},
                  {kMaint, {"boot"}, 0, {"Open COM1 : OK", "SetProgMode :  : OK"}, {}},
                  {kBoot,
                   {"bit-rate", "device-select"},
                   0,
                   {"OK: ビットレート合わせ込み", "OK: デバイス選択"},
                   {}},
                  {kBoot,
                   {"--boot-speed", "38400", "select-bit-rate"},
                   0,
                   {"OK: 新ビットレート選択"},
                   {}},
                  // The port must follow the boot program to its new rate.
                  {kBoot, {"erase-status"}, 1, {"NG: 書き込み消去ステータス遷移"}, {}},
                  {kBoot,
                   {"--speed", "38400", "erase-status"},
                   0,
                   {"OK: 書き込み消去ステータス遷移"},
                   {}}}},
        Scenario{"TheRomVersionUnanswered",
                 {"noanswer:rw-90"},
                 {{kMaint, {"rom"}, 1, {"Open COM1 : OK"}, {"ROM Verision"}}}},
        Scenario{"TheEepromInitialisationRefused",
                 {"error:rw-71"},
                 {{kMaint,
                   {"init-data", "init", "rom"},
                   1,
                   {"EEPROM_FACTALLDATA : OK", "TxInitEEPROM : NG"},
                   {"ROM Verision"}}}},
        // The window shows OK for a refused switch, so the run ends OK; the
        // boot program is then not there to match the bit rate.
        Scenario{"TheProgramModeSwitchRefused",
                 {"refuse"},
                 {{kMaint, {"boot"}, 0, {"SetProgMode :  : OK"}, {}},
                  {kBoot, {"bit-rate"}, 1, {"NG: ビットレート合わせ込み"}, {}}}},
        Scenario{"ARunStopsAtItsFirstNg",
                 {"noanswer:boot-20"},
                 {{kMaint, {"boot"}, 0, {"SetProgMode :  : OK"}, {}},
                  {kBoot,
                   {"bit-rate", "support-device", "device-select"},
                   1,
                   {"OK: ビットレート合わせ込み", "NG: サポートデバイス問い合わせ "},
                   {"デバイス選択"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit status is the step's result: the lines a step writes never decide
// it, so rewording a line cannot turn an NG into an OK.
struct ResultCase {
    const char* command;
    int status;
};

// Text and result contradict each other on purpose: a runner that judged by the "NG:" prefix would
// return 1 here instead of 0.
bool okSayingNg(nv7::MenuSession& run) {
    run.log().WriteLog(QStringLiteral("NG: looks like a failure"), true);
    return true;
}
// The opposite contradiction, with OK both at the start and at the end of the line, so that
// neither a prefix nor a suffix check could pass unnoticed.
bool ngSayingOk(nv7::MenuSession& run) {
    run.log().WriteLog(QStringLiteral("OK: looks fine : OK"), true);
    return false;
}
// Covers a failure that leaves no line to judge by.
bool ngSayingNothing(nv7::MenuSession&) {
    return false;
}

// Calls `runTableItems` with a table of its own, so the three handlers above stand in for real
// commands and no command line is parsed.
TEST(CliMenuResults, TheExitStatusIsTheStepsResultWhateverItsLog) {
    const nv7::HiddenMenu table{
        "boot",
        {},
        {{"MnOkSayingNg", "a", nullptr, false, "ok-saying-ng", "", "", okSayingNg},
         {"MnNgSayingOk", "b", nullptr, false, "ng-saying-ok", "", "", ngSayingOk},
         {"MnNgSayingNothing", "c", nullptr, false, "ng-saying-nothing", "", "", ngSayingNothing}},
        true,
        true,
    };
    // A handler's true becomes 0 and its false becomes 1. The names must match the command texts
    // in the table.
    const ResultCase cases[] = {{"ok-saying-ng", 0}, {"ng-saying-ok", 1}, {"ng-saying-nothing", 1}};
    nv7test::SimulatedRw rw(nv7test::RwSetup{});
    for (const ResultCase& c : cases) {
        nv7cli::MenuRequest request;
        // The port as a number, as parsing would deliver it: "COM1" is 1.
        request.port = 1;
        request.commands = QStringList{QString::fromUtf8(c.command)};
        EXPECT_EQ(nv7cli::runTableItems(table, request, *rw.cont), c.status) << c.command;
        // The R/W is shared by the cases, and each run is meant to start with a closed port.
        rw.cont->ClosePort();
    }
}

// Opens nothing itself. Its line is a marker, counted to find out how often the runner called the
// item.
bool opensThePort(nv7::MenuSession& run) {
    run.log().WriteLog(QStringLiteral("opens the port"), true);
    return true;
}
bool anotherStep(nv7::MenuSession& run) {
    run.log().WriteLog(QStringLiteral("another step"), true);
    return true;
}

struct OpenerCase {
    QStringList commands;
    int opens;  // runs of the item that opens the port
};

// A run opens the port once: with the item the table marks as opening it,
// before the first command unless that command is the one.
TEST(CliMenuResults, TheTableSaysWhichItemOpensThePort) {
    // The opener is second in the table on purpose: when it runs ahead of "another", that comes
    // from `kOpensPort` and not from its place.
    const nv7::HiddenMenu table{
        "maint",
        {},
        {{"MnAnother", "a", nullptr, false, "another", "", "", anotherStep},
         {"MnOpener", "b", nullptr, false, "opener", "", "", opensThePort, nv7::kOpensPort}},
        false,
    };
    // With {"another"} the opener is put in front, which gives 1. With {"opener", "another"} it is
    // already the first command and is not added, so again 1. With {"another", "opener"} it runs
    // once in front and once more as the second command, which gives 2.
    const OpenerCase cases[] = {
        {{"another"}, 1},
        {{"opener"}, 1},
        {{"opener", "another"}, 1},
        {{"another", "opener"}, 2},
    };
    nv7test::SimulatedRw rw(nv7test::RwSetup{});
    for (const OpenerCase& c : cases) {
        rw.memo.lines.clear();
        nv7cli::MenuRequest request;
        request.port = 1;
        request.commands = c.commands;
        EXPECT_EQ(nv7cli::runTableItems(table, request, *rw.cont), nv7cli::kExitOk);
        // `filter` keeps the lines that contain the text, so its size is the number of runs of the
        // item.
        EXPECT_EQ(rw.memo.lines.filter(QStringLiteral("opens the port")).size(), c.opens)
            << c.commands.join(' ').toStdString();
        // The added opener must neither replace nor repeat the commands asked for: "another" runs
        // as often as the request names it, which is 0 times for {"opener"}.
        EXPECT_EQ(rw.memo.lines.filter(QStringLiteral("another step")).size(),
                  c.commands.count(QStringLiteral("another")))
            << c.commands.join(' ').toStdString();
    }
}

struct UsageCase {
    EngineerMenu menu;
    QStringList arguments;
    int status;
};

// Bad command lines end before any port is touched; help ends OK.
TEST(CliMenuArguments, RefusesWhatTheMenusCannotTake) {
    // COM256 is one above the highest port that the accepting test below uses. One refused item
    // refuses the whole line, as in "bit-rate version support-device", so nothing is run halfway.
    // With `--help` a known item gives 0 without a port, even "version", which is refused
    // otherwise; an unknown item still gives 2.
    const UsageCase cases[] = {
        {kMaint, {}, 2},
        {kMaint, {"--port", "COM1"}, 2},
        {kMaint, {"rom"}, 2},
        {kMaint, {"--port", "COM256", "rom"}, 2},
        {kMaint, {"--port", "com1", "rom"}, 2},
        {kMaint, {"--port", "COM1", "bit-rate"}, 2},
        {kMaint, {"--port", "COM1", "--scan-mode", "init"}, 2},
        {kMaint, {"--port", "COM1", "--boot-speed", "38400", "rom"}, 2},
        {kMaint, {"--port", "COM1", "--cpu", "rx64m", "rom"}, 2},
        {kMaint, {"--port", "COM1", "--log", "", "rom"}, 2},
        {kMaint, {"--port", "COM1", "--log", "a", "--log", "b", "rom"}, 2},
        {kBoot, {"--port", "COM1", "boot"}, 2},
        {kBoot, {"--port", "COM1", "--speed", "4800", "id-check"}, 2},
        {kBoot, {"--port", "COM1", "--speed", "", "id-check"}, 2},
        {kBoot, {"--port", "COM1", "--speed", "19200x", "id-check"}, 2},
        {kBoot, {"--port", "COM1", "--boot-speed", "57600", "id-check"}, 2},
        {kBoot, {"--port", "COM1", "--boot-speed", "-19200", "select-bit-rate"}, 2},
        // Items that send nothing: an OK from them would tell nothing.
        {kBoot, {"--port", "COM1", "version"}, 2},
        {kBoot, {"--port", "COM1", "read-status"}, 2},
        {kBoot, {"--port", "COM1", "erase-all"}, 2},
        {kBoot, {"--port", "COM1", "clear-status"}, 2},
        {kBoot, {"--port", "COM1", "prog-mode"}, 2},
        {kBoot, {"--port", "COM1", "restart"}, 2},
        {kBoot, {"--port", "COM1", "crc"}, 2},
        {kBoot, {"--port", "COM1", "bit-rate", "version", "support-device"}, 2},
        {kBoot, {"version", "--help"}, 0},
        {kMaint, {"--help"}, 0},
        {kBoot, {"memory-read", "--help"}, 0},
        {kBoot, {"bogus", "--help"}, 2},
    };
    for (const UsageCase& c : cases) {
        const auto parsed = nv7cli::parseMenuArguments(c.menu, c.arguments);
        // The other alternative of the variant. Null means the line was accepted as a request,
        // which is the failure this test looks for.
        const int* status = std::get_if<int>(&parsed);
        ASSERT_NE(status, nullptr) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(*status, c.status) << c.arguments.join(' ').toStdString();
    }
}

struct RequestCase {
    EngineerMenu menu;
    QStringList arguments;
    nv7cli::MenuRequest expected;
};

TEST(CliMenuArguments, TakesTheParametersTheWindowReadsFromItsSettings) {
    // Takes every compared field as an argument, so a row has to spell out the defaults it expects
    // instead of inheriting them from `MenuRequest`.
    const auto request = [](int port, QStringList commands, std::int32_t speed,
                            std::int32_t bootSpeed, int cpu, bool scan) {
        nv7cli::MenuRequest r;
        r.port = port;
        r.commands = commands;
        r.speed = speed;
        r.bootSpeed = bootSpeed;
        r.cpuType = cpu;
        r.scanMode = scan;
        return r;
    };
    // Left out, both speeds are 19200, the CPU is 5 and the scan mode is off. Options may stand
    // before, between or after the commands, CPU names are taken in either case, and a repeated
    // command stays in the list twice.
    const RequestCase cases[] = {
        {kMaint,
         {"--port", "COM3", "open", "rom", "close"},
         request(3, {"open", "rom", "close"}, 19200, 19200, 5, false)},
        {kMaint,
         {"fact-init", "--scan-mode", "--port", "COM255", "--cpu", "RX63T"},
         request(255, {"fact-init"}, 19200, 19200, 7, true)},
        {kBoot,
         {"--port", "COM1", "--speed", "57600", "id-check", "id-check"},
         request(1, {"id-check", "id-check"}, 57600, 19200, 5, false)},
        {kBoot,
         {"--port", "COM1", "--boot-speed", "115200", "command-check", "--cpu", "rx630"},
         request(1, {"command-check"}, 19200, 115200, 6, false)},
    };
    for (const RequestCase& c : cases) {
        const auto parsed = nv7cli::parseMenuArguments(c.menu, c.arguments);
        const auto* got = std::get_if<nv7cli::MenuRequest>(&parsed);
        ASSERT_NE(got, nullptr) << c.arguments.join(' ').toStdString();
        // Compared field by field, so a failure names the field. A field added to `MenuRequest`
        // goes unchecked until it gets a line here.
        EXPECT_EQ(got->port, c.expected.port);
        EXPECT_EQ(got->commands, c.expected.commands);
        EXPECT_EQ(got->speed, c.expected.speed);
        EXPECT_EQ(got->bootSpeed, c.expected.bootSpeed);
        EXPECT_EQ(got->cpuType, c.expected.cpuType);
        EXPECT_EQ(got->scanMode, c.expected.scanMode);
    }
}

struct BootFailureCase {
    const char* name;
    std::vector<std::string> faults;
    bool intoBootMode;  // "maint boot" first
    QStringList arguments;
    // A part of the expected reason, not all of it, in UTF-8.
    const char* reason;
};

// A boot command that ends NG says why: the boot program's error code with
// the engineering menu's text for it, or that the R/W is not in boot mode.
TEST(CliBootFailures, SayTheErrorCodeOrThatTheRwIsNotInBootMode) {
    // The last number of an "error:" fault is the code that the reason must show, 21 or 54. In the
    // rows that enter boot mode "bit-rate" comes first, so that the failure belongs to the command
    // after it.
    const BootFailureCase cases[] = {
        {"firmware running", {}, false, {"--speed", "19200", "support-device"}, "not in boot mode"},
        {"error response to an inquiry",
         {"error:boot-20::21"},
         true,
         {"bit-rate", "support-device"},
         "error code 21 (デバイスコード不一致エラー)"},
        {"error response to a selection",
         {"error:boot-10::54"},
         true,
         {"bit-rate", "device-select"},
         "error code 54 (選択処理エラー)"},
        {"silent boot program",
         {"noanswer:boot-20"},
         true,
         {"bit-rate", "support-device"},
         "no answer: the R/W is not in boot mode"},
    };
    for (const BootFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        nv7test::RwSetup setup;
        setup.faults = c.faults;
        // New for each case, since the boot mode and the faults of one case must not reach the
        // next.
        nv7test::SimulatedRw rw(setup);
        if (c.intoBootMode) {
            const auto into = nv7cli::parseMenuArguments(kMaint, {"--port", "COM1", "boot"});
            // `std::get` throws if the line was refused, which is enough for a fixed command line
            // known to parse. If the switch fails, the case has no boot program to question, hence
            // the ASSERT.
            ASSERT_EQ(nv7cli::runMenuItems(kMaint, std::get<nv7cli::MenuRequest>(into), *rw.cont),
                      nv7cli::kExitOk);
            rw.cont->ClosePort();
        }
        const auto parsed =
            nv7cli::parseMenuArguments(kBoot, QStringList{"--port", "COM1"} + c.arguments);
        const auto* request = std::get_if<nv7cli::MenuRequest>(&parsed);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(nv7cli::runMenuItems(kBoot, *request, *rw.cont), nv7cli::kExitFailed);
        // Read from the controller that ran the commands, before anything else is run on it.
        const QString reason = nv7cli::bootFailureReason(*rw.cont);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
}

}  // namespace
