// A port's log in the station window, and its save, which writes what the
// main window's save writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs/Fonts.h"
#include "platform/LogFile.h"
#include "platform/PortNames.h"
#include "station/TileLogDlg.h"
#include "support/FakeServices.h"

namespace {

using nv7::TTileLogDlg;

// The empty second entry is there on purpose: the memo and the saved file must keep it as a blank
// line.
const QStringList kLines = {QStringLiteral("Find NV7 R/W on COM1"), QString(),
                            QStringLiteral("ライト         : OK"),
                            QStringLiteral("ROM Verision : K505V1.02")};

class TileLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // COM1 is the first device the system lists.
        nv7::PortEntry device;
        device.path = QStringLiteral("/dev/ttyUSB7");
        nv7::PortRegistry::instance().resetForTest({device});
        // Stands in for the file dialog, so no test opens one. It counts the calls, keeps the
        // suggested path and returns answer_ as it is at the time of the click, which lets a test
        // set it after SetUp.
        dialog_.SetChooseLogFile([this](QWidget*, const QString& suggested) {
            ++choices_;
            suggested_ = suggested;
            return answer_;
        });
        dialog_.SetLog(QStringLiteral("COM1"), kLines);
    }
    void TearDown() override { nv7::PortRegistry::instance().resetForTest({}); }

    // A file that cannot be opened reads as an empty string, and the search for the time stamp
    // then fails with a clear message.
    QString Saved() const {
        QFile file(answer_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir_;
    TTileLogDlg dialog_;
    // The path the chooser gives back; empty means the operator cancelled.
    QString answer_;
    QString suggested_;
    int choices_ = 0;
};

TEST_F(TileLogTest, ShowsTheWholeLogReadOnlyInTheLogPanelsFont) {
    EXPECT_TRUE(dialog_.windowTitle().contains(QStringLiteral("COM1")));
    EXPECT_EQ(dialog_.LogMemo->toPlainText(), kLines.join(QLatin1Char('\n')));
    EXPECT_TRUE(dialog_.LogMemo->isReadOnly());
    EXPECT_EQ(dialog_.LogMemo->font(), nv7::DesignFont(nv7::kMinchoFamily, 13));
    EXPECT_EQ(dialog_.SaveBtn->text(), QStringLiteral("ログを保存..."));
    EXPECT_EQ(dialog_.CloseBtn->text(), QStringLiteral("閉じる"));

    // Another port's log replaces it whole.
    dialog_.SetLog(QStringLiteral("COM2"), {QStringLiteral("only")});
    EXPECT_TRUE(dialog_.windowTitle().contains(QStringLiteral("COM2")));
    EXPECT_FALSE(dialog_.windowTitle().contains(QStringLiteral("COM1")));
    EXPECT_EQ(dialog_.LogMemo->toPlainText(), QStringLiteral("only"));
}

TEST_F(TileLogTest, SaveWritesTheMainWindowsHeaderAndTheLines) {
    answer_ = dir_.filePath(QStringLiteral("COM1.log"));
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(dialog_.SaveBtn, Qt::LeftButton);
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_EQ(choices_, 1);
    const QFileInfo suggested(suggested_);
    // Only the folder of the suggestion has to exist; the file itself is still to be written.
    EXPECT_TRUE(suggested.dir().exists()) << suggested_.toStdString();
    EXPECT_TRUE(suggested.fileName().contains(
        QRegularExpression(QStringLiteral("^nv7update-COM1-\\d{8}-\\d{6}\\.log$"))))
        << suggested.fileName().toStdString();

    const QString text = Saved();
    // The time of the save cannot be known beforehand, so it is read out of the file, checked
    // against the clock, and then used to build the whole expected text.
    const QRegularExpressionMatch stamp =
        QRegularExpression(QStringLiteral("保存日時 : (\\S+ \\S+)")).match(text);
    ASSERT_TRUE(stamp.hasMatch()) << text.toStdString();
    const QDateTime savedAt =
        QDateTime::fromString(stamp.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(savedAt.isValid()) << stamp.captured(1).toStdString();
    // Compared in whole seconds because the stamp has no milliseconds: a save begun at
    // 12:00:00.900 is stamped 12:00:00 and would otherwise seem to lie before its own start.
    EXPECT_GE(savedAt.toSecsSinceEpoch(), before.toSecsSinceEpoch());
    EXPECT_LE(savedAt.toSecsSinceEpoch(), after.toSecsSinceEpoch());
    // What the main window's save writes for this port at that moment: the
    // tool's version, the port with its device, the time; then the lines.
    nv7::LogFileHeader header;
    header.toolVersion = nv7::ProductVersion();
    header.portName = QStringLiteral("COM1");
    header.portDevice = QStringLiteral("/dev/ttyUSB7");
    header.savedAt = savedAt;
    EXPECT_EQ(text, nv7::LogFileText(header, kLines));
    EXPECT_TRUE(text.contains(QStringLiteral("ポート : COM1 (/dev/ttyUSB7)\n")));
    // One blank line parts the header from the log, the log's own empty line follows its first
    // entry, and the last line ends with a newline.
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("\n\nFind NV7 R/W on COM1\n\nライト         : OK\n"
                                     "ROM Verision : K505V1.02\n")));
    EXPECT_FALSE(dialog_.SaveResultLabel->isHidden());
    EXPECT_TRUE(dialog_.SaveResultLabel->text().contains(answer_));
}

TEST_F(TileLogTest, CancelledChoiceWritesNothing) {
    answer_.clear();
    QTest::mouseClick(dialog_.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(choices_, 1);
    // The folder holds nothing else in this fixture, so an empty listing shows that no file was
    // left under another name either.
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(dialog_.SaveResultLabel->isHidden());
}

TEST_F(TileLogTest, FailedSaveIsToldInTheDialogNamingTheFile) {
    // The folder does not exist, so the file cannot be created, whatever rights the test runs
    // with.
    answer_ = dir_.filePath(QStringLiteral("no-such-folder/COM1.log"));
    QTest::mouseClick(dialog_.SaveBtn, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(answer_));
    EXPECT_FALSE(dialog_.SaveResultLabel->isHidden());
    EXPECT_TRUE(dialog_.SaveResultLabel->text().contains(answer_))
        << dialog_.SaveResultLabel->text().toStdString();
    EXPECT_EQ(dialog_.SaveResultLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The failure is told in the label, with no message box that would wait for a click.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The next log starts without the old result.
    dialog_.SetLog(QStringLiteral("COM1"), kLines);
    EXPECT_TRUE(dialog_.SaveResultLabel->isHidden());
}

TEST(TileLogSizeTest, FitsTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    TTileLogDlg dialog;
    // 2000 lines of 300 characters, far more than a screen holds both ways: the text has to scroll
    // and must not stretch the dialog.
    dialog.SetLog(QStringLiteral("COM1"), QStringList(2000, QString(300, QLatin1Char('x'))));
    dialog.show();
    QApplication::processEvents();
    // The frame is included, since title bar and borders take up screen space too. The limit is
    // 1024 by 768, or the available area where that is smaller.
    const QSize size = dialog.frameGeometry().size();
    EXPECT_LE(size.width(), std::min(1024, available.width()));
    EXPECT_LE(size.height(), std::min(768, available.height()));
}

}  // namespace
