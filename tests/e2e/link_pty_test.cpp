// The QSerialPort adapter on a real pseudo-terminal, with a scripted peer on
// the master side: the one place where the controller's waits run in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "link/FlashWrRx1.h"
#include "link/RwFrame.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"
#include "support/FakeServices.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Answers every complete R/W frame it reads with a ROM version reply.
class PtyPeer {
  public:
    PtyPeer() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slavePath_ = ptsname(master_);
        thread_ = std::thread([this] { serve(); });
    }
    ~PtyPeer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (master_ >= 0)
            close(master_);
    }
    QString slavePath() const { return QString::fromLocal8Bit(slavePath_.c_str()); }
    Bytes received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

  private:
    void serve() {
        Bytes pending;
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
                continue;
            std::uint8_t buffer[256];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.insert(pending.end(), buffer, buffer + n);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.insert(received_.end(), buffer, buffer + n);
            }
            if (!pending.empty() && pending.back() == nv7::kCr) {
                const Bytes reply = nv7::BuildRwFrame(
                    0x30, {0x90, 'P', 'T', 'Y', '-', '1', '.', '0', '0', ' ', 0x00});
                (void)!write(master_, reply.data(), reply.size());
                pending.clear();
            }
        }
    }

    int master_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Bytes received_;
};

TEST(QtSerialPortOnPty, ControllerReadsTheRomVersionFromAScriptedPeer) {
    int argc = 1;
    char name[] = "link_pty_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    PtyPeer peer;
    ASSERT_FALSE(peer.slavePath().isEmpty());
    qputenv("NV7UPDATE_PORTS", ("COM40=" + peer.slavePath()).toLocal8Bit());
    nv7::PortRegistry::instance().refresh();

    nv7test::RecordingMemo memo;
    nv7test::RecordingMessageBox box;
    nv7::QtMessagePump pump;
    nv7::LinkServices services;
    services.port = std::make_unique<nv7::QtSerialPort>();
    services.pump = &pump;
    services.messageBox = &box;
    nv7::TFlashWrRXCont cont(nullptr, &memo, nv7::TFlashWrConfig{}, std::move(services));
    cont.fDispDebugInfo = true;

    // A pseudo-terminal refuses RTS and DTR; the port still counts as open.
    ASSERT_TRUE(cont.OpenPort(40)) << box.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(box.messages.isEmpty());
    EXPECT_FALSE(memo.all().contains(QStringLiteral("ComError")));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(cont.GetRomVersion(true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_STREQ(cont.RomVersion.data(), "PTY-1.00 ");
    EXPECT_TRUE(memo.lines.contains(QStringLiteral("ROM Version : PTY-1.00 ")));
    EXPECT_TRUE(memo.all().contains(QStringLiteral("RX: 02 00 30 0B 90 ")));
    EXPECT_EQ(peer.received(), (Bytes{0x02, 0x00, 0x4F, 0x02, 0x90, 0x00, 0x03, 0xE6, 0x0D}));

    cont.ClosePort();
    EXPECT_FALSE(cont.CommX1().isOpen());
    qunsetenv("NV7UPDATE_PORTS");
}

TEST(QtSerialPortOnPty, UnknownPortShowsTheOpenFailureBox) {
    qunsetenv("NV7UPDATE_PORTS");
    nv7::PortRegistry::instance().resetForTest({});
    nv7test::RecordingMessageBox box;
    nv7::QtMessagePump pump;
    nv7::LinkServices services;
    services.port = std::make_unique<nv7::QtSerialPort>();
    services.pump = &pump;
    services.messageBox = &box;
    nv7::TFlashWrRXCont cont(nullptr, nullptr, nv7::TFlashWrConfig{}, std::move(services));
    EXPECT_FALSE(cont.OpenPort(77));
    ASSERT_EQ(box.messages.size(), 1);
    EXPECT_TRUE(box.messages[0].startsWith(QStringLiteral("COM77がオープン出来ません!!")));
}

}  // namespace
