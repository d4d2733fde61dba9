// The link controller on the real serial adapter, talking to nv7sim over a
// pseudo-terminal that it finds through NV7UPDATE_PORTS.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "link/FlashWrRx1.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"
#include "support/FakeServices.h"

namespace {

class Nv7SimProcess {
  public:
    explicit Nv7SimProcess(const QStringList& extra) {
        link_ = dir_.path() + QStringLiteral("/rw");
        QStringList arguments{QStringLiteral("--link"), link_, QStringLiteral("--access"),
                              QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example")};
        process_.start(QStringLiteral(NV7_BIN_DIR "/nv7sim"), arguments + extra);
        process_.waitForReadyRead(5000);
        ready_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Nv7SimProcess() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString link() const { return link_; }
    QString ready() const { return ready_; }

  private:
    QTemporaryDir dir_;
    QProcess process_;
    QString link_, ready_;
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
    Nv7SimProcess sim({QStringLiteral("--model"), QStringLiteral("K505")});
    ASSERT_EQ(sim.ready(), QStringLiteral("ready ") + sim.link());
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
    Nv7SimProcess sim({QStringLiteral("--speed"), QStringLiteral("19200")});
    ASSERT_FALSE(sim.ready().isEmpty());
    auto cont = controllerOn(sim.link());
    cont->FlashWrConfig.BaudRate = 9600;
    cont->ApplyPortSettings();
    ASSERT_TRUE(cont->OpenPort(9));
    EXPECT_FALSE(cont->GetRomVersion(true));
    cont->CommX1().setBaudRate(19200);
    EXPECT_TRUE(cont->GetRomVersion(true));
}

}  // namespace
