// The station window against four nv7sim --pace over real pseudo-terminals,
// each port's worker the real nv7update-cli: start all, units swapped by the
// test as an operator would, one port whose first unit fails its write while
// the others go on, and stop all while a unit writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <vector>

#include "flows/StationSettings.h"
#include "image/EmbeddedImage.h"
#include "station/StationWindow.h"
#include "support/Nv7SimProcess.h"
#include "support/SmallImage.h"

namespace {

using nv7test::Nv7SimProcess;

constexpr int kPorts = 4;
constexpr int kFaultedPort = 2;  // COM3: its first unit's write fails
const QString kWaiting = QStringLiteral("次のR/Wを接続してください");

// A port as the operator at the bench sees it: each result takes the unit
// off, and once the station waits a new one goes on.
struct BenchPort {
    std::unique_ptr<Nv7SimProcess> simulator;
    std::vector<nv7::UnitOutcome> outcomes;
    bool offLine = false;
};

TEST(StationWindowOnNv7Sim, FourPortsGoOnPastAnNgAndStopAllLetsTheWritingUnitFinish) {
    QTemporaryDir dir;
    QByteArray image;
    const QString file =
        nv7test::writeSmallImage(QStringLiteral(NV7_EMBEDDED_IMAGE), dir.path(), &image);
    std::vector<BenchPort> ports(kPorts);
    QStringList portsVariable;
    QStringList names;
    for (int i = 0; i < kPorts; ++i) {
        QStringList extra;
        if (i == kFaultedPort)
            extra << QStringLiteral("--fault") << QStringLiteral("error:boot-50:3:53");
        ports[i].simulator =
            std::make_unique<Nv7SimProcess>(dir.filePath(QStringLiteral("rw%1").arg(i + 1)), extra);
        ASSERT_TRUE(ports[i].simulator->ready());
        names << QStringLiteral("COM%1").arg(i + 1);
        portsVariable << names.last() + QLatin1Char('=') + ports[i].simulator->link();
    }
    // The workers inherit the ports, the access settings and the data folder.
    qputenv("NV7UPDATE_PORTS", portsVariable.join(QLatin1Char(';')).toLocal8Bit());
    QDir().mkpath(dir.filePath(QStringLiteral("config/nv7update")));
    QFile::copy(Nv7SimProcess::demoAccessFile(),
                dir.filePath(QStringLiteral("config/nv7update/access.ini")));
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());

    const QString settingsFile = dir.filePath(QStringLiteral("station.ini"));
    const QString records = dir.filePath(QStringLiteral("records.csv"));
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        nv7::StationSettings station;
        station.recordFile = records;
        station.unitGoneSeconds = 1;
        nv7::SaveStationSettings(settings, station);
        settings.setValue(QStringLiteral("StationWindow/Ports"), names);
        settings.setValue(QStringLiteral("StationWindow/ImageFile"), file);
        // Each port's own relay: the command signals its simulator.
        for (int i = 0; i < kPorts; ++i) {
            settings.setValue(
                QStringLiteral("StationWindow/PowerCycleCommands/") + names[i],
                QStringLiteral("/bin/kill -USR1 %1").arg(ports[i].simulator->processId()));
        }
    }
    nv7::StationServices services;
    services.settingsFile = settingsFile;
    services.workerProgram = QStringLiteral(NV7_BIN_DIR "/nv7update-cli");
    services.language = nv7::Language::Japanese;
    services.config.BPSspeed = 115200;
    int sounds = 0;
    services.playResultSound = [&sounds](bool) { ++sounds; };
    nv7::TStationForm form(std::move(services));
    form.show();
    // Off-screen nothing activates a window; the keys go to the active one.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(form.TileCount(), kPorts);
    EXPECT_EQ(form.Image().Name(), QStringLiteral("small.HEX"));

    bool stopped = false;
    for (int i = 0; i < kPorts; ++i) {
        BenchPort& port = ports[i];
        nv7::StationWorker* worker = form.Worker(i);
        QObject::connect(worker, &nv7::StationWorker::UnitFinished,
                         [&port](const nv7::UnitOutcome& outcome) {
                             port.outcomes.push_back(outcome);
                             port.simulator->swapUnit();
                             port.offLine = true;
                         });
        QObject::connect(worker, &nv7::StationWorker::Activity,
                         [&port, &stopped](const QString& text) {
                             if (text == kWaiting && port.offLine && !stopped) {
                                 port.simulator->swapUnit();
                                 port.offLine = false;
                             }
                         });
        // Stop all once COM1's second unit is writing.
        QObject::connect(worker, &nv7::StationWorker::Progress,
                         [&, i](const QString& title, int done, int total, int) {
                             if (i != 0 || stopped || title != QStringLiteral("ライト") ||
                                 ports[0].outcomes.size() != 1 || done == 0 || done >= total)
                                 return;
                             stopped = true;
                             QTest::keyClick(&form, Qt::Key_Escape);
                         });
    }
    QTest::keyClick(&form, Qt::Key_F9);
    EXPECT_TRUE(form.AnyRunning());
    EXPECT_FALSE(form.ImageBtn->isEnabled());
    EXPECT_FALSE(form.PortsBtn->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 120'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.AnyRunning(); }, 120'000));

    // The unit that was writing when the station stopped was finished, OK.
    ASSERT_EQ(ports[0].outcomes.size(), 2u);
    EXPECT_TRUE(ports[0].outcomes[1].ok);
    int units = 0;
    for (int i = 0; i < kPorts; ++i) {
        const auto& outcomes = ports[i].outcomes;
        ASSERT_FALSE(outcomes.empty()) << i;
        units += static_cast<int>(outcomes.size());
        int ok = 0;
        for (std::size_t unit = 0; unit < outcomes.size(); ++unit) {
            const bool expectOk = !(i == kFaultedPort && unit == 0);
            EXPECT_EQ(outcomes[unit].ok, expectOk) << "COM" << i + 1 << " unit " << unit;
            ok += outcomes[unit].ok ? 1 : 0;
        }
        EXPECT_EQ(form.Worker(i)->OkCount(), ok);
        EXPECT_EQ(form.Tile(i)->CountsLabel->text().contains(QStringLiteral("OK %1").arg(ok)), true)
            << form.Tile(i)->CountsLabel->text().toStdString();
        EXPECT_FALSE(form.Tile(i)->IsRunning());
    }
    // The write that failed: NG, its step and the advice of a write failure.
    const nv7::UnitOutcome& failed = ports[kFaultedPort].outcomes.front();
    EXPECT_EQ(failed.failureClass, QStringLiteral("write"));
    EXPECT_EQ(failed.failedStep, QStringLiteral("write"));
    EXPECT_FALSE(failed.advice.isEmpty());
    EXPECT_EQ(sounds, units);
    EXPECT_EQ(form.TotalsLabel->text(), QStringLiteral("合計  OK %1 / NG 1").arg(units - 1));

    // One record a unit, each with its port.
    QFile csv(records);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    ASSERT_EQ(lines.size(), units + 1);
    for (int i = 0; i < kPorts; ++i) {
        EXPECT_EQ(lines.filter(QStringLiteral(",COM%1,").arg(i + 1)).size(),
                  static_cast<qsizetype>(ports[i].outcomes.size()));
    }
    // Every unit was written with the station's image.
    const QString crc = QStringLiteral(",%1,").arg(nv7::CheckValueText(form.Image().described.crc));
    EXPECT_EQ(lines.mid(1).filter(crc).size(), units);
    EXPECT_EQ(lines.mid(1).filter(QStringLiteral(",small.HEX,")).size(), units);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
