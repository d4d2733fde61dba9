// Replies of the boot programs that follow the RX hardware manuals. Each case
// names the manual and the section it follows:
//   RX23x: "RX23W Group User's Manual: Hardware" (R01UH0823EJ), section 50.10
//          "Communication Protocol", and "RX13T Group User's Manual: Hardware"
//          (R01UH0822EJ), section 31.10, of the same boot program generation.
//   RX63x: "RX610 Group User's Manual: Hardware" (R01UH0032EJ), section 26.10
//          "Boot Mode" of the RX63x/RX610 boot program generation, and
//          "RX63N Group, RX631 Group User's Manual: Hardware" (R01UH0041EJ),
//          whose erasure block information has a two-byte size.

#include <gtest/gtest.h>

#include "sim_test_host.h"

namespace simtest {
namespace {

using nv7sim::Mode;
using nv7sim::layout::kWindowStart;

Bytes withSum(Bytes frame) {
    frame.push_back(nv7sim::boot::sumOf(frame.data(), frame.size()));
    return frame;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A device in the microcontroller's own boot program (the boot pin set) or in
// the R/W's user boot program, with the given ID code or none.
DeviceConfig bootConfig(Cpu cpu, bool mcu, const std::string& idCode = "") {
    DeviceConfig config = testConfig(cpu);
    config.bootModePin = mcu;
    config.idCode1 = idCode;
    config.idCode2.clear();
    return config;
}

// Matching, device, clock mode and bit rate: the program then waits for 0x40.
void toTransition(Host& host) {
    if (host.device.mode() == Mode::Firmware)
        host.enterProgramMode();
    const auto& traits = nv7sim::traitsOf(host.device.config().cpu);
    ASSERT_EQ(host.exchange({0x00}, 50), Bytes{0x00});
    ASSERT_EQ(host.exchange({0x55}), Bytes{0xE6});
    ASSERT_EQ(host.exchange(bootFrame(0x10, text(traits.deviceCode))),
              Bytes{traits.deviceSelectAck});
    if (traits.clockModeSteps) {
        ASSERT_EQ(host.exchange(bootFrame(0x11, {0x00})), Bytes{0x06});
    }
    ASSERT_EQ(host.exchange(host.newBitRateFrame(19200)), Bytes{0x06});
    host.wait(100);
    ASSERT_EQ(host.exchange({0x06}), Bytes{0x06});
}

struct ReplyCase {
    const char* source;
    Cpu cpu;
    bool mcu;
    Bytes request;
    Bytes reply;  // whole, SUM included
};

Bytes rx63xBlockList() {
    Bytes reply = {0x36, 0x00, 241, 30};
    for (const auto& block : nv7sim::eraseBlocksOf(Cpu::RX63T))
        reply = concat({reply, be32(block.start), be32(block.last())});
    return withSum(reply);
}

// User area start, 2 KiB blocks and their count, then the data area's 1 KiB blocks.
Bytes rx23xBlockInformation(std::uint32_t userBlocks) {
    return withSum(concat({{0x36, 0x00, 0x19, 0xDD},
                           be32(kWindowStart),
                           be32(0x800),
                           be32(userBlocks),
                           be32(0x00100000),
                           be32(0x400),
                           be32(8)}));
}

TEST(DocumentedReplies, InquiriesAnswerAsTheManualsDescribe) {
    const ReplyCase cases[] = {
        {"R01UH0822EJ 31.10.5.5 Block Information Inquiry: two-byte size 0019h, DDh, user "
         "area start, block size and count, data area likewise",
         Cpu::RX231,
         true,
         {0x26},
         rx23xBlockInformation(128)},
        {"the same reply from the user boot program, whose user area ends below its 16 KiB",
         Cpu::RX231,
         false,
         {0x26},
         rx23xBlockInformation(120)},
        {"R01UH0041EJ Erasure Block Information Inquiry: two-byte size 00F1h, block count, "
         "first and last address of every block",
         Cpu::RX63T,
         true,
         {0x26},
         rx63xBlockList()},
        {"R01UH0823EJ 50.10.5.2 Data Area Availability Inquiry: availability 1Dh, SUM A8h",
         Cpu::RX231,
         true,
         {0x2A},
         {0x3A, 0x01, 0x1D, 0xA8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Host host(bootConfig(c.cpu, c.mcu));
        toTransition(host);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(host.exchange(c.request), c.reply);
    }
}

// R01UH0823EJ 50.10.8.2 Program (errors 11h, 2Ah, 53h) and R01UH0822EJ
// 31.10.8.5 Block Erase (29h: block start address error), with Table 50.17
// "Error Information" of 50.10.4.
TEST(DocumentedReplies, Rx23xProgramAndEraseErrorsUseItsOwnCodes) {
    Host host(bootConfig(Cpu::RX231, false, kIdCode1));
    toTransition(host);
    ASSERT_EQ(host.exchange({0x40}), Bytes{0x16});
    ASSERT_EQ(host.exchange(bootFrame(0x60, text(kIdCode1))), Bytes{0x06});
    ASSERT_EQ(host.exchange({0x43}), Bytes{0x06});
    EXPECT_EQ(host.exchange(programFrame(kWindowStart, Bytes(256, 0x00))), (Bytes{0xD0, 0x53}))
        << "data that cannot be programmed over unerased flash";
    EXPECT_EQ(host.exchange(programFrame(kWindowStart + 0x80, Bytes(256, 0x00))),
              (Bytes{0xD0, 0x2A}));
    ASSERT_EQ(host.exchange(programFrame(0xFFFFFFFF, {})), Bytes{0x06});
    ASSERT_EQ(host.exchange({0x48}), Bytes{0x06});
    for (std::uint32_t address : {0xFFFFB900u, 0xFFFA0000u, 0xFFFFC000u}) {
        EXPECT_EQ(host.exchange(bootFrame(0x59, be32(address))), (Bytes{0xD9, 0x29}))
            << std::hex << address;
    }
    EXPECT_EQ(host.exchange({0x4F}), bootFrame(0x5F, {0x5F, 0x29}));
}

// R01UH0032EJ 26.10.1 (3) "Judging ID Code Protection": without protection the
// user mat, the user boot mat and the data mat are erased before the program
// and erasure commands; R01UH0823EJ 50.9.1.1 likewise erases the user and data
// areas. The R/W's user boot program is no part of that and erases nothing.
TEST(DocumentedReplies, TransitionWithoutIdProtectionErasesOnlyInTheMicrocontrollersProgram) {
    struct Case {
        Cpu cpu;
        bool mcu;
        std::uint8_t ack;
    };
    const Case cases[] = {{Cpu::RX231, true, 0x06},
                          {Cpu::RX63T, true, 0x26},
                          {Cpu::RX231, false, 0x06},
                          {Cpu::RX630, false, 0x26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nv7sim::traitsOf(c.cpu).name) + (c.mcu ? " mcu" : " user"));
        Host host(bootConfig(c.cpu, c.mcu));
        toTransition(host);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(host.device.flashAt(kWindowStart), 0xFF);
        ASSERT_NE(host.device.flashAt(nv7sim::layout::kUserBootStart), 0xFF);
        EXPECT_EQ(host.exchange({0x40}, 2000), Bytes{c.ack});
        const auto& flash = host.device.flash();
        bool blank =
            std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; });
        EXPECT_EQ(blank, c.mcu);
        EXPECT_EQ(host.device.firmwareValid(), !c.mcu);
        EXPECT_EQ(host.exchange({0x4F}), bootFrame(0x5F, {0x3F, 0x00}));
    }
}

// R01UH0823EJ 50.10.7.1 ID Code Check and R01UH0032EJ 26.10.6 (1) ID Code
// Check: a wrong code is 61h; with control code 45h the third miss in a row
// erases the flash (R01UH0823EJ Table 50.13, R01UH0032EJ Table 26.11) and the
// program still waits for the ID code.
TEST(DocumentedReplies, WrongIdCodesAndTheErasureAfterTheThirdMiss) {
    const std::string eraseOnMiss = "E" + kIdCode1.substr(1);  // control code 45h
    struct Case {
        Cpu cpu;
        bool mcu;
        std::string idCode;
        bool erasedAfterThree;
    };
    const Case cases[] = {{Cpu::RX231, true, eraseOnMiss, true},
                          {Cpu::RX63T, true, eraseOnMiss, true},
                          {Cpu::RX231, true, kIdCode1, false},
                          {Cpu::RX231, false, eraseOnMiss, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nv7sim::traitsOf(c.cpu).name) + (c.mcu ? " mcu " : " user ") +
                     c.idCode.substr(0, 1));
        Host host(bootConfig(c.cpu, c.mcu, c.idCode));
        toTransition(host);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(host.exchange({0x40}), Bytes{0x16});
        for (int miss = 1; miss <= 3; ++miss) {
            EXPECT_NE(host.device.flashAt(kWindowStart), 0xFF) << "before miss " << miss;
            EXPECT_EQ(host.exchange(bootFrame(0x60, text(kIdCode2)), 2000), (Bytes{0xE0, 0x61}));
        }
        EXPECT_EQ(host.device.flashAt(kWindowStart) == 0xFF, c.erasedAfterThree);
        EXPECT_EQ(host.device.flashAt(nv7sim::layout::kUserBootStart) == 0xFF, c.erasedAfterThree);
        EXPECT_EQ(host.exchange({0x43}), (Bytes{0xC3, 0x54})) << "still waiting for the code";
        EXPECT_EQ(host.exchange(bootFrame(0x60, text(c.idCode))),
                  Bytes{nv7sim::traitsOf(c.cpu).idCheckAck});
    }
}

// R01UH0823EJ 50.10.6.2 Operating Frequency Select: any rate whose error
// against what the 32 MHz clock divides down to stays under 4 %.
TEST(DocumentedReplies, Rx23xTakesAnyBitRateWithinItsTolerance) {
    const std::pair<std::uint32_t, bool> rates[] = {
        {250000, true},   // 32 MHz / 128: exact
        {115200, true},   // 3.5 % off
        {57600, true},    // 2.1 % off
        {600000, false},  // 16.7 % off
        {0, false},
    };
    for (const auto& [rate, accepted] : rates) {
        SCOPED_TRACE(rate);
        Host host(bootConfig(Cpu::RX231, true));
        ASSERT_EQ(host.exchange({0x00}, 50), Bytes{0x00});
        ASSERT_EQ(host.exchange({0x55}), Bytes{0xE6});
        ASSERT_EQ(host.exchange(bootFrame(0x10, text("8a02"))), Bytes{0x46});
        EXPECT_EQ(host.exchange(host.newBitRateFrame(rate)),
                  accepted ? Bytes{0x06} : (Bytes{0xBF, 0x24}));
    }
}

}  // namespace
}  // namespace simtest
