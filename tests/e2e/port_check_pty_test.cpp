// "ポートの確認..." and the open failure on real pseudo-terminals that another
// process holds: by QSerialPort's lock file, or in exclusive use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "dialogs/PortCheck.h"
#include "link/FlashWrRx1.h"
#include "platform/PortAccess.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"
#include "support/FakeServices.h"

namespace {

const char kHolderName[] = "pty-holder";

class Pty {
  public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~Pty() {
        if (master_ >= 0)
            close(master_);
    }
    QString path() const { return path_; }

  private:
    int master_ = -1;
    QString path_;
};

// Another process under the name kHolderName that does what hold() asks,
// then waits to be killed. hold() runs after fork(): system calls only.
class Holder {
  public:
    explicit Holder(const std::function<bool()>& hold) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            prctl(PR_SET_NAME, kHolderName, 0, 0, 0);
            const char signal = hold() ? 'y' : 'n';
            (void)!write(ready[1], &signal, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        pollfd fd{ready[0], POLLIN, 0};
        char signal = 0;
        if (poll(&fd, 1, 5000) == 1 && read(ready[0], &signal, 1) == 1)
            ready_ = signal == 'y';
        close(ready[0]);
    }
    ~Holder() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    qint64 pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

class PortCheckOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(pty.path().isEmpty());
        qputenv("NV7UPDATE_PORTS", ("COM61=" + pty.path()).toLocal8Bit());
        nv7::PortRegistry::instance().resetForTest({});
    }
    void TearDown() override { qunsetenv("NV7UPDATE_PORTS"); }

    nv7::SerialDeviceInfo checked() {
        for (const nv7::SerialDeviceInfo& device : nv7::ListSerialDevices()) {
            if (device.path == pty.path())
                return device;
        }
        ADD_FAILURE() << "the port check does not list " << pty.path().toStdString();
        return {};
    }
    // What the operator reads in the window's row of the port.
    QStringList shownRow(const nv7::SerialDeviceInfo& device) {
        nv7::PortCheckDialog dialog;
        dialog.ShowDevices({device});
        QStringList cells;
        for (int column = 0; column < dialog.DeviceTable->columnCount(); ++column)
            cells << dialog.DeviceTable->item(0, column)->text();
        return cells;
    }
    // The message box of a failing open, as the window and the command line show it.
    QStringList openFailureBoxes() {
        nv7test::RecordingMessageBox box;
        nv7::LinkServices services;
        services.port = std::make_unique<nv7::QtSerialPort>();
        services.messageBox = &box;
        nv7::TFlashWrRXCont cont(nullptr, nullptr, nv7::TFlashWrConfig{}, std::move(services));
        EXPECT_FALSE(cont.OpenPort(61));
        return box.messages;
    }
    QString holderText(const Holder& holder) const {
        return QStringLiteral("%1 (PID %2) が使用中です。")
            .arg(QLatin1String(kHolderName), QString::number(holder.pid()));
    }

    Pty pty;
};

const QString kDesignedText = QStringLiteral(
    "COM61がオープン出来ません!!\n\n  ポートを及びパラメータ設定を再確認してください。");

TEST_F(PortCheckOnPty, AFreePortOpensAndKeepsItsSettings) {
    const int fd = open(QFile::encodeName(pty.path()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(fd, &before), 0);
    const nv7::SerialDeviceInfo device = checked();
    termios after{};
    ASSERT_EQ(tcgetattr(fd, &after), 0);
    close(fd);
    EXPECT_TRUE(device.accessible);
    EXPECT_EQ(device.problem, QString());
    EXPECT_EQ(shownRow(device).value(6), QStringLiteral("可"));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the check changed the line";
    const QString lock = nv7::LockFilePathFor(pty.path(), nv7::DefaultLockFolders());
    EXPECT_FALSE(QFile::exists(lock)) << "the check left its lock file " << lock.toStdString();
}

// QLockFile's own form, held by flock as QLockFile holds it, so that the open
// cannot take it over however old it gets.
TEST_F(PortCheckOnPty, APortLockedByAnotherProgramNamesIt) {
    const QString lock = nv7::LockFilePathFor(pty.path(), nv7::DefaultLockFolders());
    ASSERT_FALSE(lock.isEmpty());
    ASSERT_FALSE(QFile::exists(lock)) << lock.toStdString();
    const QByteArray lockPath = QFile::encodeName(lock);
    Holder holder([&lockPath] {
        const int fd = open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
            return false;
        char text[32];
        int length = 0;
        for (pid_t pid = getpid(); pid > 0; pid /= 10)
            text[length++] = static_cast<char>('0' + pid % 10);
        std::reverse(text, text + length);
        std::memcpy(text + length, "\npty-holder\n\n", 13);
        return write(fd, text, static_cast<size_t>(length) + 13) > 0;
    });
    ASSERT_TRUE(holder.ready());

    const nv7::SerialDeviceInfo device = checked();
    EXPECT_FALSE(device.accessible);
    EXPECT_TRUE(device.problem.contains(holderText(holder))) << device.problem.toStdString();
    const QStringList row = shownRow(device);
    EXPECT_EQ(row.value(6), QStringLiteral("不可"));
    EXPECT_EQ(row.value(7), device.problem);

    const QStringList boxes = openFailureBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], kDesignedText + QStringLiteral("\n\n") + pty.path() +
                            QStringLiteral(" は") + holderText(holder) +
                            QStringLiteral("pty-holder を終了してください。"));
    EXPECT_TRUE(QFile::exists(lock)) << "the holder's lock was taken away";
    QFile::remove(lock);
}

TEST_F(PortCheckOnPty, APortInExclusiveUseNamesItsHolder) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens a terminal in exclusive use all the same";
    const QByteArray path = QFile::encodeName(pty.path());
    Holder holder([&path] {
        const int fd = open(path.constData(), O_RDWR | O_NOCTTY);
        return fd >= 0 && ioctl(fd, TIOCEXCL) == 0;
    });
    ASSERT_TRUE(holder.ready());

    const nv7::SerialDeviceInfo device = checked();
    EXPECT_FALSE(device.accessible);
    EXPECT_TRUE(device.problem.contains(holderText(holder))) << device.problem.toStdString();
    const QStringList boxes = openFailureBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(kDesignedText + QStringLiteral("\n\n")));
    EXPECT_TRUE(boxes[0].contains(holderText(holder))) << boxes[0].toStdString();
}

TEST_F(PortCheckOnPty, APortWithoutPermissionsSaysSo) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores the permissions; the fixture-driven cases cover them";
    ASSERT_EQ(chmod(QFile::encodeName(pty.path()).constData(), 0), 0);
    const nv7::SerialDeviceInfo device = checked();
    EXPECT_FALSE(device.accessible);
    EXPECT_TRUE(device.problem.contains(pty.path() + QStringLiteral(" を開く権限がありません。")))
        << device.problem.toStdString();
    EXPECT_TRUE(device.problem.contains(QStringLiteral("モード 0000")));
    const QStringList boxes = openFailureBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], kDesignedText + QStringLiteral("\n\n") + device.problem);
}

}  // namespace

// The window's table needs an application object; off-screen unless told
// otherwise, also while CTest lists the tests at build time.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
