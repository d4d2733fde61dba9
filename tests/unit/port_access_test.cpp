// Why a port does not open: the lock file, the process list, the group file
// and the device's permissions come from a temporary tree, so every reason
// can be shown without a real serial device or another user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "platform/PortAccess.h"
#include "platform/PortHolders.h"

namespace {

using nv7::PortOpenAttempt;
using nv7::PortOpenStep;

// A small system: /proc, /etc/group, a lock folder and a device node (a
// plain file whose group and mode the cases set).
class SystemTree {
  public:
    // Points the system paths into the temporary tree and creates the empty proc and lock folders
    // and the node. The group file is left absent until a case calls groupFile(), so cases without
    // that call run with no group database.
    SystemTree() {
        files.procFolder = dir.filePath(QStringLiteral("proc"));
        files.groupFile = dir.filePath(QStringLiteral("group"));
        files.lockFolders = {dir.filePath(QStringLiteral("lock"))};
        QDir(dir.path()).mkpath(QStringLiteral("proc"));
        // LockFilePathFor passes over folders that do not exist and returns an empty string when
        // none is left, so without this folder lockFile() would have no path to write to.
        QDir(dir.path()).mkpath(QStringLiteral("lock"));
        device = dir.filePath(QStringLiteral("ttyUSB0"));
        write(device, "");
        // Root may give the node any group; anyone else one of their own.
        deviceGroup = ::geteuid() == 0 ? 4321 : ::getegid();
        // A uid of -1 leaves the owner as it is. An ordinary owner may only hand a file to a group
        // it belongs to, hence the two choices of deviceGroup.
        EXPECT_EQ(
            ::chown(QFile::encodeName(device).constData(), static_cast<uid_t>(-1), deviceGroup), 0);
        // The mode given to a new file depends on the umask; an explicit chmod makes 0660 the same
        // starting point on every machine.
        setMode(0660);
        // LockOfThisProgram writes this same number into the lock file to be recognised as the
        // program itself. No group is added to the identity here, so by default the login lacks
        // the device's group.
        identity.pid = 1000;
        identity.userName = QStringLiteral("alice");
    }

    // Creates the parent folders first, so process() can write proc/<pid>/comm without preparing
    // anything. Opening with WriteOnly drops earlier content, and the QFile destructor flushes and
    // closes. ASSERT_TRUE needs a void function and leaves only this helper, not the calling test.
    void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void process(qint64 pid, const QByteArray& comm) {
        // The kernel ends comm with a newline, and so does this copy. The expected text "minicom
        // (PID 4242)" therefore holds only if the reader strips it.
        write(QStringLiteral("%1/%2/comm").arg(files.procFolder).arg(pid), comm + '\n');
    }
    // pid has the device open as descriptor 3 (and something else as 0).
    void holds(qint64 pid, const QString& target) {
        const QString fd = QStringLiteral("%1/%2/fd").arg(files.procFolder).arg(pid);
        QDir().mkpath(fd);
        // With an unrelated target at descriptor 0, the search for a holder has to look beyond the
        // first entry.
        QFile::link(QStringLiteral("/dev/null"), fd + QStringLiteral("/0"));
        // Symbolic links, as in the real /proc. The target need not exist, which lets a case use
        // /dev/tty1 on a machine without it.
        QFile::link(target, fd + QStringLiteral("/3"));
    }
    void lockFileSays(const QByteArray& content) { write(lockFile(), content); }
    // Uses the tested function itself, so the cases put the lock file where the reason looks for
    // it; the naming rule is checked separately in the LockFilePath test. The result follows the
    // current value of device.
    QString lockFile() const { return nv7::LockFilePathFor(device, files.lockFolders); }
    void groupFile(const QByteArray& members) {
        // The dialout line carries the node's own gid, which is how the reason gets from the
        // device to a group name. With gid 4321 and members "bob,alice" it reads
        // "dialout:x:4321:bob,alice".
        write(files.groupFile, "root:x:0:\nuucp:x:10:\ndialout:x:" +
                                   QByteArray::number(deviceGroup) + ":" + members + "\n");
    }
    void setMode(mode_t mode) { ::chmod(QFile::encodeName(device).constData(), mode); }

    // Deletes the whole tree when the object goes, including what a case added to it.
    QTemporaryDir dir;
    nv7::PortSystemFiles files;
    nv7::ProcessIdentity identity;
    // A case may replace this with a link; the expected texts and the lock path are worked out
    // afterwards from the new value.
    QString device;
    gid_t deviceGroup = 0;
};

// One way of failing to open and the text expected for it. The name becomes the test's suffix, so
// it must be unique and made of characters GoogleTest accepts there.
struct ReasonCase {
    const char* name;
    PortOpenStep step;
    // Its meaning depends on step: a QLockFile error for Lock, an errno value for Device and
    // Terminal, and 0 for the steps that have no code.
    int error;
    // Changes the fresh tree before the attempt is filled in; nullptr leaves the tree as
    // constructed.
    std::function<void(SystemTree&)> arrange;
    std::vector<const char*> says;     // parts of the reason, "<device>" and "<lock>" filled in
    std::vector<const char*> saysNot;  // advice that would be wrong here
};

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {};

// Builds a new tree for each case, lets the case arrange it, asks for the reason and then searches
// the text for parts that must or must not occur. Matching parts leaves the wording between them
// free.
TEST_P(ReasonTest, NamesTheCauseAndTheRemedy) {
    const ReasonCase& c = GetParam();
    SystemTree tree;
    ASSERT_TRUE(tree.dir.isValid());
    // Calling an empty std::function throws, so cases with nullptr have to be skipped here.
    if (c.arrange)
        c.arrange(tree);
    PortOpenAttempt attempt;
    attempt.step = c.step;
    attempt.error = c.error;
    // Read only after arrange has run: a case that swaps tree.device also changes the lock file's
    // name.
    attempt.lockFile = tree.lockFile();
    // Only OnlyThePortKnowsWhy looks for this text in the reason; the other cases are explained by
    // step and error.
    attempt.detail = QStringLiteral("Unknown error");
    const QString reason =
        nv7::PortOpenFailureReason(attempt, tree.device, tree.files, tree.identity);
    // The temporary folder has a different name on each run, so the table holds placeholders that
    // are replaced here. The parts contain Japanese text and must be decoded as UTF-8.
    auto filled = [&](const char* part) {
        return QString::fromUtf8(part)
            .replace(QStringLiteral("<device>"), tree.device)
            .replace(QStringLiteral("<lock>"), tree.lockFile());
    };
    for (const char* part : c.says)
        EXPECT_TRUE(reason.contains(filled(part))) << part << "\n in: " << reason.toStdString();
    for (const char* part : c.saysNot)
        EXPECT_FALSE(reason.contains(filled(part))) << part << "\n in: " << reason.toStdString();
}

// QLockFile reports this when another process has the lock, as opposed to PermissionError, when
// the file could not be created.
const int kLockHeld = QLockFile::LockFailedError;

INSTANTIATE_TEST_SUITE_P(
    PortOpenFailure, ReasonTest,
    ::testing::Values(
        ReasonCase{"Opened", PortOpenStep::Opened, 0, nullptr, {}, {"<device>"}},
        ReasonCase{"LockOfQtProgram",
                   PortOpenStep::Lock,
                   kLockHeld,
                   [](SystemTree& t) {
                       // The form QLockFile writes: PID, program and host on separate lines. The
                       // process entry added next makes PID 4242 a running one;
                       // LockOfAProcessThatHasGone omits it and expects advice to remove the file
                       // instead.
                       t.lockFileSays("4242\nminicom\nhost\n");
                       t.process(4242, "minicom");
                   },
                   {"<device> は", "minicom (PID 4242) が使用中です。", "minicom を終了"},
                   {"ModemManager", "dialout"}},
        ReasonCase{"UucpLockOfModemManager",
                   PortOpenStep::Lock,
                   kLockHeld,
                   [](SystemTree& t) {
                       // The UUCP form is the PID padded with spaces to ten characters, with no
                       // program name, so "ModemManager" can only come from the comm file of
                       // process 4243.
                       t.lockFileSays("      4243\n");
                       t.process(4243, "ModemManager");
                   },
                   {"ModemManager (PID 4243) が使用中です。", "sudo systemctl stop ModemManager",
                    "ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
                   {}},
        ReasonCase{"LockOfThisProgram",
                   PortOpenStep::Lock,
                   kLockHeld,
                   [](SystemTree& t) {
                       // 1000 equals identity.pid, so the reason must speak of this program itself
                       // and not advise quitting another one.
                       t.lockFileSays("1000\nnv7update\nhost\n");
                       t.process(1000, "nv7update");
                   },
                   {"このプログラム自身が使用中です。"},
                   {"終了"}},
        ReasonCase{"LockOfAProcessThatHasGone",
                   PortOpenStep::Lock,
                   kLockHeld,
                   [](SystemTree& t) { t.lockFileSays("5555\n"); },
                   {"<lock> が残っています", "PID 5555", "sudo rm <lock>"},
                   {"使用中"}},
        ReasonCase{"LockFileWithoutANumber",
                   PortOpenStep::Lock,
                   kLockHeld,
                   [](SystemTree& t) { t.lockFileSays("locked\n"); },
                   {"<device> は他のプログラムが使用中です (ロックファイル <lock>)。"},
                   {"PID"}},
        ReasonCase{"LockFileCannotBeCreated",
                   PortOpenStep::Lock,
                   QLockFile::PermissionError,
                   nullptr,
                   {"ロックファイル <lock> を作成できません"},
                   {"使用中"}},
        ReasonCase{"NoLockFolder",
                   PortOpenStep::NoLockFolder,
                   0,
                   nullptr,
                   {"ロックファイルを置けるフォルダーがありません"},
                   {}},
        ReasonCase{
            "ExclusiveHolderFoundByItsDescriptor",
            PortOpenStep::Device,
            EBUSY,
            [](SystemTree& t) {
                // No lock file exists here, so the holder must be found through descriptors.
                // Process 77 has the device open while 78 has another terminal and must not be
                // named. "多くの場合" belongs to the guess made when no holder is known.
                t.process(77, "ModemManager");
                t.holds(77, t.device);
                t.process(78, "bash");
                t.holds(78, QStringLiteral("/dev/tty1"));
            },
            {"<device> はModemManager (PID 77) が使用中です。", "systemctl stop ModemManager"},
            {"bash", "多くの場合"}},
        ReasonCase{"HolderOfTheDeviceBehindALink",
                   PortOpenStep::Device,
                   EBUSY,
                   [](SystemTree& t) {
                       // Saved before device becomes the link. The kernel shows the resolved file
                       // in a process's fd folder, so the holder is given the real path while the
                       // port is opened through "sim-rw"; they match only once the link is
                       // resolved.
                       const QString real = t.device;
                       t.device = t.dir.filePath(QStringLiteral("sim-rw"));
                       QFile::link(real, t.device);
                       t.process(91, "screen");
                       t.holds(91, real);
                   },
                   {"screen (PID 91) が使用中です。screen を終了してください。"},
                   {}},
        ReasonCase{"BusyWithoutAKnownHolder",
                   PortOpenStep::Device,
                   EBUSY,
                   nullptr,
                   {"<device> は他のプログラムが使用中です。多くの場合 ModemManager です",
                    "ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
                   {}},
        ReasonCase{"InTheGroupButNotInThisLogin",
                   PortOpenStep::Device,
                   EACCES,
                   [](SystemTree& t) { t.groupFile("bob,alice"); },
                   {"<device> を開く権限がありません。", "alice は dialout グループに登録済み",
                    "ログインし直してください"},
                   {"usermod"}},
        ReasonCase{"NotInTheGroup",
                   PortOpenStep::Device,
                   EACCES,
                   [](SystemTree& t) { t.groupFile("bob"); },
                   {"dialout グループに参加してください: sudo usermod -aG dialout $USER の後、"
                    "ログインし直してください。"},
                   {"登録済み"}},
        ReasonCase{"NotPermittedIsTheSame",
                   PortOpenStep::Device,
                   EPERM,
                   [](SystemTree& t) { t.groupFile(""); },
                   {"sudo usermod -aG dialout $USER"},
                   {}},
        ReasonCase{"GroupOfTheDeviceMayNotUseIt",
                   PortOpenStep::Device,
                   EACCES,
                   [](SystemTree& t) {
                       t.groupFile("alice");
                       // alice is a member, but 0600 gives the group nothing. Joining the group or
                       // logging in again would not help, so both hints are unwanted.
                       t.setMode(0600);
                   },
                   {"グループ dialout、モード 0600 では読み書きできません"},
                   {"usermod", "登録済み"}},
        ReasonCase{"ModeZero",
                   PortOpenStep::Device,
                   EACCES,
                   [](SystemTree& t) {
                       t.groupFile("");
                       // With no access for the group either, joining it is useless advice, even
                       // though alice is not a member.
                       t.setMode(0);
                   },
                   {"モード 0000 では読み書きできません"},
                   {"usermod"}},
        ReasonCase{"ThisLoginHasTheGroupAlready",
                   PortOpenStep::Device,
                   EACCES,
                   [](SystemTree& t) {
                       t.groupFile("alice");
                       // The group file tells what a new login will get, while groupIds tells what
                       // this one has. InTheGroupButNotInThisLogin sets only the former and
                       // expects advice to log in again; with both set, that advice would change
                       // nothing, so the mode is reported.
                       t.identity.groupIds << t.deviceGroup;
                   },
                   {"モード 0660 では読み書きできません"},
                   {"usermod", "ログインし直して"}},
        ReasonCase{"Gone",
                   PortOpenStep::Device,
                   ENOENT,
                   nullptr,
                   {"<device> が見つかりません。"},
                   {"権限"}},
        ReasonCase{"NoSuchDevice",
                   PortOpenStep::Device,
                   ENODEV,
                   nullptr,
                   {"<device> が見つかりません。"},
                   {}},
        ReasonCase{"NoDeviceBehindTheNode",
                   PortOpenStep::Device,
                   ENXIO,
                   nullptr,
                   {"<device> が見つかりません。"},
                   {}},
        ReasonCase{"InputOutputError",
                   PortOpenStep::Device,
                   EIO,
                   nullptr,
                   {"<device> が応答しません"},
                   {}},
        ReasonCase{"OtherError",
                   PortOpenStep::Device,
                   EINVAL,
                   nullptr,
                   {"<device> を開けません (エラー 22:"},
                   {}},
        ReasonCase{"NotATerminal",
                   PortOpenStep::Terminal,
                   ENOTTY,
                   nullptr,
                   {"<device> はシリアルポートではありません。"},
                   {}},
        ReasonCase{"OnlyThePortKnowsWhy",
                   PortOpenStep::Unexplained,
                   0,
                   nullptr,
                   {"<device> を開けませんでした (Unknown error)。"},
                   {}}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

// A leading /dev/ is dropped and the remaining slashes become underscores: /dev/pts/3 gives pts_3,
// then LCK..pts_3. A path outside /dev is kept whole, so its first slash turns into an underscore
// too.
TEST(LockFilePath, AsQSerialPortNamesIt) {
    QTemporaryDir dir;
    // The missing folder comes first, so the expected paths under dir show that the search moves
    // on to a folder that exists.
    const QStringList folders{dir.filePath(QStringLiteral("missing")), dir.path()};
    const struct {
        const char* device;
        const char* file;
    } cases[] = {
        {"/dev/ttyUSB0", "/LCK..ttyUSB0"},
        {"/dev/pts/3", "/LCK..pts_3"},
        {"/tmp/ports-rw", "/LCK.._tmp_ports-rw"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nv7::LockFilePathFor(QString::fromLatin1(c.device), folders),
                  dir.path() + QLatin1String(c.file))
            << c.device;
    }
    // With no existing folder there is no path. QString compares null and empty as equal, so
    // either would pass.
    EXPECT_EQ(nv7::LockFilePathFor(QStringLiteral("/dev/ttyS0"),
                                   {dir.filePath(QStringLiteral("missing"))}),
              QString());
}

// A lock file may hold the PID as the first line of several, as padded text or as a binary
// integer. Content without a usable number, including 0, gives no PID.
TEST(LockFilePid, ReadsEveryFormInUse) {
    QTemporaryDir dir;
    const std::int32_t binaryPid = 789;
    const struct {
        QByteArray content;
        std::optional<qint64> pid;
    } cases[] = {
        {"123\nnv7update\nhost\n", 123},
        {"      456\n", 456},
        {QByteArray(reinterpret_cast<const char*>(&binaryPid), 4), 789},
        {"locked\n", std::nullopt},
        {"0\n", std::nullopt},
        {"", std::nullopt},
    };
    const QString path = dir.filePath(QStringLiteral("LCK..ttyS0"));
    for (const auto& c : cases) {
        QFile file(path);
        // The cases share one path, so old content must go: "0\n" written over "locked\n" without
        // truncation would leave "cked\n" behind it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // LockFilePid opens the path on its own; closing first makes sure the buffered bytes have
        // reached the file.
        file.close();
        EXPECT_EQ(nv7::LockFilePid(path), c.pid) << c.content.toStdString();
    }
    // A missing file gives the same answer as one without a number.
    EXPECT_EQ(nv7::LockFilePid(dir.filePath(QStringLiteral("none"))), std::nullopt);
}

TEST(GroupFile, FindsTheGroupOfAnIdWithItsMembers) {
    SystemTree tree;
    // The line without colons stands before dialout, so finding group 20 shows that a malformed
    // line is skipped and does not end the search.
    tree.write(tree.files.groupFile,
               "root:x:0:\nbroken line\ndialout:x:20:alice,bob\nplugdev:x:46:\n");
    const auto dialout = nv7::FindGroup(20, tree.files.groupFile);
    ASSERT_TRUE(dialout);
    EXPECT_EQ(dialout->name, QStringLiteral("dialout"));
    EXPECT_EQ(dialout->members, (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
    // An empty member field must give an empty list, not a list holding one empty name.
    EXPECT_TRUE(nv7::FindGroup(46, tree.files.groupFile)->members.isEmpty());
    EXPECT_FALSE(nv7::FindGroup(21, tree.files.groupFile));
}

TEST(ProcessIdentity, IsThisProcess) {
    const auto identity = nv7::ProcessIdentity::Current();
    EXPECT_EQ(identity.pid, ::getpid());
    // POSIX leaves open whether getgroups() includes the effective group, so its presence in the
    // list is checked on its own.
    EXPECT_TRUE(identity.groupIds.contains(::getegid()));
    EXPECT_FALSE(identity.userName.isEmpty());
}

}  // namespace

namespace {

// A pseudo-terminal's device side, open as a port would be; closed with it.
class Terminal {
  public:
    // The device side can be opened only after grantpt and unlockpt have succeeded. On failure
    // path stays empty, which the test asserts against, and the destructor still closes a
    // descriptor already obtained.
    Terminal() {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0)
            return;
        // ptsname returns a pointer to a static buffer that the next call may overwrite, so the
        // name is copied at once.
        path = QString::fromLocal8Bit(::ptsname(controller_));
    }
    ~Terminal() {
        if (controller_ >= 0)
            ::close(controller_);
    }
    QString path;

  private:
    int controller_ = -1;
};

// The identity of the device reached through link at this moment.
QString identityThrough(const QString& link) {
    // Opens the link afresh on each call, so the descriptor belongs to whatever it points to now.
    // O_NONBLOCK avoids waiting for a carrier signal.
    const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QStringLiteral("(did not open)");
    const QString identity = nv7::OpenedDeviceIdentity(fd, link);
    ::close(fd);
    return identity;
}

void pointLink(const QString& link, const QString& target) {
    // QFile::link does not replace an existing name. Removing a link leaves its target alone, and
    // on the first call there is nothing to remove, so the result is ignored.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(target, link));
}

// nv7sim's link swapped to a new simulator, or an adapter plugged in again:
// the same path, another device.
TEST(OpenedDeviceIdentity, TellsAnotherDeviceBehindTheSamePath) {
    QTemporaryDir dir;
    // Both terminals stay open to the end of the test, so the second cannot be given the first
    // one's device number.
    Terminal first, second;
    ASSERT_FALSE(first.path.isEmpty());
    ASSERT_FALSE(second.path.isEmpty());
    const QString link = dir.filePath(QStringLiteral("rw"));
    pointLink(link, first.path);

    const QString unit = identityThrough(link);
    EXPECT_FALSE(unit.isEmpty());
    // Opening the same device again must give the same identity, so it may not depend on the
    // particular descriptor.
    EXPECT_EQ(identityThrough(link), unit);
    pointLink(link, second.path);
    EXPECT_NE(identityThrough(link), unit);
    pointLink(link, first.path);
    // The link is a new file by now, yet the first identity returns: it belongs to the device, not
    // to the link.
    EXPECT_EQ(identityThrough(link), unit);
}

}  // namespace
