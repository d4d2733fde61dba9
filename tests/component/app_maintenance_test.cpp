/*
 * Runs the maintenance commands and their menu entries against a scripted port. A test queues
 * replies in the order the command will ask for them, runs it, then compares the frames written
 * and the lines logged. The command object and the menu session share one controller and one log,
 * so a test can use either and look in the same places.
 */
#include <gtest/gtest.h>

#include <memory>

#include "flows/HiddenMenu.h"
#include "flows/Maintenance.h"
#include "link/RwFrame.h"
#include "support/FakeServices.h"

namespace {

using nv7::Maintenance;
using nv7test::Bytes;

// Code 0x30 marks a reply as accepted; the refusals below are built with 0x31.
Bytes accepted(Bytes data) {
    return nv7::BuildRwFrame(0x30, std::move(data));
}
Bytes ack() {
    return accepted({0x00});
}

// A line and its force flag sit at the same index of the two lists.
class RecordingLog : public nv7::LogWriter {
  public:
    void WriteLog(const QString& text, bool force) override {
        lines << text;
        forced << force;
    }
    QStringList lines;
    QList<bool> forced;
};

// Reply to an EEPROM read of 62 words: echoes, then the bytes.
Bytes eepromReply(std::uint8_t sub, const Maintenance::EepromImage& data) {
    // The count is in words, so 62 announces 124 data bytes.
    Bytes payload{sub, 0x01, 62};
    payload.insert(payload.end(), data.begin(), data.end());
    return accepted(payload);
}

// Each byte is the base plus its offset, modulo 256, so a misplaced byte or one from another image
// shows up: with base 0x80, offset 78 holds 0xCE.
Maintenance::EepromImage filled(std::uint8_t base) {
    Maintenance::EepromImage image{};
    for (int i = 0; i < Maintenance::kEepromBytes; ++i)
        image[i] = std::uint8_t(base + i);
    return image;
}

class MaintenanceTest : public ::testing::Test {
  protected:
    MaintenanceTest() {
        auto port = std::make_unique<nv7test::ScriptedPort>(clock);
        // Taken before ownership moves away with the services. The tests script the port through
        // this pointer, and the controller gets the same object as its pump.
        device = port.get();
        nv7::LinkServices services;
        services.port = std::move(port);
        services.pump = device;
        services.accessSettings = nv7test::demoAccessSettings;
        cont = std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, nv7::TFlashWrConfig{},
                                                     std::move(services));
        cont->OpenPort(1);
        commands = std::make_unique<Maintenance>(*cont, log);
        items = std::make_unique<nv7::MenuSession>(nv7::SettingsMenuItems(), *cont, log);
    }

    // Both values travel low byte first: 1234 is 0x04D2 and goes out as D2 04.
    Bytes powerReply(unsigned power, unsigned ref) {
        return accepted({0x84, 0x00, std::uint8_t(power), std::uint8_t(power >> 8),
                         std::uint8_t(ref), std::uint8_t(ref >> 8), 0x00, 0x00});
    }

    // Members are destroyed in reverse order, so the commands and the menu session go before the
    // controller and the log they refer to, and the clock goes last.
    nv7::SimulatedClock clock{1};
    nv7::ScopedProcessClock scoped{clock};
    nv7test::RecordingMemo memo;
    nv7test::RecordingDisplay display;
    RecordingLog log;
    nv7test::ScriptedPort* device = nullptr;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
    std::unique_ptr<Maintenance> commands;
    std::unique_ptr<nv7::MenuSession> items;
};

TEST_F(MaintenanceTest, SetPowerRefKeepsTheReferenceWithinItsBounds) {
    struct Case {
        unsigned ref;
        unsigned stored;
    };
    // The bounds 200 and 300 are themselves kept; a value outside them is replaced by 250, not
    // moved to the nearer bound.
    for (const Case c : {Case{199, 250}, Case{200, 200}, Case{300, 300}, Case{301, 250},
                         Case{0, 250}, Case{0xFFFF, 250}}) {
        // The fixture is built once for the whole test, so the recordings are emptied between
        // cases.
        log.lines.clear();
        log.forced.clear();
        device->writes.clear();
        device->replyNext(accepted({0x9E, 0x00}));
        device->replyNext(powerReply(1234, c.ref));
        device->replyNext(ack());
        EXPECT_TRUE(commands->SetPowerRef()) << c.ref;
        ASSERT_EQ(device->writes.size(), 3u);
        EXPECT_EQ(device->writes[0], nv7::BuildRwFrame(0x4E, {0x9E, 0x01}));
        EXPECT_EQ(device->writes[1], nv7::BuildRwFrame(0x4F, {0x84, 0x00}));
        // The reference is stored low byte first: 300 goes out as 2C 01, and the default 250 as FA
        // 00.
        EXPECT_EQ(device->writes[2],
                  nv7::BuildRwFrame(0x4E, {0x83, 0xFF, 0x29, 0x01, std::uint8_t(c.stored & 0xFF),
                                           std::uint8_t(c.stored >> 8)}))
            << c.ref;
        // The log shows the reference as it was read, so 199 appears here although 250 is written.
        EXPECT_EQ(log.lines, (QStringList{QStringLiteral("POWER       : 1234"),
                                          QStringLiteral("REF POWER   : %1").arg(c.ref)}));
        EXPECT_EQ(log.forced, (QList<bool>{false, false}));
    }
}

TEST_F(MaintenanceTest, SetPowerRefStopsAtTheFirstRefusal) {
    device->replyNext(nv7::BuildRwFrame(0x31, {0x9E, 0x00}));
    EXPECT_FALSE(commands->SetPowerRef());
    // The refused first request is the only frame: neither the power read nor the write follows.
    EXPECT_EQ(device->writes.size(), 1u);
    device->writes.clear();
    device->replyNext(accepted({0x9E, 0x00}));
    // Here the second request gets no answer, so two frames go out and the reference is not
    // written.
    device->silenceNext();
    items->Run("MnGetPower");
    EXPECT_EQ(device->writes.size(), 2u);
    EXPECT_EQ(log.lines.last(), QStringLiteral("Set PowerRef : NG"));
}

TEST_F(MaintenanceTest, RestoreFactoryDataKeepsSavedBytesButThoseTheInitialisationOwns) {
    const auto factory = filled(0x10), saved = filled(0x80), initialised = filled(0xC0);
    auto expectedFactory = factory, expectedSaved = saved;
    // These offsets take the value read after the initialisation, in both images. Offset 50
    // becomes 0xF2 in each, while offset 52 keeps 0x44 in the factory image and 0xB4 in the saved
    // one.
    for (int i : {50, 51, 62, 63})
        expectedFactory[i] = expectedSaved[i] = initialised[i];
    for (int i = 78; i < 124; ++i)
        expectedFactory[i] = expectedSaved[i] = initialised[i];

    // The replies follow the command's order: read factory data, read saved data, initialise, read
    // again, five writes, two read-backs. That makes the 11 frames counted below.
    device->replyNext(eepromReply(0x83, factory));
    device->replyNext(eepromReply(0x83, saved));
    device->replyNext(ack());  // initialisation
    device->replyNext(eepromReply(0x83, initialised));
    for (int i = 0; i < 5; ++i)
        device->replyNext(ack());  // area 255, then 0 to 3
    device->replyNext(eepromReply(0x83, expectedFactory));
    device->replyNext(eepromReply(0x83, expectedSaved));
    EXPECT_TRUE(commands->RestoreFactoryData(true));

    const auto& w = device->writes;
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[0], nv7::BuildRwFrame(0x4F, {0x83, 0xFE, 0x01, 62}));
    EXPECT_EQ(w[1], nv7::BuildRwFrame(0x4F, {0x83, 0xFF, 0x01, 62}));
    EXPECT_EQ(w[2], nv7::BuildRwFrame(0x4E, {0x71, 0x01}));  // scan mode
    // Area 0xFF takes the merged factory image whole, in one frame; the merged saved image is
    // split over areas 0 to 3.
    Bytes areaAll{0x83, 0xFF, 0x01, 62};
    areaAll.insert(areaAll.end(), expectedFactory.begin(), expectedFactory.end());
    EXPECT_EQ(w[4], nv7::BuildRwFrame(0x4E, areaAll));
    struct Part {
        std::uint8_t area;
        int first, words;
    };
    // first is a byte offset but words counts words, hence the factor 2 below. The parts join
    // without a gap: 0 to 39, 40 to 59, 60 to 75 and 76 to 123, the full 124 bytes.
    const Part parts[] = {{0, 0, 20}, {1, 40, 10}, {2, 60, 8}, {3, 76, 24}};
    for (int i = 0; i < 4; ++i) {
        Bytes frame{0x83, parts[i].area, 0x01, std::uint8_t(parts[i].words)};
        frame.insert(frame.end(), expectedSaved.begin() + parts[i].first,
                     expectedSaved.begin() + parts[i].first + 2 * parts[i].words);
        EXPECT_EQ(w[5 + i], nv7::BuildRwFrame(0x4E, frame)) << "area " << int(parts[i].area);
    }
}

TEST_F(MaintenanceTest, RestoreFactoryDataFailsOnARefusedInitialisationOrABadReadBack) {
    device->replyNext(eepromReply(0x83, filled(1)));
    device->replyNext(eepromReply(0x83, filled(2)));
    device->replyNext(nv7::BuildRwFrame(0x31, {0x71}));
    EXPECT_FALSE(commands->RestoreFactoryData(false));
    // The three frames are the two reads and the refused initialisation.
    EXPECT_EQ(device->writes.size(), 3u);  // nothing written

    device->writes.clear();
    // With all images equal the merge changes nothing, so the last read-back is the only thing
    // that can fail the run.
    const auto same = filled(7);
    device->replyNext(eepromReply(0x83, same));
    device->replyNext(eepromReply(0x83, same));
    device->replyNext(ack());
    device->replyNext(eepromReply(0x83, same));
    for (int i = 0; i < 5; ++i)
        device->replyNext(ack());
    device->replyNext(eepromReply(0x83, same));
    device->replyNext(eepromReply(0x83, filled(8)));  // the saved data did not stick
    items->Run("mnSetFactInit");
    EXPECT_EQ(log.lines.last(), QStringLiteral(" : NG"));
}

TEST_F(MaintenanceTest, MenuHandlersWriteTheirLines) {
    // The text ends at the zero byte; the four padding spaces before it are kept in the logged
    // line.
    device->replyNext(accepted({0x90, 'V', '1', '.', '2', '3', ' ', ' ', ' ', ' ', 0x00}));
    items->Run("Rom1");
    device->silenceNext();
    items->Run("Rom1");  // the command itself reports the time-out
    device->replyNext(ack());
    items->Run("MnInit");
    device->replyNext(accepted({0x9B, 0x00}));
    items->Run("Boot1");
    const auto factory = filled(0);
    device->replyNext(eepromReply(0x83, factory));
    items->Run("MngetInitData");
    items->Run("Clsoe1");
    EXPECT_FALSE(cont->CommX1().isOpen());
    // Six runs give six lines: the unanswered Rom1 adds none to this log, and MngetInitData adds
    // two, its result and the dump.
    ASSERT_EQ(log.lines.size(), 6);
    EXPECT_EQ(log.lines[0], QStringLiteral("ROM Verision : V1.23    "));
    EXPECT_EQ(log.lines[1], QStringLiteral("TxInitEEPROM : OK"));
    EXPECT_EQ(log.lines[2], QStringLiteral("SetProgMode :  : OK"));
    EXPECT_EQ(log.lines[3], QStringLiteral("EEPROM_FACTALLDATA : OK"));
    // Each of the 124 bytes is printed as two hex digits and a space, so the dump ends with 7B,
    // the value at offset 123.
    EXPECT_EQ(log.lines[4].count(QLatin1Char(' ')), 124);
    EXPECT_TRUE(log.lines[4].startsWith(QStringLiteral("00 01 02 ")));
    EXPECT_TRUE(log.lines[4].endsWith(QStringLiteral("7B ")));
    EXPECT_EQ(log.lines[5], QStringLiteral("Clse COM Port"));
    // The lines of these menu entries are all forced, unlike the two power lines of SetPowerRef.
    EXPECT_FALSE(log.forced.contains(false));

    items->Run("Open1");
    EXPECT_EQ(log.lines.last(), QStringLiteral("Open COM1 : OK"));
    EXPECT_EQ(cont->CommX1().baudRate(), 19200);
    // From here the port refuses to open, so the same menu entry has to report NG.
    device->failOpen = true;
    items->Run("Open1");
    EXPECT_EQ(log.lines.last(), QStringLiteral("Open COM1 : NG"));
}

}  // namespace
