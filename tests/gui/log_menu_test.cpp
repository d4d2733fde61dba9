// The log panel's popup: the designed items and the two for taking the log
// away, saving it to a file and copying it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include "GuiTestSupport.h"
#include "platform/LogFile.h"

namespace {

using nv7test::TestWindow;

// Separators carry no caption, so they are left out and a comparison states the captions alone, in
// menu order.
QStringList itemTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Starts with three forced lines: a plain one, an empty one, and a Japanese one with a run of
// spaces. Blank lines, spacing and encoding can thus be checked both in the saved file and on the
// clipboard.
class LogMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        test_.form->WriteLog(QStringLiteral("Find NV7 R/W on COM1"), true);
        test_.form->WriteLog(QString(), true);
        test_.form->WriteLog(QStringLiteral("ライト         : OK"), true);
    }

    QTemporaryDir dir_;
    TestWindow test_;
};

TEST_F(LogMenuTest, PopupHoldsTheDesignedItemsAndSaveAndCopy) {
    EXPECT_EQ(itemTexts(test_.form->PopupMenu1),
              (QStringList{"クリア", "書込", "ログを保存...", "ログをコピー"}));
}

TEST_F(LogMenuTest, SaveWritesTheHeaderAndEveryLineAsUtf8) {
    test_.logPath = dir_.filePath(QStringLiteral("saved.log"));
    test_.form->MnSaveLog->trigger();

    // The suggested path below means something only if the form asked for a file exactly once.
    ASSERT_EQ(test_.logChoices, 1);
    // The suggestion: a time-stamped name in a folder that exists.
    const QFileInfo suggested(test_.suggestedLogPath);
    EXPECT_TRUE(suggested.dir().exists()) << test_.suggestedLogPath.toStdString();
    EXPECT_TRUE(suggested.fileName().contains(
        QRegularExpression(QStringLiteral("^nv7update-\\d{8}-\\d{6}\\.log$"))))
        << suggested.fileName().toStdString();

    QFile file(test_.logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(nv7::ProductVersion())) << text.toStdString();
    EXPECT_TRUE(text.contains(test_.port->portName())) << text.toStdString();
    // Each line after its time; the header's parts come first, then the lines.
    const QRegularExpression stamped(
        QStringLiteral("\n\n\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  Find NV7 R/W on COM1\n"
                       "\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  \n"
                       "\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  ライト         : OK\n$"));
    // The pattern wants a blank line before the first stamp, so the header must end there. The
    // empty log line still gets its time and two spaces, and nothing may follow the last line.
    EXPECT_TRUE(text.contains(stamped)) << text.toStdString();
    EXPECT_TRUE(test_.messages.messages.isEmpty());
}

// A saved log tells when each line came and how long the whole took, on the
// clock the steps ran on; the memo keeps its bare lines.
TEST_F(LogMenuTest, SavedLinesCarryTheirTimesAndTheDuration) {
    // 70500 ms is 1 minute 10.5 seconds; the header shows 1分10秒, with the half second dropped.
    test_.clock.advance(70500);
    test_.form->WriteLog(QStringLiteral("アップデートが正常に終了しました。"), true);
    test_.logPath = dir_.filePath(QStringLiteral("timed.log"));
    test_.form->MnSaveLog->trigger();
    QFile file(test_.logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("所要時間 : 1分10秒")))
        << lines.join('|').toStdString();
    // Four lines start with a time: the three from SetUp and the one written here.
    const QStringList timed = lines.filter(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:")));
    ASSERT_EQ(timed.size(), 4) << lines.join('|').toStdString();
    // HH:mm:ss.zzz takes 12 characters, so left(12) is the time and mid(12) is the rest of the
    // line with its two spaces.
    const QTime first = QTime::fromString(timed.first().left(12), QStringLiteral("HH:mm:ss.zzz"));
    const QTime last = QTime::fromString(timed.last().left(12), QStringLiteral("HH:mm:ss.zzz"));
    ASSERT_TRUE(first.isValid() && last.isValid());
    // Times of day wrap at midnight. From 23:59:30 to 00:00:40.5 msecsTo gives -86329500; adding a
    // day of 86400000 makes it 70500, and the remainder leaves a difference within one day
    // unchanged.
    EXPECT_EQ((first.msecsTo(last) + 86400000) % 86400000, 70500);
    EXPECT_EQ(timed.last().mid(12), QStringLiteral("  アップデートが正常に終了しました。"));
    EXPECT_EQ(test_.MemoLines().last(), QStringLiteral("アップデートが正常に終了しました。"));
}

TEST_F(LogMenuTest, CancelledChoiceWritesNothing) {
    // An empty path plays the part of a cancelled choice: the form has asked once, and then
    // neither writes nor complains.
    test_.logPath.clear();
    test_.form->MnSaveLog->trigger();
    EXPECT_EQ(test_.logChoices, 1);
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(test_.messages.messages.isEmpty());
}

TEST_F(LogMenuTest, FailedSaveIsToldInJapanese) {
    // QFile does not create missing folders, so opening this path for writing fails.
    test_.logPath = dir_.filePath(QStringLiteral("no-such-folder/saved.log"));
    test_.form->MnSaveLog->trigger();
    ASSERT_EQ(test_.messages.messages.size(), 1);
    const QString message = test_.messages.messages.first();
    EXPECT_TRUE(message.contains(test_.logPath)) << message.toStdString();
    // The range holds hiragana and katakana, so a purely English message fails here.
    EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30ff}]"))))
        << message.toStdString();
}

TEST_F(LogMenuTest, CopyPutsTheLogOnTheClipboard) {
    // The old text makes a copy that does nothing visible as a failure.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    test_.form->MnCopyLog->trigger();
    // The clipboard gets the bare lines, without header, times or a closing line break.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Find NV7 R/W on COM1\n\nライト         : OK"));
}

}  // namespace
