// The station window without R/Ws: what it starts its workers with, the one
// image for all ports and when it may change, and a close that waits for the
// units under way. The workers here are shell scripts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "flows/StationSettings.h"
#include "platform/PortNames.h"
#include "station/StationWindow.h"
#include "support/SmallImage.h"

namespace {

using nv7::TStationForm;

// A worker that says it is alive until it is told to stop, and then takes a
// moment, as one finishing its unit would.
const char kIdleWorker[] =
    "#!/bin/sh\n"
    "trap 'sleep 0.3; exit 0' TERM\n"
    "echo '{\"event\":\"hello\"}'\n"
    "while :; do echo '{\"event\":\"alive\"}'; sleep 0.1; done\n";

// Gives a test its own temporary folder with a worker script, a small image and a settings file,
// plus two listed ports. The form learns of the settings only through the file's path, so a test
// may edit the file before it calls makeForm().
class StationWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        nv7::PortEntry first;
        first.path = QStringLiteral("/dev/ttyUSB0");
        nv7::PortEntry second;
        second.path = QStringLiteral("/dev/ttyUSB1");
        // The registry is shared by the whole process. The two devices become COM1 and COM2 in
        // this order, and TearDown empties the list so that later tests do not find them.
        nv7::PortRegistry::instance().resetForTest({first, second});
        worker_ = dir_.filePath(QStringLiteral("worker"));
        QFile script(worker_);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kIdleWorker);
        // Closing writes the buffered text out, and the owner's execute bit set next lets the form
        // start the script as a program.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        image_ =
            nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir_.path(), &imageBytes_);
        ASSERT_FALSE(image_.isEmpty());
        QSettings settings(settingsFile(), QSettings::IniFormat);
        nv7::StationSettings station;
        // The relay command for the whole station. COM1 has none of its own and gets this one; the
        // key for COM2 written below takes its place for that port.
        station.powerCycle.command = QStringLiteral("/usr/local/bin/relay all");
        station.powerCycle.timeoutSeconds = 20;
        station.recordFile = dir_.filePath(QStringLiteral("units.csv"));
        station.unitGoneSeconds = 5;
        nv7::SaveStationSettings(settings, station);
        settings.setValue(QStringLiteral("StationWindow/Ports"),
                          QStringList{QStringLiteral("COM1"), QStringLiteral("COM2")});
        settings.setValue(QStringLiteral("StationWindow/PowerCycleCommands/COM2"),
                          QStringLiteral("/usr/local/bin/relay 2"));
    }
    void TearDown() override { nv7::PortRegistry::instance().resetForTest({}); }

    QString settingsFile() const { return dir_.filePath(QStringLiteral("station.ini")); }
    // Builds a form from the settings file as it is now. A second call in the same test therefore
    // acts as the next start of the station.
    std::unique_ptr<TStationForm> makeForm(nv7::Language language = nv7::Language::Japanese) {
        nv7::StationServices services;
        services.settingsFile = settingsFile();
        services.workerProgram = worker_;
        services.language = language;
        // Reaches the worker as "--cpu rx63t", and the speed below as "--boot-speed 38400".
        services.config.fCPUType = 7;
        services.config.BPSspeed = 38400;
        return std::make_unique<TStationForm>(std::move(services));
    }

    QTemporaryDir dir_;
    QString worker_;
    QString image_;
    QByteArray imageBytes_;
};

// Returns an empty string both when the option is missing and when it is the last argument, so the
// tests compare with a value that is not empty, or use contains() to show that an option is
// absent.
QString valueAfter(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

TEST_F(StationWindowTest, EachWorkerGetsTheStationsSettingsAndItsPortsOwnRelay) {
    auto form = makeForm(nv7::Language::English);
    ASSERT_EQ(form->Ports(), (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2")}));
    ASSERT_EQ(form->TileCount(), 2);
    EXPECT_TRUE(form->Image().Embedded());
    // With the embedded image no file is named to the worker; the option appears after UseImage().
    EXPECT_FALSE(form->WorkerArguments(QStringLiteral("COM1")).contains(QStringLiteral("--image")));

    ASSERT_TRUE(form->UseImage(image_));
    const QStringList first = form->WorkerArguments(QStringLiteral("COM1"));
    const QStringList second = form->WorkerArguments(QStringLiteral("COM2"));
    // The first seven arguments are fixed in their order. The options after them are looked up by
    // name, so their order is free.
    EXPECT_EQ(first.mid(0, 7),
              (QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("update"),
                           QStringLiteral("--port"), QStringLiteral("COM1"),
                           QStringLiteral("--repeat"), QStringLiteral("--progress-json")}));
    EXPECT_EQ(valueAfter(first, QStringLiteral("--cpu")), QStringLiteral("rx63t"));
    EXPECT_EQ(valueAfter(first, QStringLiteral("--boot-speed")), QStringLiteral("38400"));
    EXPECT_EQ(valueAfter(first, QStringLiteral("--gone-after")), QStringLiteral("5"));
    EXPECT_EQ(valueAfter(first, QStringLiteral("--record")),
              dir_.filePath(QStringLiteral("units.csv")));
    EXPECT_EQ(valueAfter(first, QStringLiteral("--power-cycle-command")),
              QStringLiteral("/usr/local/bin/relay all"));
    EXPECT_EQ(valueAfter(first, QStringLiteral("--power-cycle-timeout")), QStringLiteral("20"));
    EXPECT_EQ(valueAfter(second, QStringLiteral("--power-cycle-command")),
              QStringLiteral("/usr/local/bin/relay 2"));

    // The workers load the station's copy of the file, which a change of the
    // file on the disk leaves as it was shown.
    const QString copy = valueAfter(first, QStringLiteral("--image"));
    EXPECT_EQ(valueAfter(second, QStringLiteral("--image")), copy);
    EXPECT_NE(QFileInfo(copy).absoluteFilePath(), QFileInfo(image_).absoluteFilePath());
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("small.HEX"));
    // The bytes are read before the file is overwritten. The block below closes the file again, so
    // the new content is on the disk when the copy is compared.
    const QByteArray original = nv7test::readFileBytes(image_);
    {
        QFile changed(image_);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write(":00000001FF\r\n");
    }
    EXPECT_EQ(nv7test::readFileBytes(copy), original);
    EXPECT_EQ(form->Image().Name(), QStringLiteral("small.HEX"));
    EXPECT_TRUE(form->ImageLine->text().contains(QStringLiteral("small.HEX")));
    // The line shows at least the first 16 characters of the image's hash, which tells apart two
    // files of the same name.
    EXPECT_TRUE(form->ImageLine->text().contains(form->Image().Sha256Text().left(16)));
}

// Without a relay, nobody is asked at a box: the worker waits for the tile's button.
TEST_F(StationWindowTest, WithoutARelayTheWorkerWaitsForTheTile) {
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        nv7::StationSettings station = nv7::LoadStationSettings(settings);
        // Only the station's command is emptied. COM2 keeps its own key from SetUp, which is why
        // its worker still gets a relay below.
        station.powerCycle.command.clear();
        nv7::SaveStationSettings(settings, station);
    }
    auto form = makeForm();
    const QStringList first = form->WorkerArguments(QStringLiteral("COM1"));
    EXPECT_FALSE(first.contains(QStringLiteral("--power-cycle-command")));
    EXPECT_FALSE(first.contains(QStringLiteral("--yes")));
    EXPECT_EQ(valueAfter(form->WorkerArguments(QStringLiteral("COM2")),
                         QStringLiteral("--power-cycle-command")),
              QStringLiteral("/usr/local/bin/relay 2"));
}

TEST_F(StationWindowTest, TheImageCannotChangeWhileAPortRunsAndAFileWithoutFirmwareIsRefused) {
    auto form = makeForm();
    const QString noFirmware = dir_.filePath(QStringLiteral("empty.HEX"));
    {
        QFile file(noFirmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The end record of an Intel HEX file and nothing else: a well-formed file that carries no
        // data.
        file.write(":00000001FF\r\n");
    }
    QString error;
    EXPECT_FALSE(form->UseImage(noFirmware, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(form->Image().Embedded());

    // The argument is an index, so this starts COM2. One running port is enough to lock the image,
    // the port list and the settings for the whole station.
    form->StartPort(1);
    ASSERT_TRUE(form->AnyRunning());
    EXPECT_FALSE(form->ImageBtn->isEnabled());
    EXPECT_FALSE(form->PortsBtn->isEnabled());
    EXPECT_FALSE(form->SettingsBtn->isEnabled());
    EXPECT_FALSE(form->UseImage(image_, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(form->Image().Embedded());
    // Asked for while a port runs, the new list is ignored and both tiles stay.
    form->SetPorts({QStringLiteral("COM1")});
    EXPECT_EQ(form->TileCount(), 2);

    form->StopAll();
    // StopAll() does not wait. The worker sleeps 0.3 s after the TERM signal before it exits, and
    // qWaitFor() keeps the event loop turning so that the form can notice the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AnyRunning(); }, 5000));
    EXPECT_TRUE(form->ImageBtn->isEnabled());
    EXPECT_TRUE(form->UseImage(image_));
    EXPECT_FALSE(form->Image().Embedded());
    // The choice stays for the next start of the station.
    EXPECT_EQ(makeForm()->Image().Name(), QStringLiteral("small.HEX"));
}

// Closing never breaks a unit off: the ports stop after their units, then
// the window closes.
TEST_F(StationWindowTest, CloseWaitsForThePortsToEnd) {
    auto form = makeForm();
    form->show();
    form->StartAll();
    ASSERT_TRUE(form->AnyRunning());
    // close() returns false because the window refuses the close for now. Nobody calls it again:
    // the window has to go away by itself once the workers have ended.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
    EXPECT_FALSE(form->AnyRunning());
}

// OK means the station's image: a worker whose record names another image
// gets no OK on its tile, whatever it said.
TEST_F(StationWindowTest, AnOkOfAnotherImageIsNoOk) {
    // Overwriting the file keeps its permissions, so the script stays executable.
    QFile script(worker_);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The record with its CRC comes before the verdict, so the form already knows the worker's
    // image when the OK arrives.
    script.write(
        "#!/bin/sh\n"
        "echo '{\"event\":\"unit\"}'\n"
        "echo '{\"event\":\"record\",\"record\":{\"verdict\":\"OK\",\"failed_step\":\"\","
        "\"image_crc\":\"0001\"}}'\n"
        "echo '{\"event\":\"verdict\",\"verdict\":\"OK\"}'\n"
        "echo '{\"event\":\"counts\",\"ok\":1,\"ng\":0}'\n"
        "while :; do echo '{\"event\":\"alive\"}'; sleep 0.1; done\n");
    script.close();
    auto form = makeForm();
    // Guards the test's premise: if the station's image had this CRC, the OK would be right.
    ASSERT_NE(form->Image().described.crc, 0x0001);
    form->StartPort(0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !form->Tile(0)->VerdictLabel->text().isEmpty(); }, 5000));
    EXPECT_EQ(form->Tile(0)->VerdictLabel->text(), QStringLiteral("NG"));
    // The failure line names the CRC the worker reported, so the operator sees why an OK became an
    // NG.
    EXPECT_TRUE(form->Tile(0)->FailureLabel->text().contains(QStringLiteral("0001")))
        << form->Tile(0)->FailureLabel->text().toStdString();
    form->StopAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AnyRunning(); }, 5000));
}

}  // namespace
