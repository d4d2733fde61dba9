// Files the tools write: a regular file is replaced whole, a device or a FIFO
// is written where it is and never renamed over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>

#include "platform/LogFile.h"
#include "platform/RegularFile.h"

namespace {

// Uses lstat, so a link is reported as S_IFLNK and not as the kind of its target. A missing path
// gives 0, which equals none of the kinds the tests expect.
mode_t kindOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// An open that fails and an empty file both give an empty array, so the result proves something
// only when compared with content that isn't empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a FIFO to its end on another thread, as a program at its far side would.
std::future<QByteArray> readerOf(const QString& fifo) {
    // Without O_NONBLOCK this open would wait for a writer, and the calling test could never go on
    // to start one.
    const QByteArray name = QFile::encodeName(fifo);
    // Opened here, before the writer comes, so the writer finds its reader.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    // Blocking mode is restored so that read waits for data while a writer is connected, instead
    // of failing with EAGAIN. The future comes from std::async, so its destructor also waits for
    // this thread when a test ends early.
    return std::async(std::launch::async, [fd] {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        QByteArray got;
        char buffer[4096];
        // Only the empty waits count: 10000 sleeps of 1 ms end the loop after ten seconds or a
        // little more if no data ever comes.
        for (int idle = 0; idle < 10000;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, n);
            } else if (n == 0 && !got.isEmpty()) {
                break;  // the writer has closed its end
            } else if (n < 0) {
                break;
            } else {
                ::usleep(1000);  // no writer yet
                ++idle;
            }
        }
        ::close(fd);
        return got;
    });
}

// Each test gets its own fixture object and so its own temporary folder, which is removed with it.
// That is why entries() can be compared with an exact list.
class WrittenFile : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    bool makeFifo(const QString& at) const {
        return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
    }
    // Nothing but what the test made: no temporary file is left behind.
    QStringList entries() const {
        // QDir::System is needed to list FIFOs and device nodes. Sorting by name gives the
        // expected lists a fixed order.
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    // 300003 bytes, far more than a Linux pipe holds by default (64 KiB), so a FIFO write has to
    // continue while the reader drains it. The different tail shows up a write that stops short.
    const QByteArray content = QByteArray(300000, 'n') + "end";
};

TEST_F(WrittenFile, ARegularFileIsReplacedWholeAndKeepsItsMode) {
    const QString file = path("flash.bin");
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the new content: writing over it without truncation would leave 199997 old bytes
    // at the end.
    old.write(QByteArray(500000, 'o'));
    old.close();
    ::chmod(QFile::encodeName(file).constData(), 0640);

    QString error;
    ASSERT_TRUE(nv7::writeWholeFile(file, content, error)) << error.toStdString();
    EXPECT_EQ(readAll(file), content);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    // The mask drops the file type bits. 0640 differs from the 0644 that a newly made file gets
    // under the common umask 022.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("flash.bin")});

    // A target that doesn't exist yet is created.
    ASSERT_TRUE(nv7::writeWholeFile(path("new.bin"), "x", error)) << error.toStdString();
    EXPECT_EQ(readAll(path("new.bin")), QByteArray("x"));
}

TEST_F(WrittenFile, AFifoWithAReaderIsWrittenInPlace) {
    const QString fifo = path("pipe");
    ASSERT_TRUE(makeFifo(fifo));
    // The reader must exist before the write, since a FIFO without one is refused.
    auto reader = readerOf(fifo);
    QString error;
    EXPECT_TRUE(nv7::writeWholeFile(fifo, content, error)) << error.toStdString();
    EXPECT_EQ(reader.get(), content);
    EXPECT_EQ(kindOf(fifo), S_IFIFO);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("pipe")});
}

TEST_F(WrittenFile, AFifoWithoutAReaderIsRefusedAtOnce) {
    const QString fifo = path("pipe");
    ASSERT_TRUE(makeFifo(fifo));
    QString error;
    // An ordinary blocking open for writing would hang here, as no reader ever comes.
    EXPECT_FALSE(nv7::writeWholeFile(fifo, content, error));
    EXPECT_TRUE(error.contains(fifo)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("読み手のいないパイプ"))) << error.toStdString();
    EXPECT_EQ(kindOf(fifo), S_IFIFO);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("pipe")});
}

// A character device made in the test's own folder (only root may make one):
// the null device under another name, so nothing outside the folder is touched.
TEST_F(WrittenFile, ACharacterDeviceIsWrittenInPlaceAlsoThroughALink) {
    const QString device = path("null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no right to make a device node here";
    ASSERT_TRUE(QFile::link(device, path("link")));
    QString error;
    EXPECT_TRUE(nv7::writeWholeFile(device, content, error)) << error.toStdString();
    EXPECT_TRUE(nv7::writeWholeFile(path("link"), content, error)) << error.toStdString();
    EXPECT_EQ(kindOf(device), S_IFCHR);
    // kindOf doesn't follow the link, so this shows that the link itself was not replaced by a
    // file.
    EXPECT_EQ(kindOf(path("link")), S_IFLNK);
    nv7::LogFileHeader header{QStringLiteral("1.0.0.0"), QString(), QString(), QDateTime(),
                              QString()};
    // The log writer must keep the device node too, not only writeWholeFile.
    EXPECT_TRUE(nv7::WriteLogFile(device, header, {QStringLiteral("line")}, error))
        << error.toStdString();
    EXPECT_EQ(kindOf(device), S_IFCHR);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("link"), QStringLiteral("null")}));
}

TEST_F(WrittenFile, ALinkToARegularFileUpdatesTheFileAndStaysALink) {
    const QString file = path("state.bin");
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(file, path("link")));
    QString error;
    ASSERT_TRUE(nv7::writeWholeFile(path("link"), content, error)) << error.toStdString();
    EXPECT_EQ(kindOf(path("link")), S_IFLNK);
    // Read by its own name, not through the link, to show that the content reached the target.
    EXPECT_EQ(readAll(file), content);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("link"), QStringLiteral("state.bin")}));
}

TEST_F(WrittenFile, AFolderIsRefusedAndLeftAsItIs) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QString error;
    EXPECT_FALSE(nv7::writeWholeFile(path("folder"), content, error));
    EXPECT_TRUE(error.contains(QStringLiteral("フォルダ"))) << error.toStdString();
    EXPECT_EQ(kindOf(path("folder")), S_IFDIR);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("folder")});
}

TEST_F(WrittenFile, AGrowingFileEmptiesARegularFileAndWritesAFifoInPlace) {
    const QString file = path("trace.txt");
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    QString error;
    int fd = nv7::openGrowingFile(file, error);
    ASSERT_GE(fd, 0) << error.toStdString();
    // Three bytes over the eleven of "old content" would read back as "new content" if the file
    // had not been emptied first.
    EXPECT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(readAll(file), QByteArray("new"));

    const QString fifo = path("pipe");
    ASSERT_TRUE(makeFifo(fifo));
    EXPECT_EQ(nv7::openGrowingFile(fifo, error), -1) << "no reader yet";
    EXPECT_TRUE(error.contains(QStringLiteral("読み手のいないパイプ"))) << error.toStdString();
    auto reader = readerOf(fifo);
    // The same call that gave -1 above succeeds now that readerOf has opened the other end.
    fd = nv7::openGrowingFile(fifo, error);
    ASSERT_GE(fd, 0) << error.toStdString();
    EXPECT_EQ(::write(fd, "line\n", 5), 5);
    ::close(fd);
    // The descriptor has to be closed before get(): the reader stops at end of file, which comes
    // only when no writer is left.
    EXPECT_EQ(reader.get(), QByteArray("line\n"));
    EXPECT_EQ(kindOf(fifo), S_IFIFO);

    // A folder gives -1 as well.
    EXPECT_EQ(nv7::openGrowingFile(dir.path(), error), -1);
}

}  // namespace
