// The device model as a whole: timing on the line, power and recovery, state.

#include <gtest/gtest.h>

#include "sim_test_host.h"

namespace simtest {
namespace {

using nv7sim::Mode;

// Returns the nine version characters, or nothing when the reply has any length but 17, silence
// included. The 17 bytes are four of header, the echoed 0x90, nine characters and three of
// trailer, so the text sits at indexes 5 to 13. Tests use the empty result as their sign that no
// firmware is running.
Bytes versionOf(Host& host) {
    Bytes reply = host.exchange(rwFrame(0x4F, {0x90, 0x00}));
    if (reply.size() != 17)
        return {};
    return Bytes(reply.begin() + 5, reply.begin() + 14);
}

// Erases and programs the firmware part; stops after `units` units when given.
void update(Host& host, const Bytes& image, std::size_t units = SIZE_MAX, bool finish = true) {
    // A failed ASSERT in this helper leaves the helper and not the calling test, so a caller still
    // runs its later checks on a half-updated device. The switch to program mode comes first
    // because connect() speaks to the boot side, which the firmware has to start.
    host.enterProgramMode();
    host.connect();
    ASSERT_EQ(host.exchange({0x48}), Bytes{0x06});
    // Walks down in 0x800 steps from 0xFFFFB800 to 0xFFFC0000, 120 blocks in all. The region ends
    // just below 0xFFFFC000, which is 0xFFFC0000 + 0x3C000, the same limit the programming loop
    // uses. The next step gives 0xFFFBF800, which ends the loop without unsigned wraparound.
    for (std::uint32_t a = 0xFFFFB800; a >= 0xFFFC0000; a -= 0x800) {
        ASSERT_EQ(host.exchange(bootFrame(0x59, be32(a))), Bytes{0x06});
    }
    // The address 0xFFFFFFFF closes the erase sequence; 0x43 then opens programming.
    ASSERT_EQ(host.exchange(bootFrame(0x59, be32(0xFFFFFFFF))), Bytes{0x06});
    ASSERT_EQ(host.exchange({0x43}), Bytes{0x06});
    std::size_t sent = 0;
    // The image must hold at least 0x3C000 bytes, 960 units of 256. The limit is checked against
    // units really sent, so blank ones do not use it up, and a limit of 0 leaves the flash erased
    // with programming open.
    for (std::uint32_t offset = 0; offset < 0x3C000 && sent < units; offset += 256) {
        Bytes unit(image.begin() + offset, image.begin() + offset + 256);
        // Erased flash already reads 0xFF, so a blank unit needs no transfer.
        if (std::all_of(unit.begin(), unit.end(), [](std::uint8_t b) { return b == 0xFF; })) {
            continue;
        }
        ASSERT_EQ(host.exchange(programFrame(0xFFFC0000 + offset, unit)), Bytes{0x06});
        ++sent;
    }
    // Without this end marker the session stays open and the device does not count its firmware as
    // valid, which is how callers build an interrupted update.
    if (finish) {
        ASSERT_EQ(host.exchange(programFrame(0xFFFFFFFF, {})), Bytes{0x06});
    }
}

TEST(Device, CompleteUpdateRestartsIntoTheNewFirmware) {
    Host host(testConfig());
    EXPECT_EQ(versionOf(host), text("K505V1.00"));
    update(host, testImage("K505V2.00"));
    // Asking for a single byte ends the exchange at the echo, so that the version query after it
    // still falls into the restart.
    EXPECT_EQ(host.exchange({0x9D}, 1000, 1), Bytes{0x9D});
    EXPECT_TRUE(versionOf(host).empty()) << "restarting";
    host.wait(300);
    EXPECT_EQ(host.device.mode(), Mode::Firmware);
    EXPECT_EQ(versionOf(host), text("K505V2.00"));
    // The device takes the time from the host, so the current host clock goes along with each
    // power cycle.
    host.device.powerCycle(host.now);
    host.wait(400);
    EXPECT_EQ(versionOf(host), text("K505V2.00")) << "the flash survives a power cycle";
}

// Each case leaves the firmware invalid in its own way, checks that power-on lands in the user
// boot program, and then repairs the device from there.
TEST(Device, InterruptedOrFailedProgrammingComesUpInTheUserBootProgram) {
    struct Case {
        const char* name;
        std::size_t units;
        bool finish;
        const char* fault;
    };
    // The fault text reads: answer command 0x50 for address FFFC0100 with error code 53 hex. Its
    // count is left empty, which means once.
    const Case cases[] = {
        {"stopped after two units", 2, false, nullptr},
        {"erased only", 0, false, nullptr},
        {"a unit failed, then the end marker", SIZE_MAX, true, "error:boot-50@FFFC0100::53"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceConfig config = testConfig();
        if (c.fault)
            config.faults.push_back(*nv7sim::parseFaultSpec(c.fault, nullptr));
        Host host(config);
        Bytes image = testImage("K505V2.00");
        // update() asserts an ACK for each unit and would stop at the failing one, so this case
        // drives the session by hand with one erased block and two units.
        if (c.fault) {
            // The faulty unit is reported; the host goes on and ends the session.
            host.enterProgramMode();
            host.connect();
            host.exchange({0x48});
            host.exchange(bootFrame(0x59, be32(0xFFFC0000)));
            host.exchange(bootFrame(0x59, be32(0xFFFFFFFF)));
            host.exchange({0x43});
            host.exchange(programFrame(0xFFFC0000, Bytes(image.begin(), image.begin() + 256)));
            // An error reply is the command with bit 7 set, 0x50 | 0x80 = 0xD0, followed by the
            // code the fault names.
            EXPECT_EQ(host.exchange(programFrame(0xFFFC0100, Bytes(256, 0))), (Bytes{0xD0, 0x53}));
            host.exchange(programFrame(0xFFFFFFFF, {}));
        } else {
            update(host, image, c.units, c.finish);
        }
        // In the fault case the end marker was sent as well, so this also shows that a failed unit
        // outweighs a properly closed session.
        EXPECT_FALSE(host.device.firmwareValid());
        host.device.powerCycle(host.now);
        host.wait(400);
        EXPECT_EQ(host.device.mode(), Mode::UserBootProgram);
        // A running firmware would answer the model name query with 17 bytes.
        EXPECT_NE(host.exchange(rwFrame(0x4F, {0x93})).size(), 17u) << "no firmware answers";
        host.wait(1000);
        // The restart command is acknowledged even though there is no firmware to go to; the
        // device then comes back in the same mode.
        EXPECT_EQ(host.exchange({0x9D}, 1000, 1), Bytes{0x9D});
        host.wait(400);
        EXPECT_EQ(host.device.mode(), Mode::UserBootProgram) << "no firmware to start";
        // Re-write mode finishes the job without the program-mode switch.
        host.connect();
        host.exchange({0x48});
        // Erases the whole region again, since the earlier attempt may have left programmed units
        // behind.
        for (std::uint32_t a = 0xFFFFB800; a >= 0xFFFC0000; a -= 0x800) {
            host.exchange(bootFrame(0x59, be32(a)));
        }
        host.exchange(bootFrame(0x59, be32(0xFFFFFFFF)));
        host.exchange({0x43});
        // One unit is enough here: the rest stays erased, yet the device starts the firmware and
        // reports the new version, so the version text must lie in 0x200 to 0x2FF. Validity
        // depends on the session ending properly, not on how much was written.
        host.exchange(
            programFrame(0xFFFC0200, Bytes(image.begin() + 0x200, image.begin() + 0x300)));
        host.exchange(programFrame(0xFFFFFFFF, {}));
        host.device.powerCycle(host.now);
        host.wait(400);
        EXPECT_EQ(host.device.mode(), Mode::Firmware);
        EXPECT_EQ(versionOf(host), text("K505V2.00"));
    }
}

TEST(Device, RepliesArriveAfterWireTimeAndLatencyWithinTheHostsWaits) {
    struct Case {
        std::uint32_t speed;
        std::uint64_t earliestMs, latestMs;  // 16 reply bytes + an 8-byte request
    };
    // The lower bounds add a latency of 5 ms to the wire time at ten bits a byte. At 9600 the
    // request takes 8.3 ms and the reply 16.7 ms, cut to 8 and 16, so 29 ms. At 115200 both
    // together take about 2 ms, which the bound leaves out.
    for (auto c : {Case{9600, 5 + 8 + 16, 40}, Case{19200, 5 + 4 + 8, 25}, Case{115200, 5, 10}}) {
        DeviceConfig config = testConfig();
        config.rwSpeed = c.speed;
        Host host(config);
        // The host has to follow the configured speed, or the device would stay silent.
        host.baud = c.speed;
        std::uint64_t sent = host.now;
        ASSERT_EQ(host.exchange(rwFrame(0x4F, {0x00}), 1000, 16).size(), 16u);
        // Measures to the arrival of the last byte rather than to the return of exchange(), so
        // waiting time spent by the host does not count.
        EXPECT_GE(host.lastByteAt - sent, c.earliestMs) << c.speed;
        EXPECT_LE(host.lastByteAt - sent, c.latestMs) << c.speed;
    }
}

TEST(Device, BootOperationsTakeTheirTimeButStayWellInsideOneSecond) {
    for (Cpu cpu : {Cpu::RX231, Cpu::RX630}) {
        Host host(testConfig(cpu));
        host.enterProgramMode();
        host.connect();
        host.exchange({0x48});
        // The two parts erase differently: the RX231 by block address with 0x59, the RX630 by
        // block number with 0x58.
        Bytes erase = cpu == Cpu::RX231 ? bootFrame(0x59, be32(0xFFFC0000)) : bootFrame(0x58, {29});
        std::uint64_t sent = host.now;
        ASSERT_EQ(host.exchange(erase, 1000, 1), Bytes{0x06});
        std::uint64_t took = host.lastByteAt - sent;
        // The 14 ms agree with the 14000 microseconds that the device time test expects for
        // erasing this same block.
        EXPECT_GE(took, cpu == Cpu::RX231 ? 14u : 42u);
        EXPECT_LE(took, 100u);
        // The erase sequence is closed with the command that opened it, using 0xFFFFFFFF as an
        // address or 0xFF as a block number, before the CRC is asked for.
        host.exchange(bootFrame(erase[0], cpu == Cpu::RX231 ? be32(0xFFFFFFFF) : Bytes{0xFF}));
        sent = host.now;
        ASSERT_EQ(host.exchange({0x9F}, 1000, 3).size(), 3u);
        EXPECT_LT(host.lastByteAt - sent, 100u);
    }
}

// The device's account of the host's waits: each kind of work in its own
// sum, every reply's latency under "other", and nothing for a wait that an
// earlier reply, still going out, hides from the host.
TEST(Device, DeviceTimeCountsTheWaitBeforeEachReplyByItsWork) {
    struct Case {
        const char* what;
        bool bootMode;
        bool backToBack;  // sent at once rather than each after its reply
        std::vector<Bytes> requests;
        // Expected growth of the three sums, in microseconds.
        std::uint64_t erase, program, other;
    };
    const Bytes unit(256, 0x5A);
    // For the queries sent at once, at 19200 bit/s: request one is in after 4.2 ms and its reply
    // runs from 9.2 to 17.5 ms. Request two is in at 8.3 ms and answered by 13.3 ms, before that
    // reply ends, so 5000 is counted once. In the erase case five requests add 1000 each to the
    // last sum.
    const std::vector<Case> cases = {
        {"one R/W query", false, false, {rwFrame(0x4F, {0x00})}, 0, 0, 5000},
        // The second query is in and answered while the first reply, 16
        // bytes at 19200 bit/s, is still on the line.
        {"two R/W queries at once",
         false,
         true,
         {rwFrame(0x4F, {0x00}), rwFrame(0x4F, {0x00})},
         0,
         0,
         5000},
        {"erase a block, then program a unit of it",
         true,
         false,
         {{0x48},
          bootFrame(0x59, be32(0xFFFC0000)),
          bootFrame(0x59, be32(0xFFFFFFFF)),
          {0x43},
          programFrame(0xFFFC0000, unit)},
         10000 + 2 * 2000,
         2000,
         5 * 1000},
        {"a status inquiry", true, false, {{0x4F}}, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        Host host(testConfig());
        if (c.bootMode) {
            host.enterProgramMode();
            host.connect();
        }
        // A copy, so that the figures stand still while the requests raise the device's own. It is
        // taken after the switch to boot mode, which keeps the setup out of the differences.
        const nv7sim::DeviceTime before = host.device.deviceTime();
        for (const Bytes& request : c.requests) {
            if (c.backToBack)
                host.send(request);
            else
                ASSERT_FALSE(host.exchange(request).empty()) << c.what;
        }
        // Lets replies to requests sent without waiting go out before the sums are read.
        host.wait(1000);
        const nv7sim::DeviceTime& after = host.device.deviceTime();
        EXPECT_EQ(after.eraseMicros - before.eraseMicros, c.erase) << c.what;
        EXPECT_EQ(after.programMicros - before.programMicros, c.program) << c.what;
        EXPECT_EQ(after.otherMicros - before.otherMicros, c.other) << c.what;
    }
}

TEST(Device, BitRateMatchingFollowsTheHostsSpeed) {
    for (std::uint32_t speed : {9600u, 38400u, 115200u}) {
        Host host(testConfig());
        // Comes before the speed change, because the firmware hears the switch request only at its
        // own speed.
        host.enterProgramMode();
        host.baud = speed;
        // A 0x00 is echoed once the device has measured the speed; 0x55 answered by 0xE6 then
        // completes the matching.
        EXPECT_EQ(host.exchange({0x00}, 50), Bytes{0x00}) << speed;
        EXPECT_EQ(host.exchange({0x55}), Bytes{0xE6});
        EXPECT_EQ(host.device.linkSpeed(), speed);
        host.baud = 19200;
        EXPECT_TRUE(host.exchange({0x4F}).empty()) << "matched: other speeds are noise";
    }
}

TEST(Device, BootModePinRunsTheMicrocontrollersOwnBootProgram) {
    DeviceConfig config = testConfig(Cpu::RX630);
    config.bootModePin = true;
    Host host(config);
    EXPECT_EQ(host.device.mode(), Mode::BootProgram);
    host.connect();
    // Its user area is the whole window, blocks 0 to 3 included; 0x9D/0x9F are unknown.
    Bytes area = host.exchange({0x25});
    // Bytes 7 to 10 of the reply hold the end address of the area.
    EXPECT_EQ(Bytes(area.begin() + 7, area.begin() + 11), be32(0xFFFFFFFF));
    // The error form sets bit 7, which 0x9F already has, so the first byte looks unchanged and the
    // 0x80 behind it marks the refusal. The same holds for 0xFF below.
    EXPECT_EQ(host.exchange({0x9F}), (Bytes{0x9F | 0x80, 0x80}));
    EXPECT_EQ(host.exchange(bootFrame(0xFF, {0x01, 0xFF, 0xFC, 0, 0, 0, 0, 0, 1}), 1000, 2),
              (Bytes{0xFF, 0x80}))
        << "0xFF is no command here";
    host.wait(1000);
    host.exchange({0x48});
    EXPECT_EQ(host.exchange(bootFrame(0x58, {0x00})), Bytes{0x06});
    // Block 0 lies at the top of the address range, so the last flash byte shows its erasure.
    EXPECT_TRUE(host.device.flash().back() == 0xFF);
    EXPECT_EQ(host.exchange(bootFrame(0x58, {0xFF})), Bytes{0x06});
    // Programming is opened with 0x42 here, where the user boot program tests use 0x43. The unit
    // then written, 0xFFFFFF00 to 0xFFFFFFFF, lies above the region update() touches.
    EXPECT_EQ(host.exchange({0x42}), Bytes{0x06});
    EXPECT_EQ(host.exchange(programFrame(0xFFFFFF00, Bytes(256, 0x5A))), Bytes{0x06});
}

TEST(Device, UserBootAtPowerOnStartsThereWithAValidFirmwareToo) {
    DeviceConfig config = testConfig();
    config.userBootAtPowerOn = true;
    Host host(config);
    ASSERT_TRUE(host.device.firmwareValid());
    EXPECT_EQ(host.device.mode(), Mode::UserBootProgram);
    // Three bytes tell this program from the microcontroller's own, which refuses 0x9F with two.
    // No connect() is needed before it.
    EXPECT_EQ(host.exchange({0x9F}).size(), 3u) << "its own CRC command";
    host.device.powerCycle(host.now);
    EXPECT_EQ(host.device.mode(), Mode::UserBootProgram);
    host.wait(1000);
    // Its restart command still leads into the valid firmware.
    EXPECT_EQ(host.exchange({0x9D}), Bytes{0x9D});
    // The setting acts at power-on; a restart by command is not one, so the valid firmware gets
    // its turn.
    host.wait(1000);
    EXPECT_EQ(host.device.mode(), Mode::Firmware);
}

TEST(Device, StateSurvivesSaveAndLoadLikeAPowerCycle) {
    DeviceConfig config = testConfig();
    Host host(config);
    // Three units without the end marker give a state worth saving: partly programmed flash and an
    // invalid firmware.
    update(host, testImage("K505V3.00"), 3, false);
    host.device.powerCycle(host.now);
    Bytes saved = host.device.saveState();

    DeviceModel restored(config);
    std::string problem;
    ASSERT_TRUE(restored.loadState(saved, &problem)) << problem;
    EXPECT_EQ(restored.flash(), host.device.flash());
    EXPECT_FALSE(restored.firmwareValid());
    EXPECT_EQ(restored.mode(), Mode::UserBootProgram);

    // Loading must check the data before it takes anything over, since the flash is compared again
    // after both refusals.
    Bytes truncated(saved.begin(), saved.end() - 3);
    EXPECT_FALSE(restored.loadState(truncated, &problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(restored.loadState(Bytes{'x'}, &problem));
    EXPECT_EQ(restored.flash(), host.device.flash()) << "a bad file changes nothing";
}

TEST(Device, SavedSpeedAndEepromSurviveSaveAndLoad) {
    Host host(testConfig());
    // Sub-command 0x10 stores the values, where 0x00 would lose them at a restart. In 0xC8 the top
    // two bits, 0xC0, select 115200 bit/s.
    host.exchange(rwFrame(0x4E, {0x10, 0, 0, 0xC8, 0x01, 0, 0}));
    host.exchange(rwFrame(0x4E, {0x83, 0xFF, 0x29, 0x01, 0x2C, 0x01}));
    DeviceModel restored(testConfig());
    ASSERT_TRUE(restored.loadState(host.device.saveState(), nullptr));
    // The first device still runs at its old speed, as a stored one waits for a restart; the
    // restored device begins with the new one.
    EXPECT_EQ(restored.linkSpeed(), 115200u);
    EXPECT_EQ(restored.eepromWords(255, 0x29, 1), (Bytes{0x2C, 0x01}));
}

}  // namespace
}  // namespace simtest
