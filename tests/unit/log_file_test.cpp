/*
 * Saves logs into temporary directories through WriteLogFile, reads them back and compares text
 * and bytes. A shared helper supplies a header with a fixed version and time, and kLines stands
 * for the log body, so the expected result can be spelled out. Failed saves are judged by the
 * error string the function fills in.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/LogFile.h"

namespace {

nv7::LogFileHeader header(const QString& port, const QString& device) {
    return {QStringLiteral("1.0.9.0"), port, device,
            QDateTime(QDate(2026, 12, 16), QTime(21, 5, 7), Qt::UTC), QString()};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The empty last entry is deliberate: it must survive as a line of its own, which gives the file
// its closing pair of newlines.
const QStringList kLines{QStringLiteral("ライト         : OK"),
                         QStringLiteral("ROM Verision : V1.0.9.00"), QString()};

TEST(LogFile, SavedLogIsUtf8WithVersionPortAndTimeOnTop) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nv7.log"));
    QString error;
    ASSERT_TRUE(nv7::WriteLogFile(
        path, header(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0")), kLines, error))
        << error.toStdString();
    const QByteArray bytes = readAll(path);
    ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList got = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Three header lines, a blank one, the three log lines and the empty piece after the final
    // newline make 8.
    ASSERT_GE(got.size(), 8);
    EXPECT_TRUE(got[0].contains(QStringLiteral("1.0.9.0")));
    EXPECT_EQ(got[1], QStringLiteral("ポート : COM3 (/dev/ttyUSB0)"));
    EXPECT_TRUE(got[2].contains(QStringLiteral("2026-12-16 21:05:07"))) << got[2].toStdString();
    EXPECT_EQ(got[3], QString());
    // The log's own lines follow unchanged, an empty one included.
    EXPECT_EQ(got.mid(4, 3), kLines);
    EXPECT_TRUE(bytes.endsWith("\n\n"));
}

TEST(LogFile, NoPortChosenIsSaidSo) {
    const QString text = nv7::LogFileText(header(QString(), QString()), {});
    EXPECT_TRUE(text.contains(QStringLiteral("ポート : (未選択)\n"))) << text.toStdString();
}

TEST(LogFile, ASaveReplacesAnOlderFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nv7.log"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Much longer than the new log, so writing over its start alone would leave some x behind.
    old.write(QByteArray(100000, 'x'));
    old.close();
    QString error;
    ASSERT_TRUE(nv7::WriteLogFile(path, header(QStringLiteral("COM1"), QString()), kLines, error));
    EXPECT_FALSE(readAll(path).contains('x'));
}

TEST(LogFile, AnUnwritablePlaceFailsWithTheFileNamedInJapanese) {
    QTemporaryDir dir;
    // A directory in place of the file, and a file in a directory that does not exist; the save
    // must not create that directory.
    for (const QString& path : {dir.path(), dir.filePath(QStringLiteral("missing/nv7.log"))}) {
        QString error;
        EXPECT_FALSE(
            nv7::WriteLogFile(path, header(QStringLiteral("COM1"), QString()), kLines, error))
            << path.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("書き込めません"))) << error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

}  // namespace
