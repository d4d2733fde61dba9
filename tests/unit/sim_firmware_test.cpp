// The R/W firmware's host protocol and the interface board of the device model.

#include <gtest/gtest.h>

#include "sim_test_host.h"

namespace simtest {
namespace {

// The code follows the sub-command directly. Its length is not checked here, so tests can also
// send codes that are too short.
Bytes programModeRequest(const std::string& code) {
    Bytes data = {0x9B};
    Bytes c = text(code);
    data.insert(data.end(), c.begin(), c.end());
    return rwFrame(0x4E, data);
}

// Strips the four header bytes and the three trailing ones (end byte, sum and 0x0D). The reply
// must have at least seven bytes, so callers check its length first or rely on a known answer.
Bytes dataOf(const Bytes& reply) {
    return Bytes(reply.begin() + 4, reply.end() - 3);
}

// Request, response code, reply length, and the reply's first data bytes.
struct RwCase {
    const char* name;
    Bytes request;
    std::uint8_t response;
    std::size_t length;
    // Compared as a prefix, so a row may leave out the bytes that do not matter to it.
    Bytes data;
};

// A frame adds 7 bytes to its data. An EEPROM read returns the sub-command, word and count, then
// two bytes a word: two words give 7 + 3 + 4 = 14. With 0x83 the block number is not echoed, so 62
// words give 134. Reading two words from 0x14 fails because block 0 ends at word 20. In the texts,
// \x90 and \x93 end at the K, which is no hex digit; a name starting with 0 to 9 or A to F would
// be drawn into the escape.
const RwCase kRwCommands[] = {
    {"operation mode get", rwFrame(0x4F, {0x00}), 0x30, 16, {0x00, 0x00, 0x00, 0x08}},
    {"operation mode set", rwFrame(0x4E, {0x00, 0, 0, 0x08, 0x01, 0, 0}), 0x30, 8, {0x00}},
    {"operation mode set short", rwFrame(0x4E, {0x00, 0, 0}), 0x31, 8, {0x00}},
    {"transmitter on", rwFrame(0x4E, {0x9E, 0x01}), 0x30, 9, {0x9E, 0x01}},
    {"transmitter bad value", rwFrame(0x4E, {0x9E, 0x02}), 0x31, 8, {0x9E}},
    {"power values", rwFrame(0x4F, {0x84, 0x00}), 0x30, 15, {0x84, 0x00, 0, 0, 250, 0}},
    {"rom version", rwFrame(0x4F, {0x90, 0x00}), 0x30, 17, text("\x90K505V1.00")},
    {"model name", rwFrame(0x4F, {0x93}), 0x30, 17, text("\x93K505     ")},
    {"eeprom initialise", rwFrame(0x4E, {0x71}), 0x30, 8, {0x71}},
    {"eeprom initialise scan", rwFrame(0x4E, {0x71, 0x01}), 0x30, 8, {0x71}},
    {"eeprom factory", rwFrame(0x4E, {0x6F}), 0x30, 8, {0x6F}},
    {"eeprom read block 0",
     rwFrame(0x4F, {0x70, 0x01, 0x02}),
     0x30,
     14,
     {0x70, 0x01, 0x02, 1, 0x11}},
    {"eeprom read block 1", rwFrame(0x4F, {0x72, 0x01, 0x01}), 0x30, 12, {0x72, 0x01, 0x01, 21}},
    {"eeprom read block 2", rwFrame(0x4F, {0x73, 0x02, 0x01}), 0x30, 12, {0x73, 0x02, 0x01, 32}},
    {"eeprom read factory", rwFrame(0x4F, {0x83, 0xFE, 0x01, 62}), 0x30, 134, {0x83, 0x01, 62}},
    {"eeprom read past block", rwFrame(0x4F, {0x70, 0x14, 0x02}), 0x31, 8, {0x70}},
    {"eeprom read chip", rwFrame(0x4F, {0x7C, 0x00, 0x04}), 0x30, 18, {0x7C, 0x00, 0x04}},
    {"eeprom write", rwFrame(0x4E, {0x83, 0x00, 0x01, 0x01, 0xAB, 0xCD}), 0x30, 8, {0x83}},
    {"eeprom write factory", rwFrame(0x4E, {0x83, 0xFE, 0x01, 0x01, 0xAB, 0xCD}), 0x31, 8, {0x83}},
    {"eeprom write short", rwFrame(0x4E, {0x83, 0x00, 0x01, 0x02, 0xAB, 0xCD}), 0x31, 8, {0x83}},
    {"program mode wrong code", programModeRequest("NV7PROG02"), 0x31, 8, {0x9B}},
    {"unknown sub-command", rwFrame(0x4E, {0x55}), 0x32, 8, {0x55}},
    {"unknown command code", rwFrame(0x41, {0x90}), 0x32, 8, {0x90}},
};

TEST(Firmware, AnswersEveryCommandFramedAsTheRwFramesIt) {
    for (const auto& c : kRwCommands) {
        SCOPED_TRACE(c.name);
        // A new device for each row, so that writes and mode settings of one row cannot change the
        // answer to the next.
        Host host(testConfig());
        Bytes reply = host.exchange(c.request);
        ASSERT_EQ(reply.size(), c.length);
        EXPECT_EQ(reply[0], 0x02);
        EXPECT_EQ(reply[2], c.response);
        // The length byte counts the data alone, without the 7 bytes of framing.
        EXPECT_EQ(reply[3], c.length - 7);
        EXPECT_EQ(reply[c.length - 3], 0x03);
        // The sum covers everything before it, from the start byte through the 0x03.
        EXPECT_EQ(reply[c.length - 2], nv7sim::rw::frameSum(reply.data(), c.length - 2));
        EXPECT_EQ(reply.back(), 0x0D);
        Bytes data = dataOf(reply);
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), data.begin()));
        EXPECT_EQ(host.device.mode(), nv7sim::Mode::Firmware);
    }
}

TEST(Firmware, RefusesFramesWithABadSumAndIgnoresMalformedOnes) {
    Host host(testConfig());
    Bytes bad = rwFrame(0x4F, {0x93});
    // Flips one bit of the sum itself, leaving the contents whole. Such a frame gets the answer
    // 0x33 instead of silence.
    bad[bad.size() - 2] ^= 0x10;
    Bytes reply = host.exchange(bad);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[2], 0x33);
    Bytes noEtx = rwFrame(0x4F, {0x93});
    // This change spoils the sum too, yet no 0x33 comes back: a frame without its end byte is
    // dropped before the sum matters. The foreign address below is met with the same silence.
    noEtx[noEtx.size() - 3] = 0x04;
    EXPECT_TRUE(host.exchange(noEtx).empty());
    Bytes otherAddress = rwFrame(0x4F, {0x93});
    otherAddress[1] = 0x01;
    EXPECT_TRUE(host.exchange(otherAddress).empty());
    // Half a frame, a pause, then a whole one: the stale half is dropped.
    Bytes whole = rwFrame(0x4F, {0x93});
    // Five bytes and a pause of 300 ms. Were they kept, the next frame would be read as their
    // continuation and lost.
    host.exchange(Bytes(whole.begin(), whole.begin() + 5), 300);
    EXPECT_EQ(host.exchange(whole).size(), 17u);
}

TEST(Firmware, SavedSpeedTakesEffectOnlyAfterARestart) {
    struct SpeedCase {
        std::uint32_t speed;
        std::uint8_t bits;
    };
    for (auto c : {SpeedCase{9600, 0x40}, SpeedCase{19200, 0x00}, SpeedCase{38400, 0x80},
                   SpeedCase{115200, 0xC0}}) {
        SCOPED_TRACE(c.speed);
        Host host(testConfig());
        // The speed sits in the top two bits of the option byte, beside the 0x08 that is the
        // default there: 9600 gives 0x40 | 0x08 = 0x48.
        std::uint8_t option = static_cast<std::uint8_t>(c.bits | 0x08);
        // Sub-command 0x10 stores the values, unlike 0x00, which sets them until the next restart.
        ASSERT_EQ(host.exchange(rwFrame(0x4E, {0x10, 0x05, 0x06, option, 0x01, 0x12, 0x34}))[2],
                  0x30);
        EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x93})).size(), 17u) << "old speed until restart";
        // The short wait of 10 ms leaves the device in the middle of its restart for the check
        // that follows.
        EXPECT_TRUE(host.exchange(rwFrame(0x4E, {0x9D}), 10).empty()) << "restart: no reply";
        // Set before the next query, so that its silence comes from the restart and not from a
        // wrong speed.
        host.baud = c.speed;
        EXPECT_TRUE(host.exchange(rwFrame(0x4F, {0x93}), 100).empty()) << "deaf while restarting";
        host.wait(300);
        Bytes values = host.exchange(rwFrame(0x4F, {0x00}));
        ASSERT_EQ(values.size(), 16u);
        // Index 4 holds the echoed sub-command and 5 to 7 the first three values. Byte 8 is left
        // out of the comparison, and 9 and 10 hold the last two values sent.
        EXPECT_EQ(Bytes(values.begin() + 5, values.begin() + 8), (Bytes{0x05, 0x06, option}));
        EXPECT_EQ(Bytes(values.begin() + 9, values.begin() + 11), (Bytes{0x12, 0x34}));
        // For 19200 the old and the new speed are the same, so there is no silence to expect.
        if (c.speed != 19200) {
            host.baud = 19200;
            EXPECT_TRUE(host.exchange(rwFrame(0x4F, {0x93})).empty()) << "silent at the old speed";
        }
    }
}

TEST(Firmware, UnsavedValuesAreLostAtRestart) {
    Host host(testConfig());
    // The option byte 0xC8 also asks for 115200 bit/s. As it is not stored, the device must come
    // back at 19200 with the defaults 0x00 and 0x08.
    ASSERT_EQ(host.exchange(rwFrame(0x4E, {0x00, 0x07, 0x00, 0xC8, 0x01, 0, 0}))[2], 0x30);
    EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x00}))[5], 0x07);
    host.exchange(rwFrame(0x4E, {0x9D}), 1000);
    Bytes values = host.exchange(rwFrame(0x4F, {0x00}));
    ASSERT_EQ(values.size(), 16u) << "still at 19200";
    EXPECT_EQ(values[5], 0x00);
    EXPECT_EQ(values[7], 0x08);
}

TEST(Firmware, ProgramModeSwitchNeedsTheCode) {
    // The configured code comes first, the one sent second: one character short, wrong case, and a
    // device without a code. In the last case even the usual code is refused, so an empty setting
    // closes program mode instead of opening it to everyone.
    const std::pair<std::string, std::string> cases[] = {
        {kProgramCode, "NV7PROG0"}, {kProgramCode, "nv7prog01"}, {"", kProgramCode}};
    for (const auto& [configured, sent] : cases) {
        DeviceConfig config = testConfig();
        config.programModeCode = configured;
        Host host(config);
        EXPECT_EQ(host.exchange(programModeRequest(sent))[2], 0x31);
        EXPECT_EQ(host.device.mode(), nv7sim::Mode::Firmware);
    }
    Host host(testConfig());
    // A reply frame has the layout of a request whose command is the response code.
    EXPECT_EQ(host.exchange(programModeRequest(kProgramCode), 1000, 8), rwFrame(0x30, {0x9B}));
    EXPECT_EQ(host.device.mode(), nv7sim::Mode::UserBootProgram);
    // The acknowledgement was awaited for its 8 bytes alone, so this 0x00 arrives while the switch
    // is still going on.
    EXPECT_TRUE(host.exchange({0x00}, 50).empty()) << "still starting the user boot program";
    host.wait(100);
    EXPECT_EQ(host.exchange({0x00}, 50), Bytes{0x00});
}

TEST(Firmware, TraceShowsFramesButNeverTheCodes) {
    DeviceConfig config = testConfig();
    Host host(config);
    std::vector<std::string> lines;
    // The sink writes into the local list, so it has to be set before the mode switch for the code
    // to pass through it.
    host.device.setTraceSink([&](const std::string& line) { lines.push_back(line); });
    host.enterProgramMode();
    host.connect();
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    // The sub-command 0x9B stays readable, while the nine code bytes and the sum, which is
    // computed from them, are masked.
    EXPECT_NE(all.find("H>D 02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** 03 ** 0D"), std::string::npos)
        << all;
    // In the 0x60 frame everything after the length byte 0x10 is masked.
    EXPECT_NE(all.find("H>D 60 10 ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** **"),
              std::string::npos);
    EXPECT_NE(all.find("D>H 02 00 30 01 9B 03"), std::string::npos);
    // Looks for each secret both as plain text and in the hex form of the trace.
    for (const std::string& secret : {kProgramCode, kIdCode1}) {
        std::string hex;
        for (char ch : secret) {
            char two[4];
            // Two digits, a space and the closing null fill the four bytes. The cast keeps a
            // character above 0x7F from being widened to a negative number with more digits.
            std::snprintf(two, sizeof two, "%02X ", static_cast<unsigned char>(ch));
            hex += two;
        }
        // Twelve characters are the first four bytes at three each, so a partly masked code would
        // be found as well.
        EXPECT_EQ(all.find(hex.substr(0, 12)), std::string::npos) << secret;
        EXPECT_EQ(all.find(secret), std::string::npos);
    }
}

TEST(Firmware, EepromAreasAreViewsOfTheSettingsRecord) {
    Host host(testConfig());
    auto read = [&](std::uint8_t block, std::uint8_t word, std::uint8_t count) {
        Bytes reply = host.exchange(rwFrame(0x4F, {0x83, block, word, count}));
        // The 10 are 7 bytes of framing and the echoed sub-command, word and count. The words
        // therefore begin at index 7.
        EXPECT_EQ(reply.size(), 2u * count + 10);
        return Bytes(reply.begin() + 7, reply.end() - 3);
    };
    auto write = [&](std::uint8_t block, std::uint8_t word, const Bytes& data) {
        // The count is in words, so the data must have an even number of bytes. The lambda returns
        // the response code and leaves judging it to the caller.
        Bytes request = {0x83, block, word, static_cast<std::uint8_t>(data.size() / 2)};
        request.insert(request.end(), data.begin(), data.end());
        return host.exchange(rwFrame(0x4E, request))[2];
    };
    // On a new device the factory block 254 and the settings block 255 hold the same words. This
    // copy is the reference for the initialise step further down.
    Bytes factory = read(254, 1, 62);
    EXPECT_EQ(read(255, 1, 62), factory);
    // Blocks 0 to 3 from word 1 cover words 1 to 62 of block 255.
    Bytes record(124);
    // The values wrap past 0xFF at index 96, but 124 successive bytes still differ from one
    // another, so a word landing in the wrong place is noticed.
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(0xA0 + i);
    // The four parts have 20, 10, 8 and 24 words, 62 together. Word 1 of block 1 is thus word 21
    // of block 255.
    EXPECT_EQ(write(0, 1, Bytes(record.begin(), record.begin() + 40)), 0x30);
    EXPECT_EQ(write(1, 1, Bytes(record.begin() + 40, record.begin() + 60)), 0x30);
    EXPECT_EQ(write(2, 1, Bytes(record.begin() + 60, record.begin() + 76)), 0x30);
    EXPECT_EQ(write(3, 1, Bytes(record.begin() + 76, record.end())), 0x30);
    EXPECT_EQ(read(255, 1, 62), record);
    // Block 3 ends at word 24.
    EXPECT_EQ(write(3, 25, {0x00, 0x00}), 0x31) << "past block 3";
    // The reference power lives in word 0x29 and shows in the power values.
    EXPECT_EQ(write(255, 0x29, {0x2C, 0x01}), 0x30);
    // The first pair of the power values is zero while the transmitter is off, so it is switched
    // on before they are read.
    host.exchange(rwFrame(0x4E, {0x9E, 0x01}));
    EXPECT_EQ(dataOf(host.exchange(rwFrame(0x4F, {0x84, 0x00}))),
              (Bytes{0x84, 0x00, 245, 0, 0x2C, 0x01, 0, 0}));
    // Initialising brings the factory data back; 0x6F makes the record the factory data.
    EXPECT_EQ(host.exchange(rwFrame(0x4E, {0x71}))[2], 0x30);
    EXPECT_EQ(read(255, 1, 62), factory);
    write(255, 1, {0x55, 0x66});
    // A direct write to block 254 is refused, so copying the record over is how the test changes
    // the factory data.
    EXPECT_EQ(host.exchange(rwFrame(0x4E, {0x6F}))[2], 0x30);
    EXPECT_EQ(read(254, 1, 1), (Bytes{0x55, 0x66}));
}

TEST(Firmware, AnswersOnlyAtItsOwnSpeed) {
    DeviceConfig config = testConfig();
    config.rwSpeed = 38400;
    Host host(config);
    for (std::uint32_t speed : {9600u, 19200u, 115200u}) {
        host.baud = speed;
        EXPECT_TRUE(host.exchange(rwFrame(0x4F, {0x93})).empty()) << speed;
    }
    host.baud = 38400;
    // The request itself goes out at the right speed and is answered; it is the reply that the
    // host can no longer read.
    host.send(rwFrame(0x4F, {0x93}));
    host.baud = 19200;  // the host changes speed before the reply is in
    EXPECT_TRUE(host.wait(1000).empty());
    host.baud = 38400;
    // The device is unharmed by the missed reply and answers the next query.
    EXPECT_EQ(host.exchange(rwFrame(0x4F, {0x93})).size(), 17u);
}

class InterfaceBoard : public testing::Test {
  protected:
    // Static because the member initializer below calls it while the fixture is still being built.
    // Google Test makes a new fixture for each test, so each begins with a fresh device.
    static DeviceConfig withBoard() {
        DeviceConfig config = testConfig();
        config.interfaceBoard = true;
        return config;
    }
    Host host{withBoard()};
};

TEST_F(InterfaceBoard, AnswersItsCommandsAndRelaysTheRest) {
    // Frames with command 0x45 are for the board, while the 0x4F query is passed on to the R/W.
    // All rows share one device, so the value set by the uart row can be read after the loop.
    const RwCase cases[] = {
        {"rom version", rwFrame(0x45, {0x90, 0x00}), 0x30, 17, text("\x90IFB 1.00 ")},
        {"system mode", rwFrame(0x45, {0x04, 0x08, 0x01}), 0x30, 9, {0x04, 0x08}},
        {"uart", rwFrame(0x45, {0x04, 0x01, 0x02, 0x02}), 0x30, 9, {0x04, 0x01}},
        {"unknown", rwFrame(0x45, {0x33}), 0x32, 8, {0x33}},
        {"r/w model name", rwFrame(0x4F, {0x93}), 0x30, 17, text("\x93K505     ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply = host.exchange(c.request);
        ASSERT_EQ(reply.size(), c.length);
        EXPECT_EQ(reply[2], c.response);
        Bytes data = dataOf(reply);
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), data.begin()));
    }
    // The board keeps the bytes that follow 0x04 and the parameter number 0x01.
    EXPECT_EQ(host.device.interfaceBoardParameter(0x01), (Bytes{0x02, 0x02}));
}

TEST_F(InterfaceBoard, RestartRepliesInTimeThenGoesDeafForAWhile) {
    std::uint64_t sent = host.now;
    // Stops at the eighth byte, so that the query after it still meets the board in its restart.
    Bytes reply = host.exchange(rwFrame(0x45, {0x0A}), 1500, 8);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[2], 0x30);
    EXPECT_LT(host.lastByteAt - sent, 1500u);
    // This query is for the R/W, which is running; it fails because the path to it leads through
    // the board.
    EXPECT_TRUE(host.exchange(rwFrame(0x4F, {0x93}), 300).empty()) << "relays nothing meanwhile";
    host.wait(1000);
    EXPECT_EQ(host.exchange(rwFrame(0x45, {0x90, 0x00})).size(), 17u);
}

TEST_F(InterfaceBoard, WithoutABoardItsFramesMeetSilence) {
    // The fixture's own host has a board, so this test sets up a second one without. The silence
    // differs from the 0x32 that the firmware gives to the unknown command 0x41.
    Host bare(testConfig());
    EXPECT_TRUE(bare.exchange(rwFrame(0x45, {0x0A}), 1500).empty());
    EXPECT_TRUE(bare.exchange(rwFrame(0x45, {0x90, 0x00})).empty());
}

TEST_F(InterfaceBoard, BootDataThatLooksLikeABoardFrameGoesToTheRw) {
    host.enterProgramMode();
    host.connect();
    ASSERT_EQ(host.exchange({0x48}), Bytes{0x06});
    ASSERT_EQ(host.exchange(bootFrame(0x59, be32(0xFFFC0000))), Bytes{0x06});
    ASSERT_EQ(host.exchange(bootFrame(0x59, be32(0xFFFFFFFF))), Bytes{0x06});
    ASSERT_EQ(host.exchange({0x43}), Bytes{0x06});
    Bytes unit = rwFrame(0x45, {0x90, 0x00});  // a whole board frame inside the data
    // Fills the unit up with 0x02, the start byte of a frame, so the rest of the data looks like
    // frame beginnings too.
    unit.resize(256, 0x02);
    EXPECT_EQ(host.exchange(programFrame(0xFFFC0000, unit)), Bytes{0x06});
    // The third byte of the embedded frame is its command 0x45. Finding it in the flash shows that
    // the board let the data through.
    EXPECT_EQ(host.device.flashAt(0xFFFC0002), 0x45);
    // Between boot commands the board still answers its own frames.
    EXPECT_EQ(host.exchange(programFrame(0xFFFFFFFF, {})), Bytes{0x06});
    EXPECT_EQ(host.exchange(rwFrame(0x45, {0x90, 0x00})).size(), 17u);
    // The single byte 0x4F is the status inquiry of the boot program here, not an R/W command. Its
    // normal answer shows that the board's reply in between did not disturb the session.
    EXPECT_EQ(host.exchange({0x4F}), bootFrame(0x5F, {0x3F, 0x00}));
}

}  // namespace
}  // namespace simtest
