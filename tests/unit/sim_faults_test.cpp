// Fault injection of the device model: the text form and every kind.

#include <gtest/gtest.h>

#include "sim/model/Crc16.h"
#include "sim_test_host.h"

namespace simtest {
namespace {

using nv7sim::FaultKind;
using nv7sim::parseFaultSpec;

TEST(FaultSpec, ParsesTheTextFormIntoItsCanonicalForm) {
    // The form is kind, target, count and argument, parted by colons. A missing count becomes 1,
    // and 0 becomes *. A missing error code becomes 80 for boot targets and 31 for rw and ifb.
    // Model names are padded to nine characters, so K999 gains five spaces, while badcrc, model
    // and refuse bring their own default target.
    const std::pair<const char*, const char*> cases[] = {
        {"noanswer:rw-93", "noanswer:rw-93:1"},
        {"noanswer:boot-50:3", "noanswer:boot-50:3"},
        {"error:boot-59@FFFFB000::51", "error:boot-59@FFFFB000:1:51"},
        {"error:boot-58@1d", "error:boot-58@1D:1:80"},
        {"error:rw4F-90:2:0x35", "error:rw4F-90:2:35"},
        {"error:ifb-0A", "error:ifb-0A:1:31"},
        {"badsum:boot-20:*", "badsum:boot-20:*"},
        {"badcrc", "badcrc:boot-9F:1"},
        {"model", "model:rw-93:1:K999     "},
        {"model::2:K506", "model:rw-93:2:K506     "},
        {"refuse", "refuse:rw-9B:1"},
        {"drop:boot-50@FFFC1000:0", "drop:boot-50@FFFC1000:*"},
        {"cut:rw-90", "cut:rw-90:1:1"},
        {"cut:boot-9F:2:2", "cut:boot-9F:2:2"},
    };
    for (const auto& [input, canonical] : cases) {
        std::string problem;
        auto fault = parseFaultSpec(input, &problem);
        // Must stop the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(fault) << input << ": " << problem;
        EXPECT_EQ(nv7sim::describeFault(*fault), canonical) << input;
    }
}

// The texts cover an unknown kind or target family, a missing target where the kind has no
// default, a command beyond one byte (1FF), an address on an rw target, a code that is not hex, a
// bad count, an argument the kind does not take, and a cut of zero bytes. Each must also leave a
// reason.
TEST(FaultSpec, RejectsMalformedTextsWithAReason) {
    for (const char* input :
         {"", "explode:rw-93", "noanswer", "noanswer:rw-", "noanswer:rw-1FF", "noanswer:usb-10",
          "noanswer:rw-93@5", "error:boot-50::XYZ", "noanswer:boot-50:two", "badsum:rw-90:1:extra",
          "cut:rw-90:1:0", "cut:rw-90:1:x", "cut"}) {
        std::string problem;
        EXPECT_FALSE(parseFaultSpec(input, &problem)) << input;
        EXPECT_FALSE(problem.empty()) << input;
    }
}

// The texts must be valid ones, as the parse result is dereferenced without a check.
DeviceConfig withFaults(std::initializer_list<const char*> texts) {
    DeviceConfig config = testConfig();
    for (const char* text : texts)
        config.faults.push_back(*parseFaultSpec(text, nullptr));
    return config;
}

TEST(Faults, RwFaultsFireAtTheirOccurrenceOnly) {
    struct Case {
        const char* fault;
        Bytes request;
        // One entry per attempt, so its size also sets how often the request is sent; 0 stands for
        // silence.
        std::vector<std::size_t> lengths;  // reply length per attempt
        std::vector<std::uint8_t> responses;
    };
    // A target rw-93 fits the sub-command under whichever command code it comes, while rw4E-00
    // fits it under 0x4E alone: the same fault leaves the 0x4F request untouched and refuses the
    // first 0x4E one. Refusals are 8 bytes long, a frame with one data byte.
    const Case cases[] = {
        {"noanswer:rw-93", rwFrame(0x4F, {0x93}), {0, 17, 17}, {0, 0x30, 0x30}},
        {"noanswer:rw-93:2", rwFrame(0x4F, {0x93}), {17, 0, 17}, {0x30, 0, 0x30}},
        {"noanswer:rw-93:*", rwFrame(0x4F, {0x93}), {0, 0, 0}, {0, 0, 0}},
        {"error:rw-90::35", rwFrame(0x4F, {0x90, 0x00}), {8, 17}, {0x35, 0x30}},
        {"error:rw4E-00", rwFrame(0x4F, {0x00}), {16}, {0x30}},
        {"error:rw4E-00", rwFrame(0x4E, {0x00, 0, 0, 8, 1, 0, 0}), {8, 8}, {0x31, 0x30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Host host(withFaults({c.fault}));
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            Bytes reply = host.exchange(c.request);
            ASSERT_EQ(reply.size(), c.lengths[i]) << "attempt " << i + 1;
            // A silent attempt has no response byte to look at; its entry in the responses is a
            // filler.
            if (!reply.empty()) {
                EXPECT_EQ(reply[2], c.responses[i]);
            }
        }
    }
}

TEST(Faults, BadSumCorruptsOnlyTheSum) {
    Host host(withFaults({"badsum:rw-90", "badsum:boot-20"}));
    Bytes reply = host.exchange(rwFrame(0x4F, {0x90, 0x00}));
    ASSERT_EQ(reply.size(), 17u);
    // In a 17-byte frame the sum is byte 15 and covers the 15 bytes before it.
    EXPECT_NE(reply[15], nv7sim::rw::frameSum(reply.data(), 15));
    EXPECT_EQ(std::string(reply.begin() + 5, reply.begin() + 14), "K505V1.00");
    host.enterProgramMode();
    host.connect();
    // The fault fires once, so the same inquiry is damaged the first time and intact the second.
    EXPECT_FALSE(sizedReplyValid(host.exchange({0x20})));
    EXPECT_TRUE(sizedReplyValid(host.exchange({0x20})));
}

TEST(Faults, WrongModelAndRefusedProgramMode) {
    // An empty target in the model fault falls back to the name query 0x93. Both faults fire once,
    // so each request below is made twice to see the normal answer return.
    Host host(withFaults({"model::1:K506", "refuse"}));
    Bytes name = host.exchange(rwFrame(0x4F, {0x93}));
    EXPECT_EQ(std::string(name.begin() + 5, name.begin() + 14), "K506     ");
    name = host.exchange(rwFrame(0x4F, {0x93}));
    EXPECT_EQ(std::string(name.begin() + 5, name.begin() + 14), "K505     ");
    Bytes request = {0x9B};
    Bytes code = text(kProgramCode);
    request.insert(request.end(), code.begin(), code.end());
    // A refusal by fault looks like one for a wrong code, 0x31, and must leave the firmware
    // running even though the code sent is right.
    EXPECT_EQ(host.exchange(rwFrame(0x4E, request))[2], 0x31);
    EXPECT_EQ(host.device.mode(), nv7sim::Mode::Firmware);
    EXPECT_EQ(host.exchange(rwFrame(0x4E, request))[2], 0x30);
    EXPECT_EQ(host.device.mode(), nv7sim::Mode::UserBootProgram);
}

TEST(Faults, BootFaultsHitTheNamedBlockOrCommand) {
    Host host(withFaults({"error:boot-59@FFFFB000::51", "noanswer:boot-50@FFFC0100", "badcrc"}));
    host.enterProgramMode();
    host.connect();
    host.exchange({0x48});
    // The neighbouring block erases normally, which shows that the address in the fault is
    // compared as well as the command.
    EXPECT_EQ(host.exchange(bootFrame(0x59, be32(0xFFFFB800))), Bytes{0x06});
    // Command 0x59 with bit 7 set gives 0xD9, followed by the code from the fault text.
    EXPECT_EQ(host.exchange(bootFrame(0x59, be32(0xFFFFB000))), (Bytes{0xD9, 0x51}));
    EXPECT_EQ(host.exchange(bootFrame(0x59, be32(0xFFFFB000))), Bytes{0x06}) << "fired once";
    // This 0x800 block holds both units programmed below, so one erase prepares them.
    host.exchange(bootFrame(0x59, be32(0xFFFC0000)));
    host.exchange(bootFrame(0x59, be32(0xFFFFFFFF)));
    host.exchange({0x43});
    EXPECT_EQ(host.exchange(programFrame(0xFFFC0000, Bytes(256, 1))), Bytes{0x06});
    EXPECT_TRUE(host.exchange(programFrame(0xFFFC0100, Bytes(256, 2))).empty());
    EXPECT_EQ(host.device.flashAt(0xFFFC0100), 0xFF) << "a swallowed request has no effect";
    // The repeat succeeds because the swallowed request left the unit erased and the programming
    // session open.
    EXPECT_EQ(host.exchange(programFrame(0xFFFC0100, Bytes(256, 2))), Bytes{0x06});
    host.exchange(programFrame(0xFFFFFFFF, {}));
    Bytes wrong = host.exchange({0x9F});
    Bytes right = host.exchange({0x9F});
    ASSERT_EQ(wrong.size(), 3u);
    ASSERT_EQ(right.size(), 3u);
    // The flash vector begins at 0xFFFC0000, and kCrcEnd is the last address included, hence the +
    // 1 for the length.
    std::uint16_t expected =
        nv7sim::crc16X25(host.device.flash().data(), nv7sim::layout::kCrcEnd - 0xFFFC0000 + 1);
    // The CRC follows the command byte with its high byte first.
    EXPECT_EQ((right[1] << 8) | right[2], expected);
    EXPECT_NE(wrong, right);
}

TEST(Faults, LineDropSilencesEverythingForGood) {
    Host host(withFaults({"drop:rw-9B"}));
    // Another sub-command passes without setting off the drop.
    EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x93})).size(), 17u);
    EXPECT_FALSE(host.device.lineDropped());
    Bytes request = {0x9B};
    Bytes code = text(kProgramCode);
    request.insert(request.end(), code.begin(), code.end());
    EXPECT_TRUE(host.exchange(rwFrame(0x4E, request)).empty());
    EXPECT_TRUE(host.device.lineDropped());
    EXPECT_TRUE(host.exchange(rwFrame(0x4F, {0x93})).empty());
    // The request that drops the line is not carried out either: it had the right code, yet the
    // device stays in the firmware.
    EXPECT_EQ(host.device.mode(), nv7sim::Mode::Firmware);
}

TEST(Faults, ACutReplyLosesItsLastBytesButTheRequestTakesEffect) {
    struct Case {
        const char* fault;
        std::size_t length;  // of the cut reply; the whole one has 17 bytes
    };
    // The argument is the number of bytes lost: 17 - 1 = 16 and 17 - 5 = 12. A cut as long as the
    // reply or longer, 17 or 40, leaves nothing rather than wrapping below zero.
    const Case cases[] = {
        {"cut:rw-90", 16}, {"cut:rw-90::5", 12}, {"cut:rw-90::17", 0}, {"cut:rw-90::40", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Host host(withFaults({c.fault}));
        Bytes cut = host.exchange(rwFrame(0x4F, {0x90, 0x00}));
        // The fault is spent after the first request, so this reply serves as the uncut model that
        // the shorter one must begin.
        Bytes whole = host.exchange(rwFrame(0x4F, {0x90, 0x00}));
        ASSERT_EQ(whole.size(), 17u);
        ASSERT_EQ(cut.size(), c.length);
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
    }
    // A one-byte ACK is lost whole, and the erase it answers has happened.
    Host host(withFaults({"cut:boot-59@FFFC0000"}));
    host.enterProgramMode();
    host.connect();
    host.exchange({0x48});
    // The byte must not be blank beforehand, or the check after the erase would prove nothing.
    ASSERT_NE(host.device.flashAt(0xFFFC0000), 0xFF);
    EXPECT_TRUE(host.exchange(bootFrame(0x59, be32(0xFFFC0000))).empty());
    EXPECT_EQ(host.device.flashAt(0xFFFC0000), 0xFF);
}

TEST(Faults, FaultsArmedLaterCountFromThenAndALineComesBack) {
    Host host(testConfig());
    EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x93})).size(), 17u);
    // The name query already answered does not count towards the new fault, whose first occurrence
    // is the next one. The drop waits for the second version query, so the one before it is still
    // answered.
    host.device.setFaults(
        {*parseFaultSpec("noanswer:rw-93", nullptr), *parseFaultSpec("drop:rw-90:2", nullptr)});
    EXPECT_TRUE(host.exchange(rwFrame(0x4F, {0x93})).empty()) << "the first one after arming";
    EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x93})).size(), 17u);
    EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x90, 0x00})).size(), 17u);
    EXPECT_TRUE(host.exchange(rwFrame(0x4F, {0x90, 0x00})).empty());
    EXPECT_TRUE(host.device.lineDropped());
    host.device.reconnectLine();
    EXPECT_FALSE(host.device.lineDropped());
    // Reconnecting is enough to go on, as the drop has fired and does not return with the next
    // query.
    EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x90, 0x00})).size(), 17u);
}

TEST(Faults, NoAnswerToBitRateMatchingKeepsTheDeviceUnmatched) {
    Host host(withFaults({"noanswer:boot-00:*"}));
    host.enterProgramMode();
    // Thirty tries stay unanswered because * never runs out.
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(host.exchange({0x00}, 50).empty());
    // The 0x55 has no effect without a matched speed, so no 0xE6 comes.
    EXPECT_TRUE(host.exchange({0x55}).empty());
}

}  // namespace
}  // namespace simtest
