// The link controller on the real serial adapter, talking to nv7sim over a
// pseudo-terminal that it finds through NV7UPDATE_PORTS.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "flows/HiddenMenu.h"
#include "link/FlashWrRx1.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"
#include "support/FakeServices.h"
#include "support/Nv7SimProcess.h"

namespace {

// nv7sim on a link in a directory of its own.
class Simulator {
  public:
    explicit Simulator(const QStringList& extra)
        : process_(dir_.path() + QStringLiteral("/rw"), extra) {}
    QString link() const { return process_.link(); }
    bool ready() const { return process_.ready(); }

  private:
    QTemporaryDir dir_;
    nv7test::Nv7SimProcess process_;
};

class LinkOnNv7Sim : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "link_nv7sim_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void TearDown() override { qunsetenv("NV7UPDATE_PORTS"); }

    std::unique_ptr<nv7::TFlashWrRXCont> controllerOn(const QString& path) {
        qputenv("NV7UPDATE_PORTS", ("COM9=" + path).toLocal8Bit());
        nv7::PortRegistry::instance().refresh();
        nv7::LinkServices services;
        services.port = std::make_unique<nv7::QtSerialPort>();
        services.pump = &pump;
        services.messageBox = &box;
        return std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, nv7::TFlashWrConfig{},
                                                     std::move(services));
    }

    nv7::QtMessagePump pump;
    nv7test::RecordingMemo memo;
    nv7test::RecordingMessageBox box;
    nv7test::RecordingDisplay display;
};

TEST_F(LinkOnNv7Sim, FindsTheRwThroughThePortsVariableAndReadsVersionAndModel) {
    Simulator sim({QStringLiteral("--model"), QStringLiteral("K505")});
    ASSERT_TRUE(sim.ready());
    auto cont = controllerOn(sim.link());

    ASSERT_TRUE(cont->FindRwOnPort(QStringLiteral("COM9(nv7sim)"), true, false))
        << memo.all().toStdString() << box.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cont->FlashWrConfig.Port, 9);
    EXPECT_EQ(cont->FlashWrConfig.BaudRate, 19200);
    EXPECT_TRUE(memo.lines.contains(QStringLiteral("Find NV7 R/W ")));
    EXPECT_EQ(QString::fromLatin1(cont->RomVersion.data()).size(), 9);
    EXPECT_TRUE(cont->GetModelName(true));
    EXPECT_STREQ(cont->ModelName.data(), "K505     ");
    EXPECT_TRUE(cont->EvaluateScan(true));
    EXPECT_TRUE(cont->LinkReady);
}

TEST_F(LinkOnNv7Sim, SilenceAtAnotherSpeedThanTheRws) {
    Simulator sim({QStringLiteral("--speed"), QStringLiteral("19200")});
    ASSERT_TRUE(sim.ready());
    auto cont = controllerOn(sim.link());
    cont->FlashWrConfig.BaudRate = 9600;
    cont->ApplyPortSettings();
    ASSERT_TRUE(cont->OpenPort(9));
    EXPECT_FALSE(cont->GetRomVersion(true));
    cont->CommX1().setBaudRate(19200);
    EXPECT_TRUE(cont->GetRomVersion(true));
}

class LogLines : public nv7::LogWriter {
  public:
    void WriteLog(const QString& text, bool) override { lines << text; }
    QStringList lines;
};

// The maintenance commands of the hidden settings menu over the paced line,
// behind a latency timer that splits the replies at random.
TEST_F(LinkOnNv7Sim, TheMaintenanceCommandsWorkBehindALatencyTimer) {
    Simulator sim({QStringLiteral("--latency"), QStringLiteral("16"), QStringLiteral("--jitter")});
    ASSERT_TRUE(sim.ready());
    auto cont = controllerOn(sim.link());
    cont->FlashWrConfig.Port = 9;
    LogLines log;
    nv7::MenuSession items(nv7::SettingsMenuItems(), *cont, log);
    items.Run("Open1");
    items.Run("Rom1");
    items.Run("MnGetPower");
    items.Run("MngetInitData");
    items.Run("mnSetFactInit");
    items.Run("Clsoe1");
    const QString all = log.lines.join(QLatin1Char('\n'));
    for (const char* line : {"Open COM9 : OK", "ROM Verision : K505V1.00", "Set PowerRef : OK",
                             "EEPROM_FACTALLDATA : OK", " : OK", "Clse COM Port"}) {
        EXPECT_TRUE(log.lines.contains(QLatin1String(line))) << line << "\n" << all.toStdString();
    }
    EXPECT_FALSE(all.contains(QStringLiteral(": NG"))) << all.toStdString();
}

}  // namespace
