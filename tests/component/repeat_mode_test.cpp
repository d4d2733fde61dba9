// The station's repeat mode against the device model on the simulated clock:
// units that come and go on one port, the counts, and stopping between units.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "flows/RepeatMode.h"
#include "sim/model/Faults.h"
#include "support/UpdateFixture.h"

namespace {

using nv7test::RwSetup;
using nv7test::SimulatedRw;

// The test's message pump for the repeat loop: the line's own pump, plus
// scripted events at their moments on the simulated clock (a unit pulled, a
// new one plugged in). A pause never runs past the next event.
class ScriptedStationPump : public nv7::MessagePump {
  public:
    explicit ScriptedStationPump(SimulatedRw& rw) : rw_(rw) {}

    void at(std::uint64_t ms, std::function<void()> event) {
        events_.emplace(ms, std::move(event));
    }
    void processMessages() override {
        rw_.pump->processMessages();
        runDue();
    }
    void waitForMessages(std::uint32_t ms) override {
        ++pauses;
        if (!events_.empty() && events_.begin()->first > rw_.clock.now())
            ms = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(ms, events_.begin()->first - rw_.clock.now()));
        rw_.pump->waitForMessages(ms);
        runDue();
    }
    void wake() override { rw_.pump->wake(); }

    int pauses = 0;

  private:
    void runDue() {
        while (!events_.empty() && events_.begin()->first <= rw_.clock.now()) {
            auto event = std::move(events_.begin()->second);
            events_.erase(events_.begin());
            event();
        }
    }

    SimulatedRw& rw_;
    std::multimap<std::uint64_t, std::function<void()>> events_;
};

// The front the window and the command line give the loop, over the
// simulated R/W: the search on COM1, then the update when it may run.
class StationFront : public nv7::RepeatFront {
  public:
    explicit StationFront(SimulatedRw& rw) : rw_(rw) {}

    bool UpdateUnit() override {
        starts.push_back(rw_.clock.now());
        const bool ok = rw_.SearchAndEvaluate() && rw_.Sequence().RunUpdate();
        if (onUnitDone)
            onUnitDone(ok);
        return ok;
    }
    void ShowRepeatState(const nv7::RepeatCounts& counts, bool awaitingNext) override {
        states << nv7::RepeatStatusText(counts) +
                      (awaitingNext ? QStringLiteral(" ") + nv7::RepeatWaitingText() : QString());
    }

    std::vector<std::uint64_t> starts;
    QStringList states;
    std::function<void(bool)> onUnitDone;

  private:
    SimulatedRw& rw_;
};

nv7sim::FaultSpec fault(const std::string& text) {
    std::string problem;
    auto parsed = nv7sim::parseFaultSpec(text, &problem);
    EXPECT_TRUE(parsed) << problem;
    return *parsed;
}

enum class Leaving { Silent, WithPort };

void PrintTo(Leaving leaving, std::ostream* os) {
    *os << (leaving == Leaving::Silent ? "Silent" : "WithPort");
}

class RepeatStation : public ::testing::TestWithParam<Leaving> {
  protected:
    RepeatStation() {
        freshUnit = rw.device->saveState();
        front.onUnitDone = [this](bool) { scheduleSwap(); };
    }

    // The unit leaves 2 s after its result and a new one (the old firmware
    // again) answers 6 s later; the third unit's result ends the session.
    void scheduleSwap() {
        const std::uint64_t now = rw.clock.now();
        if (front.starts.size() == 3) {
            pump.at(now + 2000, [this] { repeat.RequestStop(); });
            return;
        }
        pump.at(now + 2000, [this] { leave(true); });
        pump.at(now + 8000, [this] {
            plugTimes.push_back(rw.clock.now());
            ASSERT_TRUE(rw.device->loadState(freshUnit, nullptr));
            rw.device->setFaults(front.starts.size() == 1
                                     ? std::vector<nv7sim::FaultSpec>{fault("model:rw-93:0")}
                                     : std::vector<nv7sim::FaultSpec>{});
            leave(false);
        });
    }
    void leave(bool away) {
        if (GetParam() == Leaving::Silent)
            rw.port->setDeviceAttached(!away);
        else
            rw.port->setPathPresent(!away);
    }

    SimulatedRw rw{RwSetup{}};
    std::vector<std::uint8_t> freshUnit;
    std::vector<std::uint64_t> plugTimes;
    ScriptedStationPump pump{rw};
    StationFront front{rw};
    nv7::RepeatMode repeat{*rw.cont, pump, front};
};

TEST_P(RepeatStation, UpdatesThreeUnitsInTurnAndCountsThem) {
    ASSERT_TRUE(rw.SearchAndEvaluate());
    const std::uint64_t start = rw.clock.now();

    // The second unit is one the tool does not support: it counts NG.
    const nv7::RepeatCounts counts = repeat.Run(true);

    EXPECT_EQ(counts.ok, 2);
    EXPECT_EQ(counts.ng, 1);
    ASSERT_EQ(front.starts.size(), 3u);
    ASSERT_EQ(plugTimes.size(), 2u);
    // Each next unit starts only once it has been plugged in, and soon after.
    for (std::size_t i = 0; i < plugTimes.size(); ++i) {
        EXPECT_GE(front.starts[i + 1], plugTimes[i]);
        EXPECT_LE(front.starts[i + 1], plugTimes[i] + 2000);
    }
    EXPECT_EQ(rw.ui.verdicts, (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
    EXPECT_EQ(rw.box.messages.size(), 1);  // the unsupported unit's message
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(front.states, (QStringList{QStringLiteral("OK 1 / NG 0"),
                                         QStringLiteral("OK 1 / NG 0 次のR/Wを接続してください"),
                                         QStringLiteral("OK 1 / NG 1"),
                                         QStringLiteral("OK 1 / NG 1 次のR/Wを接続してください"),
                                         QStringLiteral("OK 2 / NG 1")}));
    EXPECT_FALSE(rw.cont->CommX1().isOpen());
    // The waits between units pause the pump: about one pause per poll,
    // never a spin.
    const std::uint64_t idleSeconds = (rw.clock.now() - start) / 1000;
    EXPECT_LT(pump.pauses, static_cast<int>(idleSeconds) * 4);
}

INSTANTIATE_TEST_SUITE_P(Leaving, RepeatStation,
                         ::testing::Values(Leaving::Silent, Leaving::WithPort));

TEST(RepeatMode, AUnitThatStaysOnThePortIsNotUpdatedAgain) {
    SimulatedRw rw{RwSetup{}};
    ScriptedStationPump pump{rw};
    StationFront front{rw};
    nv7::RepeatMode repeat{*rw.cont, pump, front};
    ASSERT_TRUE(rw.SearchAndEvaluate());
    front.onUnitDone = [&](bool) {
        pump.at(rw.clock.now() + 120'000, [&] { repeat.RequestStop(); });
    };

    const nv7::RepeatCounts counts = repeat.Run(true);

    EXPECT_EQ(counts.ok, 1);
    EXPECT_EQ(counts.ng, 0);
    EXPECT_EQ(front.starts.size(), 1u);
    EXPECT_EQ(front.states, QStringList{QStringLiteral("OK 1 / NG 0")});
}

TEST(RepeatMode, AStopRequestDuringAnUpdateLetsThatUnitFinish) {
    SimulatedRw rw{RwSetup{}};
    ScriptedStationPump pump{rw};
    StationFront front{rw};
    nv7::RepeatMode repeat{*rw.cont, pump, front};
    ASSERT_TRUE(rw.SearchAndEvaluate());
    // The operator ends the mode while the R/W is being power-cycled.
    rw.ui.onPowerCycle = [&] {
        repeat.RequestStop();
        rw.device->powerCycle(rw.clock.now());
    };

    const nv7::RepeatCounts counts = repeat.Run(true);

    EXPECT_EQ(counts.ok, 1);
    EXPECT_EQ(counts.ng, 0);
    EXPECT_EQ(rw.ui.verdicts, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(rw.FlashHoldsImage());
    const QStringList expected = nv7test::goodNormalRunLog(QStringLiteral("NEW-2.000"));
    EXPECT_EQ(rw.memo.lines.mid(rw.memo.lines.size() - expected.size()), expected);
}

TEST(RepeatMode, WithoutAUnitAtTheStartItWaitsForOneToAnswer) {
    SimulatedRw rw{RwSetup{}};
    ScriptedStationPump pump{rw};
    StationFront front{rw};
    nv7::RepeatMode repeat{*rw.cont, pump, front};
    rw.cont->CommX1().setPortName(QStringLiteral("COM1"));
    rw.port->setPathPresent(false);
    pump.at(rw.clock.now() + 30'000, [&] { rw.port->setPathPresent(true); });
    front.onUnitDone = [&](bool) { repeat.RequestStop(); };

    const nv7::RepeatCounts counts = repeat.Run(false);

    EXPECT_EQ(counts.ok, 1);
    ASSERT_EQ(front.starts.size(), 1u);
    EXPECT_GE(front.starts[0], 100'000u + 30'000u);
    EXPECT_EQ(front.states.first(), QStringLiteral("OK 0 / NG 0 次のR/Wを接続してください"));
}

// A unit swapped faster than the silence that counts as gone: the next unit
// of a jig answers 4 s after the last one left, or an adapter unplugged with
// its R/W and plugged in again within a poll brings another device behind the
// port's name. Either was taken for the unit just updated.
struct SwapCase {
    const char* name;
    std::uint32_t goneAfterMs;
    std::uint64_t silentMs;  // 0: the swap brings another device, no silence
    std::size_t units;       // units updated within the minute after the swap
};

void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

class FastSwap : public ::testing::TestWithParam<SwapCase> {};

TEST_P(FastSwap, TheNextUnitIsUpdatedWhenItIsTold) {
    const SwapCase& c = GetParam();
    SimulatedRw rw{RwSetup{}};
    const std::vector<std::uint8_t> freshUnit = rw.device->saveState();
    ScriptedStationPump pump{rw};
    StationFront front{rw};
    nv7::RepeatTiming timing;
    timing.goneAfterMs = c.goneAfterMs;
    nv7::RepeatMode repeat{*rw.cont, pump, front, timing};
    ASSERT_TRUE(rw.SearchAndEvaluate());
    std::uint64_t swappedAt = 0;
    front.onUnitDone = [&](bool) {
        const std::uint64_t now = rw.clock.now();
        if (front.starts.size() > 1) {
            repeat.RequestStop();
            return;
        }
        pump.at(now + 60'000, [&] { repeat.RequestStop(); });
        if (c.silentMs == 0) {
            pump.at(now + 300, [&] {
                swappedAt = rw.clock.now();
                ASSERT_TRUE(rw.device->loadState(freshUnit, nullptr));
                rw.port->setDeviceIdentity(QStringLiteral("unit 2"));
            });
            return;
        }
        pump.at(now + 300, [&] { rw.port->setDeviceAttached(false); });
        pump.at(now + 300 + c.silentMs, [&] {
            swappedAt = rw.clock.now();
            ASSERT_TRUE(rw.device->loadState(freshUnit, nullptr));
            rw.port->setDeviceAttached(true);
        });
    };

    const nv7::RepeatCounts counts = repeat.Run(true);

    ASSERT_EQ(front.starts.size(), c.units);
    EXPECT_EQ(counts.ok, static_cast<int>(c.units));
    if (c.units < 2)
        return;
    // At the first poll after the swap, or once the silence was long enough.
    EXPECT_LE(front.starts[1], swappedAt + 1000 + c.goneAfterMs);
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(front.states, (QStringList{QStringLiteral("OK 1 / NG 0"),
                                         QStringLiteral("OK 1 / NG 0 次のR/Wを接続してください"),
                                         QStringLiteral("OK 2 / NG 0")}));
}

INSTANTIATE_TEST_SUITE_P(Swaps, FastSwap,
                         ::testing::Values(SwapCase{"AnotherDeviceWithinAPoll", 3000, 0, 2},
                                           // The default silence outlasts the jig's swap: the new
                                           // unit is taken for the old one.
                                           SwapCase{"JigSwapUnderTheDefaultSilence", 3000, 4000, 1},
                                           SwapCase{"JigSwapWithAShorterSilence", 1000, 4000, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
