// The RX boot programs of the device model, command by command, per CPU variant.

#include <gtest/gtest.h>

#include "sim/model/Crc16.h"
#include "sim_test_host.h"

namespace simtest {
namespace {

using nv7sim::layout::kCrcEnd;
using nv7sim::layout::kWindowStart;

const Cpu kCpus[] = {Cpu::RX231, Cpu::RX630, Cpu::RX63T};

std::string cpuName(const testing::TestParamInfo<Cpu>& info) {
    return nv7sim::traitsOf(info.param).name;
}

class BootProgram : public testing::TestWithParam<Cpu> {
  protected:
    BootProgram() : host(testConfig(GetParam())) {}
    const nv7sim::CpuTraits& traits() const { return nv7sim::traitsOf(GetParam()); }
    bool rx231() const { return GetParam() == Cpu::RX231; }
    Bytes status() { return host.exchange({0x4F}); }
    void connected() {
        host.enterProgramMode();
        host.connect();
    }
    // Erases the firmware part the way this variant does it.
    void eraseFirmwarePart() {
        ASSERT_EQ(host.exchange({0x48}), Bytes{0x06});
        for (const auto& block : nv7sim::eraseBlocksOf(GetParam())) {
            if (block.start >= nv7sim::layout::kUserBootStart)
                continue;
            Bytes request = rx231() ? bootFrame(0x59, be32(block.start))
                                    : bootFrame(0x58, {static_cast<std::uint8_t>(block.number)});
            ASSERT_EQ(host.exchange(request), Bytes{0x06}) << block.number;
        }
        ASSERT_EQ(
            host.exchange(rx231() ? bootFrame(0x59, be32(0xFFFFFFFF)) : bootFrame(0x58, {0xFF})),
            Bytes{0x06});
    }
    void programImage(const Bytes& image) {
        ASSERT_EQ(host.exchange({0x43}), Bytes{0x06});
        for (std::uint32_t offset = 0; offset <= kCrcEnd - kWindowStart; offset += 256) {
            Bytes unit(image.begin() + offset, image.begin() + offset + 256);
            if (std::all_of(unit.begin(), unit.end(), [](std::uint8_t b) { return b == 0xFF; })) {
                continue;
            }
            ASSERT_EQ(host.exchange(programFrame(kWindowStart + offset, unit)), Bytes{0x06});
        }
        ASSERT_EQ(host.exchange(programFrame(0xFFFFFFFF, {})), Bytes{0x06});
    }
    Host host;
};

INSTANTIATE_TEST_SUITE_P(Cpus, BootProgram, testing::ValuesIn(kCpus), cpuName);

TEST_P(BootProgram, ConnectionWalksThroughTheStatesOfTheVariant) {
    host.enterProgramMode();
    EXPECT_EQ(host.device.mode(), nv7sim::Mode::UserBootProgram);
    EXPECT_EQ(host.exchange({0x00}, 50), Bytes{0x00});
    EXPECT_EQ(host.exchange({0x55}), Bytes{0xE6});
    EXPECT_EQ(status(), bootFrame(0x5F, {0x11, 0x00}));
    EXPECT_EQ(host.exchange(bootFrame(0x10, text(traits().deviceCode))),
              Bytes{traits().deviceSelectAck});
    if (traits().clockModeSteps) {
        EXPECT_EQ(status(), bootFrame(0x5F, {0x12, 0x00}));
        EXPECT_EQ(host.exchange({0x21}), bootFrame(0x31, {0x00}));
        EXPECT_EQ(host.exchange(bootFrame(0x11, {0x00})), Bytes{0x06});
    }
    EXPECT_EQ(status(), bootFrame(0x5F, {0x13, 0x00}));
    EXPECT_EQ(host.exchange(host.newBitRateFrame(19200)), Bytes{0x06});
    host.wait(100);
    EXPECT_EQ(host.exchange({0x06}), Bytes{0x06});
    EXPECT_EQ(status(), bootFrame(0x5F, {0x1F, 0x00}));
    EXPECT_EQ(host.exchange({0x40}), Bytes{0x16});
    EXPECT_EQ(host.exchange(bootFrame(0x60, text(kIdCode2))), (Bytes{0xE0, 0x61}));
    EXPECT_EQ(host.exchange(bootFrame(0x60, text(kIdCode1))), Bytes{traits().idCheckAck});
    EXPECT_EQ(status(), bootFrame(0x5F, {0x3F, 0x00}));
}

TEST_P(BootProgram, DeviceSelectionAcceptsOnlyTheVariantsOwnCode) {
    host.enterProgramMode();
    host.exchange({0x00}, 50);
    host.exchange({0x55});
    for (const char* code : {"8a02", "7505", "7n05", "8A02", "0000"}) {
        if (std::string(code) == traits().deviceCode)
            continue;
        EXPECT_EQ(host.exchange(bootFrame(0x10, text(code))), (Bytes{0x90, 0x21})) << code;
    }
    EXPECT_EQ(host.exchange(bootFrame(0x10, text("8a0"))), (Bytes{0x90, 0x2B}));
    EXPECT_EQ(host.exchange(bootFrame(0x10, text(traits().deviceCode))),
              Bytes{traits().deviceSelectAck});
}

// Every command in the programming/erasure command state: the reply's first
// bytes per variant, and its length (0: a sized reply whose SUM must hold, or
// an error response).
struct CommandCase {
    const char* name;
    Bytes request;
    Bytes rx231;  // expected start of the reply on the RX231
    Bytes rx63x;  // and on the RX630/RX63T
    std::size_t length;
};

const CommandCase kCommands[] = {
    {"support device",
     {0x20},
     {0x30, 11, 1, 9, '8', 'a', '0', '2', 'R', 'X'},
     {0x30, 11, 1, 9, '7'},
     0},
    {"clock mode", {0x21}, {0x31, 1, 0x00}, {0x31, 1, 0x00}, 0},
    {"ratios", {0x22}, {0x32, 11, 2, 4, 1, 2, 4, 8, 4}, {0x32, 11, 2, 4, 1, 2, 4, 8, 4}, 0},
    {"frequencies", {0x23}, {0x33, 9, 2}, {0x33, 9, 2, 0x03, 0x20, 0x27, 0x10}, 0},
    {"user boot area",
     {0x24},
     {0x34, 9, 1, 0xFF, 0xFF, 0xC0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
     {0x34, 9, 1, 0xFF, 0xFF, 0xC0, 0x00},
     0},
    {"user area",
     {0x25},
     {0x35, 9, 1, 0xFF, 0xFC, 0x00, 0x00, 0xFF, 0xFF, 0xBF, 0xFF},
     {0x35, 9, 1, 0xFF, 0xFC, 0x00, 0x00, 0xFF, 0xFF, 0xBF, 0xFF},
     0},
    {"write size", {0x27}, {0x37, 2, 0x01, 0x00}, {0x37, 2, 0x01, 0x00}, 0},
    {"data area check", {0x2A}, {0x3A, 1, 0x1D}, {0x3A, 1, 0x21}, 0},
    {"data area",
     {0x2B},
     {0x3B, 9, 1, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x1F, 0xFF},
     {0x3B, 9, 1, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x7F, 0xFF},
     0},
    {"status", {0x4F}, {0x5F, 2, 0x3F, 0x00}, {0x5F, 2, 0x3F, 0x00}, 0},
    {"user boot area sum", {0x4A}, {0x5A, 4}, {0x5A, 4}, 0},
    {"user area sum", {0x4B}, {0x5B, 4}, {0x5B, 4}, 0},
    {"data area sum",
     {0x61},
     {0x71, 4, 0x00, 0x1F, 0xE0, 0x00},
     {0x71, 4, 0x00, 0x7F, 0x80, 0x00},
     0},
    {"user boot area blank check", {0x4C}, {0xCC, 0x52}, {0xCC, 0x52}, 2},
    {"user area blank check", {0x4D}, {0xCD, 0x52}, {0xCD, 0x52}, 2},
    {"user boot area select", {0x42}, {0xC2, 0x54}, {0xC2, 0x54}, 2},
    {"user area select", {0x43}, {0x06}, {0x06}, 1},
    {"erase select", {0x48}, {0x06}, {0x06}, 1},
    {"memory read",
     bootFrame(0xFF, {0x01, 0xFF, 0xFC, 0x00, 0x00, 0, 0, 0, 16}),
     {0x52, 0, 0, 0, 16, 'N', 'V', '7'},
     {0x52, 0, 0, 0, 16, 'N', 'V', '7'},
     22},
    {"memory read 0x52",
     bootFrame(0x52, {0x01, 0xFF, 0xFC, 0x00, 0x00, 0, 0, 1, 0}),
     {0x52, 0, 0, 1, 0},
     {0x52, 0, 0, 1, 0},
     262},
    {"memory read outside",
     bootFrame(0x52, {0x01, 0xFF, 0xFA, 0x00, 0x00, 0, 0, 1, 0}),
     {0xD2, 0x2A},
     {0xD2, 0x2A},
     2},
    {"memory read too long",
     bootFrame(0x52, {0x01, 0xFF, 0xFF, 0xBF, 0x00, 0, 0, 2, 0}),
     {0xD2, 0x2B},
     {0xD2, 0x2B},
     2},
    {"lock bit status", bootFrame(0x71, {0x01, 0xFE, 0xFF, 0xFF}), {0x40}, {0x40}, 1},
    {"lock bit status bad area",
     bootFrame(0x71, {0x02, 0xFE, 0xFF, 0xFF}),
     {0xF1, 0x2A},
     {0xF1, 0x2A},
     2},
    {"lock bit program", bootFrame(0x77, {0x01, 0xFE, 0xFF, 0xFF}), {0x06}, {0x06}, 1},
    {"lock bit enable", {0x7A}, {0x06}, {0x06}, 1},
    {"lock bit disable", {0x75}, {0x06}, {0x06}, 1},
    {"user boot crc", {0x9F}, {0x9F}, {0x9F}, 3},
    {"device select again", bootFrame(0x10, text("8a02")), {0x90, 0x54}, {0x90, 0x54}, 2},
    {"programming without selection",
     programFrame(0xFFFC0000, Bytes(256, 0)),
     {0xD0, 0x80},
     {0xD0, 0x80},
     2},
    {"erase without selection", bootFrame(0x58, {0x05}), {0xD8, 0x80}, {0xD8, 0x80}, 2},
    {"unknown command", {0x33}, {0xB3, 0x80}, {0xB3, 0x80}, 2},
};

TEST_P(BootProgram, AnswersEveryCommandInTheCommandState) {
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.name);
        Host fresh(testConfig(GetParam()));
        fresh.enterProgramMode();
        fresh.connect();
        Bytes reply = fresh.exchange(c.request);
        const Bytes& expected = rx231() ? c.rx231 : c.rx63x;
        ASSERT_GE(reply.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reply.begin()));
        if (c.length) {
            EXPECT_EQ(reply.size(), c.length);
        } else if (expected[0] & 0x80) {
            EXPECT_EQ(reply.size(), 2u) << "an error response";
        } else {
            EXPECT_TRUE(sizedReplyValid(reply));
        }
    }
}

TEST_P(BootProgram, RejectsEveryRequestWithABadSumAndStaysPut) {
    connected();
    const Bytes requests[] = {bootFrame(0x52, {0x01, 0xFF, 0xFC, 0x00, 0x00, 0, 0, 0, 16}),
                              bootFrame(0x71, {0x01, 0xFE, 0xFF, 0xFF}),
                              bootFrame(0x77, {0x01, 0xFE, 0xFF, 0xFF})};
    for (Bytes request : requests) {
        request.back() ^= 0x01;
        EXPECT_EQ(host.exchange(request),
                  (Bytes{static_cast<std::uint8_t>(request[0] | 0x80), 0x11}));
        EXPECT_EQ(status(), bootFrame(0x5F, {0x3F, 0x11}));
    }
    EXPECT_EQ(host.exchange({0x43}), Bytes{0x06});
    Bytes write = programFrame(0xFFFC0000, Bytes(256, 0x12));
    write.back() ^= 0x01;
    EXPECT_EQ(host.exchange(write), (Bytes{0xD0, 0x11}));
    EXPECT_EQ(status(), bootFrame(0x5F, {0x4F, 0x11}));
    EXPECT_EQ(host.device.flashAt(0xFFFC0000), 'N');
}

TEST_P(BootProgram, ErasesProgramsAndAnswersTheImagesCrc) {
    connected();
    eraseFirmwarePart();
    EXPECT_EQ(host.exchange({0x4D}), Bytes{0x06});
    EXPECT_FALSE(host.device.firmwareValid());
    Bytes image = testImage("K505V2.00");
    programImage(image);
    EXPECT_TRUE(host.device.firmwareValid());
    std::uint16_t crc = nv7sim::crc16X25(image.data(), kCrcEnd - kWindowStart + 1);
    EXPECT_EQ(host.exchange({0x9F}),
              (Bytes{0x9F, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
    Bytes read = host.exchange(bootFrame(0xFF, {0x01, 0xFF, 0xFE, 0x00, 0x00, 0, 0, 1, 0}));
    ASSERT_EQ(read.size(), 262u);
    EXPECT_TRUE(std::equal(read.begin() + 5, read.end() - 1, image.begin() + 0x20000));
    // The user boot program itself is still there.
    EXPECT_EQ(host.device.flashAt(nv7sim::layout::kUserBootStart), 'N');
}

TEST_P(BootProgram, KeepsTheFlashRulesAndItsOwnTop16KiB) {
    connected();
    ASSERT_EQ(host.exchange({0x43}), Bytes{0x06});
    const Bytes notErased = rx231() ? Bytes{0xD0, 0x53} : Bytes{0xD0, 0x52};
    EXPECT_EQ(host.exchange(programFrame(0xFFFC0000, Bytes(256, 0x00))), notErased)
        << "programming over unerased flash";
    EXPECT_EQ(host.exchange(programFrame(0xFFFE0080, Bytes(256, 0x00))), (Bytes{0xD0, 0x2A}))
        << "unaligned";
    EXPECT_EQ(host.exchange(programFrame(0xFFFFC000, Bytes(256, 0x00))), (Bytes{0xD0, 0x2A}))
        << "the user boot program's own area";
    EXPECT_EQ(host.exchange(programFrame(0xFFFFFFFF, {})), Bytes{0x06});
    EXPECT_TRUE(host.device.firmwareValid()) << "nothing was changed";
    ASSERT_EQ(host.exchange({0x48}), Bytes{0x06});
    struct EraseCase {
        Bytes request;
        Bytes reply;
    };
    std::vector<EraseCase> cases;
    if (rx231())
        cases = std::vector<EraseCase>{{bootFrame(0x59, be32(0xFFFFC000)), {0xD9, 0x29}},
                                       {bootFrame(0x59, be32(0xFFFFB900)), {0xD9, 0x29}},
                                       {bootFrame(0x59, be32(0xFFFA0000)), {0xD9, 0x29}},
                                       {bootFrame(0x58, {0x05}), {0xD8, 0x80}},
                                       {bootFrame(0x59, be32(0xFFFFB800)), {0x06}}};
    else
        cases = std::vector<EraseCase>{{bootFrame(0x58, {0x03}), {0xD8, 0x29}},
                                       {bootFrame(0x58, {30}), {0xD8, 0x29}},
                                       {bootFrame(0x59, be32(0xFFFFB000)), {0xD9, 0x80}},
                                       {bootFrame(0x58, {0x04}), {0x06}}};
    for (const auto& c : cases)
        EXPECT_EQ(host.exchange(c.request), c.reply);
    EXPECT_FALSE(host.device.firmwareValid()) << "an erased block invalidates the firmware";
}

TEST_P(BootProgram, LockBitsGuardBlocksUntilProtectionIsDisabled) {
    connected();
    std::uint32_t address = 0xFFFE0000;
    Bytes where = {0x01, 0xFE, 0x00, 0x00};
    Bytes erase = rx231()
                      ? bootFrame(0x59, be32(address))
                      : bootFrame(0x58, {static_cast<std::uint8_t>(
                                            nv7sim::eraseBlockAt(GetParam(), address)->number)});
    std::uint8_t eraseError = static_cast<std::uint8_t>(erase[0] | 0x80);
    ASSERT_EQ(host.exchange(bootFrame(0x77, where)), Bytes{0x06});
    EXPECT_EQ(host.exchange(bootFrame(0x71, where)), Bytes{0x00});
    ASSERT_EQ(host.exchange({0x48}), Bytes{0x06});
    EXPECT_EQ(host.exchange(erase), (Bytes{eraseError, 0x51}));
    EXPECT_EQ(host.exchange(bootFrame(erase[0], rx231() ? be32(0xFFFFFFFF) : Bytes{0xFF})),
              Bytes{0x06});
    ASSERT_EQ(host.exchange({0x75}), Bytes{0x06});
    ASSERT_EQ(host.exchange({0x48}), Bytes{0x06});
    EXPECT_EQ(host.exchange(erase), Bytes{0x06});
    EXPECT_EQ(host.exchange(bootFrame(erase[0], rx231() ? be32(0xFFFFFFFF) : Bytes{0xFF})),
              Bytes{0x06});
    EXPECT_EQ(host.exchange(bootFrame(0x71, where)), Bytes{0x40}) << "erasing clears the lock";
}

TEST_P(BootProgram, NewBitRateIsCheckedAndTakesEffectForTheConfirmation) {
    host.enterProgramMode();
    host.exchange({0x00}, 50);
    host.exchange({0x55});
    host.exchange(bootFrame(0x10, text(traits().deviceCode)));
    if (traits().clockModeSteps)
        host.exchange(bootFrame(0x11, {0x00}));
    // RX63x: not one of its rates; RX23x: 600000 bit/s is 17 % off what 32 MHz gives.
    Bytes unreachable = rx231() ? Bytes{0x17, 0x70, 0x00, 0x00, 0x02, 0x01, 0x01}
                                : Bytes{0x00, 0x7B, 0x05, 0x4C, 0x02, 0x04, 0x02};
    EXPECT_EQ(host.exchange(bootFrame(0x3F, unreachable)), (Bytes{0xBF, 0x24}));
    if (!rx231()) {
        // Clock fields: crystal, ratio and operating frequency limits.
        const std::pair<Bytes, std::uint8_t> clockCases[] = {
            {{0x00, 0xC0, 0x01, 0xF4, 0x02, 0x04, 0x02}, 0x25},  // 5.00 MHz crystal
            {{0x00, 0xC0, 0x05, 0x4C, 0x02, 0x03, 0x02}, 0x26},  // ratio 3
            {{0x00, 0xC0, 0x05, 0x4C, 0x03, 0x04, 0x02}, 0x26},  // three ratios
            {{0x00, 0xC0, 0x05, 0x4C, 0x02, 0x08, 0x02}, 0x27},  // 108.48 MHz system clock
            {{0x04, 0x80, 0x05, 0x4C, 0x02, 0x04, 0x02}, 0x24},  // 115200 off by 5 %
        };
        for (const auto& [data, error] : clockCases) {
            EXPECT_EQ(host.exchange(bootFrame(0x3F, data)), (Bytes{0xBF, error}));
        }
    }
    EXPECT_EQ(host.exchange(host.newBitRateFrame(38400)), Bytes{0x06});
    host.wait(100);
    EXPECT_TRUE(host.exchange({0x06}).empty()) << "confirmation at the old speed is not heard";
    host.baud = 38400;
    EXPECT_EQ(host.exchange({0x06}), Bytes{0x06});
    EXPECT_EQ(status(), bootFrame(0x5F, {0x1F, 0x00}));
}

TEST_P(BootProgram, IdProtectionFollowsTheDevicesOwnCode) {
    struct IdCase {
        int key;
        std::string id1, id2;
        std::uint8_t transition;
        std::string tried;
        bool accepted;
    };
    const IdCase cases[] = {
        {2, kIdCode1, kIdCode2, 0x16, kIdCode2, true},
        {2, kIdCode1, kIdCode2, 0x16, kIdCode1, false},
        {1, "", "", traits().transitionNoId, "", false},
    };
    for (const auto& c : cases) {
        DeviceConfig config = testConfig(GetParam());
        config.idCodeKey = c.key;
        config.idCode1 = c.id1;
        config.idCode2 = c.id2;
        Host h(config);
        h.enterProgramMode();
        h.exchange({0x00}, 50);
        h.exchange({0x55});
        h.exchange(bootFrame(0x10, text(traits().deviceCode)));
        if (traits().clockModeSteps)
            h.exchange(bootFrame(0x11, {0x00}));
        h.exchange(h.newBitRateFrame(19200));
        h.wait(100);
        h.exchange({0x06});
        EXPECT_EQ(h.exchange({0x40}), Bytes{c.transition});
        if (c.transition != 0x16) {
            EXPECT_EQ(h.exchange(bootFrame(0x60, text(kIdCode1))), (Bytes{0xE0, 0x54}))
                << "no ID code is asked for";
            EXPECT_EQ(h.exchange({0x43}), Bytes{0x06});
            continue;
        }
        Bytes expected = c.accepted ? Bytes{traits().idCheckAck} : Bytes{0xE0, 0x61};
        EXPECT_EQ(h.exchange(bootFrame(0x60, text(c.tried))), expected);
        EXPECT_EQ(h.exchange({0x43}), c.accepted ? Bytes{0x06} : (Bytes{0xC3, 0x54}));
    }
}

TEST(Crc16X25, MatchesTheCatalogueCheckValue) {
    const std::string check = "123456789";
    EXPECT_EQ(nv7sim::crc16X25(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
              0x906E);
    EXPECT_EQ(nv7sim::crc16X25(nullptr, 0), 0x0000);
}

}  // namespace
}  // namespace simtest
