// The fault matrix: every step of the update that talks to the device, hit
// by every fault kind of the device model, in normal and re-write runs, on
// the RX231 and the RX63T, over the wire-timed line on the simulated clock.
//
// A cell fails on an OK over a flash that does not hold the image (or will
// not start it), a run past its bound, a crash, a failure class other than
// the step's, advice that is not the class's, or a device that a following
// run (after a power cycle, re-write mode when the device comes up in its
// user boot program) cannot bring back.
//
// Each gtest case checks that its rows stand in docs/fault-matrix.md; the
// whole binary writes the full table to fault-matrix.md in the build
// directory. After a change of behaviour, regenerate the committed copy:
//   build/tests/fault_matrix_tests && cp build/fault-matrix.md docs/
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "sim/model/FirmwareLayout.h"
#include "support/UpdateFixture.h"

namespace {

using nv7sim::Cpu;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

enum class Run { Normal, Rewrite, RewriteBoard };

const char* runName(Run run) {
    switch (run) {
        case Run::Normal:
            return "normal";
        case Run::Rewrite:
            return "re-write";
        default:
            return "re-write via board";
    }
}

// Where a fault lands. The occurrence counts from the start of the update
// (faults are armed after the search or the re-write preparation).
enum class Where {
    SpeedChange,      // rw-10:1, DousaModeSet with the save flag
    SpeedRestart,     // rw-9D:1, the R/W's restart into the new speed (no reply)
    ModelCheck,       // rw-93:1
    ProgramMode,      // rw-9B:1
    BoardUpdateUart,  // ifb-04:2, the board's update UART (the first call's answer is dropped)
    BoardSysMode,     // ifb-04:3
    MatchByte,        // boot-00:1
    MatchConfirm,     // boot-55:1
    DeviceSelect,     // boot-10:1
    ClockInquiry,     // boot-21:1, RX63x only
    ClockSelect,      // boot-11:1, RX63x only
    NewBitRate,       // boot-3F:1
    NewBitRateCheck,  // boot-06:1, the confirmation at the new bit rate
    Transition,       // boot-40:1
    IdCode,           // boot-60:1
    BlankCheck,       // boot-4D:1
    EraseSelect,      // boot-48:1
    FirstErase,       // boot-59:1 / boot-58:1
    EraseEnd,         // boot-59@FFFFFFFF / boot-58@FF
    WriteSelect,      // boot-43:1
    FirstBlock,       // boot-50 at the first non-blank block
    MiddleBlock,      // boot-50 at the middle one
    LastBlock,        // boot-50 at the last one
    ProgrammingEnd,   // boot-50@FFFFFFFF
    CrcQuery,         // boot-9F:1
    BootRestart,      // boot-9D:1, out of the user boot program
    RestoreSpeed,     // rw-10:3, the saved speed back (calls 1 and 2 are the speed change)
    RestoreModel,     // rw-93:2, the model check at the restored speed
    BoardRestore,     // ifb-04:4, the board's UART back
    Version,          // rw-90, the version query at the end
};

// The failure class a step's fault must end in when the run ends NG.
// Set-up steps (link, program mode, the boot program's selections and bit
// rate) are class 0; the transition to the programming/erasure state is part
// of the ID check (1); the blank check and the erasure are 2; the selection
// of the user area, every block and the end of programming are 3, since an
// unanswered end leaves the firmware unmarked; the CRC is 4; a board that
// keeps its update setting is 6. The speed restore and the version query
// only come after the flash is done: their failure is class 0.
struct Step {
    const char* name;
    Where where;
    int failClass;
};

const Step kSteps[] = {
    {"speed change (rw-10)", Where::SpeedChange, 0},
    {"speed restart (rw-9D)", Where::SpeedRestart, 0},
    {"model check (rw-93)", Where::ModelCheck, 0},
    {"program mode (rw-9B)", Where::ProgramMode, 0},
    {"board update UART (ifb-04 #2)", Where::BoardUpdateUart, 0},
    {"board system mode (ifb-04 #3)", Where::BoardSysMode, 0},
    {"bit-rate match (boot-00)", Where::MatchByte, 0},
    {"bit-rate confirm (boot-55)", Where::MatchConfirm, 0},
    {"device select (boot-10)", Where::DeviceSelect, 0},
    {"clock mode inquiry (boot-21)", Where::ClockInquiry, 0},
    {"clock mode select (boot-11)", Where::ClockSelect, 0},
    {"new bit rate (boot-3F)", Where::NewBitRate, 0},
    {"new bit rate confirm (boot-06)", Where::NewBitRateCheck, 0},
    {"state transition (boot-40)", Where::Transition, 1},
    {"ID code (boot-60)", Where::IdCode, 1},
    {"blank check (boot-4D)", Where::BlankCheck, 2},
    {"erase select (boot-48)", Where::EraseSelect, 2},
    {"first erase block", Where::FirstErase, 2},
    {"end of erasure", Where::EraseEnd, 2},
    {"write select (boot-43)", Where::WriteSelect, 3},
    {"first block (boot-50)", Where::FirstBlock, 3},
    {"middle block (boot-50)", Where::MiddleBlock, 3},
    {"last block (boot-50)", Where::LastBlock, 3},
    {"end of programming (boot-50@FFFFFFFF)", Where::ProgrammingEnd, 3},
    {"CRC query (boot-9F)", Where::CrcQuery, 4},
    {"user boot restart (boot-9D)", Where::BootRestart, 0},
    {"speed restore (rw-10 #3)", Where::RestoreSpeed, 0},
    {"model check after restore (rw-93 #2)", Where::RestoreModel, 0},
    {"board restore (ifb-04 #4)", Where::BoardRestore, 6},
    {"version query (rw-90)", Where::Version, 0},
};

// Through a board that took its update setting, a line that is gone cannot
// restore the board either, and a failed board restore replaces the class of
// an earlier failure. A line lost before the board took it leaves nothing to
// restore.
int expectedClass(const Step& step, Run run, const std::string& kind) {
    const bool boardPrepared = run == Run::RewriteBoard && step.where != Where::BoardUpdateUart;
    return boardPrepared && kind == "drop" ? 6 : step.failClass;
}

bool stepApplies(Where where, Run run, Cpu cpu) {
    switch (where) {
        case Where::SpeedChange:
        case Where::SpeedRestart:
        case Where::ModelCheck:
        case Where::ProgramMode:
        case Where::RestoreSpeed:
        case Where::RestoreModel:
            return run == Run::Normal;
        case Where::BoardUpdateUart:
        case Where::BoardSysMode:
        case Where::BoardRestore:
            return run == Run::RewriteBoard;
        case Where::ClockInquiry:
        case Where::ClockSelect:
            return cpu != Cpu::RX231;
        default:
            return true;
    }
}

struct Blocks {
    std::uint32_t first = 0, middle = 0, last = 0;
};

// The addresses of the first, middle and last non-blank 256-byte blocks of
// the image below the user boot program: the blocks the tool programs.
Blocks programmedBlocks(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint32_t> addresses;
    const std::size_t span = nv7sim::layout::kUserBootStart - nv7sim::layout::kWindowStart;
    for (std::size_t offset = 0; offset < span; offset += 256) {
        const auto begin = image.begin() + static_cast<std::ptrdiff_t>(offset);
        if (std::any_of(begin, begin + 256, [](std::uint8_t b) { return b != 0xFF; }))
            addresses.push_back(nv7sim::layout::kWindowStart + static_cast<std::uint32_t>(offset));
    }
    return {addresses.front(), addresses[addresses.size() / 2], addresses.back()};
}

std::string hex(std::uint32_t value) {
    std::ostringstream out;
    out << std::uppercase << std::hex << value;
    return out.str();
}

std::string target(Where where, Run run, Cpu cpu, const Blocks& blocks) {
    const bool byAddress = cpu == Cpu::RX231;
    switch (where) {
        case Where::SpeedChange:
            return "rw-10:1";
        case Where::SpeedRestart:
            return "rw-9D:1";
        case Where::ModelCheck:
            return "rw-93:1";
        case Where::ProgramMode:
            return "rw-9B:1";
        case Where::BoardUpdateUart:
            return "ifb-04:2";
        case Where::BoardSysMode:
            return "ifb-04:3";
        case Where::MatchByte:
            return "boot-00:1";
        case Where::MatchConfirm:
            return "boot-55:1";
        case Where::DeviceSelect:
            return "boot-10:1";
        case Where::ClockInquiry:
            return "boot-21:1";
        case Where::ClockSelect:
            return "boot-11:1";
        case Where::NewBitRate:
            return "boot-3F:1";
        case Where::NewBitRateCheck:
            return "boot-06:1";
        case Where::Transition:
            return "boot-40:1";
        case Where::IdCode:
            return "boot-60:1";
        case Where::BlankCheck:
            return "boot-4D:1";
        case Where::EraseSelect:
            return "boot-48:1";
        case Where::FirstErase:
            return byAddress ? "boot-59:1" : "boot-58:1";
        case Where::EraseEnd:
            return byAddress ? "boot-59@FFFFFFFF:1" : "boot-58@FF:1";
        case Where::WriteSelect:
            return "boot-43:1";
        case Where::FirstBlock:
            return "boot-50@" + hex(blocks.first) + ":1";
        case Where::MiddleBlock:
            return "boot-50@" + hex(blocks.middle) + ":1";
        case Where::LastBlock:
            return "boot-50@" + hex(blocks.last) + ":1";
        case Where::ProgrammingEnd:
            return "boot-50@FFFFFFFF:1";
        case Where::CrcQuery:
            return "boot-9F:1";
        case Where::BootRestart:
            return "boot-9D:1";
        case Where::RestoreSpeed:
            return "rw-10:3";
        case Where::RestoreModel:
            return "rw-93:2";
        case Where::BoardRestore:
            return "ifb-04:4";
        case Where::Version:
            // Through a board the restore's search asks for the version first.
            return run == Run::RewriteBoard ? "rw-90:2" : "rw-90:1";
    }
    return {};
}

// The fault kinds of the device model; the step-bound ones only where they
// can fire. A cut reply loses its last byte: the reply a host most easily
// takes for whole.
std::vector<std::string> kindsFor(Where where) {
    std::vector<std::string> kinds = {"noanswer", "error", "badsum", "cut", "drop"};
    if (where == Where::CrcQuery)
        kinds.push_back("badcrc");
    if (where == Where::ModelCheck || where == Where::RestoreModel)
        kinds.push_back("model");
    if (where == Where::ProgramMode)
        kinds.push_back("refuse");
    return kinds;
}

struct Cell {
    std::string kind;
    bool fired = false;
    bool ok = false;
    int failClass = 0;
    QString advice;
    bool holdsImage = false;
    bool firmwareStarts = false;
    std::uint64_t simulatedMs = 0;
    double realSeconds = 0;
    QString recovery;
    bool recovered = false;
};

constexpr std::uint64_t kSimulatedBoundMs = 600'000;  // a good run takes about 4 minutes
constexpr double kRealBoundSeconds = 10.0;            // a hang, not a slow machine

// Which advice the log ends with, by the class whose lines they are.
QString adviceKey(const QStringList& log, bool ok, bool* matchesClass, int failClass) {
    *matchesClass = true;
    if (ok)
        return QStringLiteral("-");
    QStringList lines = log;
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    QString extra;
    if (!lines.isEmpty() && lines.back().startsWith(QStringLiteral("アクセス設定ファイル"))) {
        lines.removeLast();
        extra = QStringLiteral(" + access file");
    }
    for (int c : {0, 3, 1}) {  // the longest first: class 0 ends like class 1
        const QStringList advice =
            nv7::UpdateSequence::AdviceLines(static_cast<nv7::FailureClass>(c));
        if (lines.size() >= advice.size() && lines.mid(lines.size() - advice.size()) == advice) {
            *matchesClass = advice == nv7::UpdateSequence::AdviceLines(
                                          static_cast<nv7::FailureClass>(failClass));
            switch (c) {
                case 3:
                    return QStringLiteral("re-write") + extra;
                case 1:
                    return QStringLiteral("retry") + extra;
                default:
                    return QStringLiteral("check, retry") + extra;
            }
        }
    }
    *matchesClass = false;
    return QStringLiteral("none");
}

// A failed write that leaves the device in its user boot program, as a
// re-write run finds it.
void leaveInUserBoot(SimulatedRw& rw) {
    std::string problem;
    rw.device->setFaults({*nv7sim::parseFaultSpec("error:boot-50:40:53", &problem)});
    rw.Sequence().RunUpdate();
    rw.device->powerCycle(rw.clock.now());
    rw.device->setFaults({});
}

void resetRecords(SimulatedRw& rw) {
    rw.memo.clear();
    rw.ui.verdicts.clear();
    rw.ui.sounds.clear();
    rw.ui.powerCyclePrompts = 0;
    rw.box.messages.clear();
}

// After a failed or doubtful run: power off and on (the adapter plugged in
// again), then what the advice leads to: a re-write run when the device came
// up in its user boot program, else a normal one.
void recover(SimulatedRw& rw, Cell& cell) {
    rw.device->setFaults({});
    rw.device->reconnectLine();
    rw.device->powerCycle(rw.clock.now());
    rw.clock.advance(1000);
    resetRecords(rw);
    bool ok = false;
    if (rw.device->mode() == nv7sim::Mode::UserBootProgram) {
        rw.PrepareRewrite();
        ok = rw.cont->LinkReady && rw.Sequence().RunUpdate();
        cell.recovery = QStringLiteral("re-write ");
    } else {
        rw.cont->ReWriteMode = false;
        rw.display.IfbFound = false;
        ok = rw.SearchAndEvaluate() && rw.Sequence().RunUpdate();
        cell.recovery = QStringLiteral("normal ");
    }
    cell.recovered = ok && rw.FlashHoldsImage() && rw.device->firmwareValid();
    cell.recovery += cell.recovered ? QStringLiteral("OK") : QStringLiteral("NG");
}

Cell runCell(Run run, Cpu cpu, const Step& step, const std::string& kind) {
    Cell cell;
    cell.kind = kind;
    RwSetup setup;
    setup.cpu = cpu;
    setup.interfaceBoard = run == Run::RewriteBoard;
    SimulatedRw rw(setup);
    EXPECT_TRUE(rw.SearchAndEvaluate()) << rw.memo.all().toStdString();
    if (run != Run::Normal) {
        leaveInUserBoot(rw);
        rw.PrepareRewrite();
        EXPECT_TRUE(rw.cont->LinkReady);
        EXPECT_EQ(rw.display.IfbFound, run == Run::RewriteBoard);
    }
    resetRecords(rw);
    const std::string text =
        kind + ":" + target(step.where, run, cpu, programmedBlocks(rw.newFirmware));
    std::string problem;
    const auto fault = nv7sim::parseFaultSpec(text, &problem);
    EXPECT_TRUE(fault) << problem;
    if (!fault)
        return cell;
    rw.device->setFaults({*fault});
    rw.device->setTraceSink([&cell](const std::string& line) {
        if (line.find(" -- fault ") != std::string::npos)
            cell.fired = true;
    });

    const std::uint64_t start = rw.clock.now();
    const auto realStart = std::chrono::steady_clock::now();
    cell.ok = rw.Sequence().RunUpdate();
    cell.realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    cell.simulatedMs = rw.clock.now() - start;
    cell.failClass = static_cast<int>(rw.state.FailClass);  // the matrix prints the number
    cell.holdsImage = rw.FlashHoldsImage();
    cell.firmwareStarts = rw.device->firmwareValid();
    bool adviceMatches = false;
    cell.advice = adviceKey(rw.memo.lines, cell.ok, &adviceMatches, cell.failClass);
    rw.device->setTraceSink({});

    const std::string where = std::string(runName(run)) + " / " + step.name + " / " + text;
    EXPECT_EQ(rw.ui.verdicts, QStringList{cell.ok ? QStringLiteral("OK") : QStringLiteral("NG")})
        << where;
    if (cell.ok) {
        EXPECT_TRUE(cell.holdsImage && cell.firmwareStarts) << "false OK: " << where << "\n"
                                                            << rw.memo.all().toStdString();
    } else {
        EXPECT_EQ(cell.failClass, expectedClass(step, run, kind))
            << "wrong class: " << where << "\n"
            << rw.memo.all().toStdString();
        EXPECT_TRUE(adviceMatches) << "advice: " << where << "\n" << rw.memo.all().toStdString();
    }
    EXPECT_LT(cell.simulatedMs, kSimulatedBoundMs) << "bound: " << where;
    EXPECT_LT(cell.realSeconds, kRealBoundSeconds) << "hang: " << where;

    if (cell.ok && cell.holdsImage && cell.firmwareStarts) {
        cell.recovery = QStringLiteral("not needed");
        cell.recovered = true;
    } else {
        recover(rw, cell);
        EXPECT_TRUE(cell.recovered) << "not recovered: " << where << "\n"
                                    << rw.memo.all().toStdString();
    }
    return cell;
}

std::string row(Run run, Cpu cpu, const Step& step, const Cell& cell) {
    auto yesNo = [](bool b) { return b ? "yes" : "no"; };
    std::ostringstream out;
    out << "| " << runName(run) << " | " << (cpu == Cpu::RX231 ? "RX231" : "RX63T") << " | "
        << step.name << " | " << cell.kind << " | ";
    if (!cell.fired) {
        out << "n/a | | | | | | |";
        return out.str();
    }
    out << (cell.ok ? "OK" : "NG") << " | "
        << (cell.ok ? std::string("-") : std::to_string(cell.failClass)) << " | "
        << cell.advice.toStdString() << " | " << yesNo(cell.holdsImage) << " | "
        << yesNo(cell.firmwareStarts) << " | " << (cell.simulatedMs + 500) / 1000 << " s | "
        << cell.recovery.toStdString() << " |";
    return out.str();
}

const char* kHeader =
    "| run | CPU | step | fault | verdict | class | advice | flash holds image | firmware "
    "starts | simulated time | following run |\n"
    "|---|---|---|---|---|---|---|---|---|---|---|\n";

// Rows by their place in the table, gathered over the cases of this process.
std::map<std::tuple<int, int, int, std::size_t>, std::string>& collectedRows() {
    static std::map<std::tuple<int, int, int, std::size_t>, std::string> rows;
    return rows;
}

std::string committedMatrix() {
    std::ifstream in(NV7_SOURCE_DIR "/docs/fault-matrix.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MatrixCase {
    Run run;
    Cpu cpu;
    std::size_t step;  // index into kSteps
};

void PrintTo(const MatrixCase& c, std::ostream* os) {
    *os << runName(c.run) << " " << kSteps[c.step].name;
}

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrix, NoFalseOkNoHangRightClassAndRecoverable) {
    const MatrixCase& c = GetParam();
    const Step& step = kSteps[c.step];
    const std::string committed = committedMatrix();
    const auto kinds = kindsFor(step.where);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Cell cell = runCell(c.run, c.cpu, step, kinds[k]);
        const std::string line = row(c.run, c.cpu, step, cell);
        collectedRows()[{static_cast<int>(c.run), static_cast<int>(c.cpu), static_cast<int>(c.step),
                         k}] = line;
        EXPECT_NE(committed.find(line + "\n"), std::string::npos)
            << "docs/fault-matrix.md is out of date; regenerate it (see the top of "
               "tests/component/fault_matrix_test.cpp). Row now:\n"
            << line;
    }
}

std::vector<MatrixCase> allCases() {
    std::vector<MatrixCase> cases;
    const std::pair<Run, Cpu> runs[] = {{Run::Normal, Cpu::RX231},
                                        {Run::Normal, Cpu::RX63T},
                                        {Run::Rewrite, Cpu::RX231},
                                        {Run::Rewrite, Cpu::RX63T},
                                        {Run::RewriteBoard, Cpu::RX231}};
    for (const auto& [run, cpu] : runs) {
        for (std::size_t s = 0; s < std::size(kSteps); ++s) {
            if (stepApplies(kSteps[s].where, run, cpu))
                cases.push_back({run, cpu, s});
        }
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<MatrixCase>& info) {
    const MatrixCase& c = info.param;
    std::string name = c.run == Run::Normal    ? "Normal"
                       : c.run == Run::Rewrite ? "Rewrite"
                                               : "RewriteBoard";
    name += c.cpu == Cpu::RX231 ? "Rx231_" : "Rx63t_";
    for (const char* p = kSteps[c.step].name; *p && *p != '('; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(allCases()), caseName);

// When the whole matrix ran in this process, its table goes to the build
// directory, ready to be copied over the committed one.
class MatrixWriter : public ::testing::Environment {
  public:
    void TearDown() override {
        std::size_t expected = 0;
        for (const MatrixCase& c : allCases())
            expected += kindsFor(kSteps[c.step].where).size();
        if (collectedRows().size() != expected)
            return;
        std::ofstream out(NV7_BIN_DIR "/../fault-matrix.md");
        out << "# Fault matrix\n\n"
               "Every step of the update that talks to the device, hit by every fault kind of "
               "the device model (`sim/README.md`), in normal and re-write runs, on the RX231 "
               "and the RX63T. Generated by `tests/component/fault_matrix_test.cpp` (see there "
               "how to regenerate it); the test fails when a row here is out of date.\n\n"
               "- verdict, class, advice: how the run ended; the advice by its first words "
               "(\"check, retry\": classes 0 and 6, \"retry\": 1, 2 and 4, \"re-write\": 3).\n"
               "- flash holds image: the CRC-covered flash equals the image; firmware starts: "
               "the device marked the firmware valid.\n"
               "- following run: after a power cycle, a re-write run when the device came up in "
               "its user boot program, else a normal run; \"not needed\" after a good OK.\n"
               "- n/a: the fault never fired (the step is not reached or does not send "
               "that request in this run).\n\n";
        out << kHeader;
        for (const auto& [place, line] : collectedRows())
            out << line << "\n";
    }
};

const auto* const kWriter = ::testing::AddGlobalTestEnvironment(new MatrixWriter);

}  // namespace
