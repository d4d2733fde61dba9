// The window's update command against the device model on the simulated
// clock: the open dialog, the search, TB_Write, the result window's 確認 and
// the power-cycle prompt answered as an operator would. The model's flash
// must then hold the image the window carries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <memory>

#include "GuiTestSupport.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/Popform.h"
#include "image/EmbeddedImage.h"
#include "platform/LostOutput.h"
#include "platform/PortNames.h"
#include "sim/model/DeviceModel.h"
#include "sim/model/Faults.h"
#include "sim/model/FirmwareLayout.h"
#include "support/SimLinkPort.h"
#include "support/SmallImage.h"
#include "support/UpdateFixture.h"

namespace {

using nv7::TRXProgAppForm;
namespace layout = nv7sim::layout;

// Presses 確認 of the result window once it can be pressed, from the event
// loop that waits for it; records what the window showed then.
class ResultWindowOperator {
  public:
    explicit ResultWindowOperator(TRXProgAppForm& form) : form_(form) {
        poll_.setInterval(0);
        QObject::connect(&poll_, &QTimer::timeout, [this] { pressWhenReady(); });
        poll_.start();
    }

    QString verdict;
    QString note;
    QString image;
    QString advice;  // empty while hidden
    int presses = 0;
    QRect placed;  // the result window's frame, in screen coordinates

  private:
    void pressWhenReady() {
        for (auto* window : form_.findChildren<nv7::TConfirm1Dlg*>()) {
            if (!window->isVisible() || !window->isEnabled() || !window->OKBtn->isEnabled())
                continue;
            verdict = window->Label1->text();
            note = window->Label2->text();
            image = window->ImageLabel->text();
            advice =
                window->AdviceLabel->isVisibleTo(window) ? window->AdviceLabel->text() : QString();
            placed = window->frameGeometry();
            ++presses;
            QTest::mouseClick(window->OKBtn, Qt::LeftButton);
            return;
        }
    }

    TRXProgAppForm& form_;
    QTimer poll_;
};

class WindowUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPorts_ = qgetenv("NV7UPDATE_PORTS");
        qputenv("NV7UPDATE_PORTS", "COM1=/dev/null");
        nv7::PortRegistry::instance().resetForTest({});

        QString error;
        ASSERT_TRUE(nv7::readEmbeddedImage(embedded_, error)) << error.toStdString();
        nv7sim::DeviceConfig config;
        config.cpu = nv7sim::Cpu::RX231;
        const nv7::AccessSettings access = nv7test::demoAccessSettings();
        config.programModeCode = access.ProgramModeCode->bytes().toStdString();
        config.idCode1 = access.IdCode1->bytes().toStdString();
        config.idCode2 = access.IdCode2->bytes().toStdString();
        device_ = std::make_unique<nv7sim::DeviceModel>(config);
        device_->loadFlash(nv7test::makeFirmwareImage("OLD-1.000", 1));

        auto port = std::make_unique<nv7test::SimLinkPort>(*device_, clock_);
        pump_ = std::make_unique<nv7test::SimLinkPump>(*port, clock_);
        nv7::WindowServices services;
        services.port = std::move(port);
        services.pump = pump_.get();
        services.messageBox = &messages_;
        services.accessSettings = nv7test::demoAccessSettings;
        services.startupSearch = false;
        services.capture = capture_.get();
        form_ = std::make_unique<TRXProgAppForm>(std::move(services));
        form_->show();
    }

    void TearDown() override {
        form_.reset();
        qputenv("NV7UPDATE_PORTS", savedPorts_);
        nv7::PortRegistry::instance().resetForTest({});
    }

    // What the first showing runs: the open dialog, answered with Open on
    // COM1, and the search.
    void openAndSearch() {
        nv7test::OnNextModal<nv7::TOpenCom1Dlg>(
            [](nv7::TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
        form_->FormShow();
    }

    QStringList memoLines() const { return form_->SPTMemo->toPlainText().split('\n'); }

    // The operator's answer to the power-cycle prompt: the R/W switched off
    // and on, then OK.
    void answerThePowerCyclePrompt() {
        nv7test::OnNextModal<nv7::TPopformDlg>([this](nv7::TPopformDlg* prompt) {
            device_->powerCycle(clock_.now());
            QTest::mouseClick(prompt->Button1, Qt::LeftButton);
        });
    }

    std::string embeddedVersion() const {
        return embedded_.mid(layout::kRomVersionOffset, layout::kRomVersionLength).toStdString();
    }

    // The firmware part of the flash; the top 16 KiB are the user boot program.
    bool flashHoldsEmbeddedImage() const {
        const std::size_t span = layout::kCrcEnd - layout::kWindowStart + 1;
        const auto& flash = device_->flash();
        return flash.size() >= span &&
               std::equal(flash.begin(), flash.begin() + span,
                          reinterpret_cast<const std::uint8_t*>(embedded_.constData()));
    }

    QByteArray savedPorts_;
    nv7::SimulatedClock clock_{100'000};
    nv7::ScopedProcessClock scopedClock_{clock_};
    QByteArray embedded_;
    std::unique_ptr<nv7sim::DeviceModel> device_;
    std::unique_ptr<nv7test::SimLinkPump> pump_;
    nv7test::RecordingMessageBox messages_;
    std::unique_ptr<nv7::WireCapture> capture_;  // outlives the window, whose port it records
    std::unique_ptr<TRXProgAppForm> form_;
};

TEST_F(WindowUpdateTest, TheUpdateCommandWritesTheCarriedImageAndSaysOk) {
    ASSERT_NE(embeddedVersion(), "OLD-1.000");
    openAndSearch();
    ASSERT_TRUE(form_->Controller()->LinkReady) << form_->SPTMemo->toPlainText().toStdString();
    const QStringList search = memoLines();
    EXPECT_TRUE(std::any_of(search.begin(), search.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Find NV7 R/W "));
    })) << search.join('|').toStdString();
    EXPECT_TRUE(search.contains(QStringLiteral("ROM Version : OLD-1.000")));
    ASSERT_TRUE(form_->TB_Write->isEnabled());
    const int linesBefore = form_->LogMemoOf().lineCount();

    ResultWindowOperator result(*form_);
    bool promptEnabled = false;
    QString promptText;
    int prompts = 0;
    nv7test::OnNextModal<nv7::TPopformDlg>([&](nv7::TPopformDlg* prompt) {
        ++prompts;
        promptText = prompt->Label1->text();
        promptEnabled = prompt->isEnabled() && prompt->Button1->isEnabled();
        device_->powerCycle(clock_.now());
        if (promptEnabled)
            QTest::mouseClick(prompt->Button1, Qt::LeftButton);
        else
            prompt->accept();  // an operator could not press it; end the test's wait
    });
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);

    const QString version = QString::fromStdString(embeddedVersion());
    // The image written is named first, in the log and in the result window.
    const QString image =
        QStringLiteral("書込データ: 内蔵ファームウェア %1  CRC: %2")
            .arg(version.trimmed())
            .arg(QStringLiteral("%1")
                     .arg(form_->Controller()->RomImageCrc(), 4, 16, QLatin1Char('0'))
                     .toUpper());
    QStringList expected = nv7test::goodNormalRunLog(version);
    expected.insert(1, image);
    EXPECT_EQ(memoLines().mid(linesBefore), expected);
    EXPECT_EQ(result.image, image);
    EXPECT_TRUE(flashHoldsEmbeddedImage());
    EXPECT_EQ(device_->romVersion(), embeddedVersion());
    EXPECT_EQ(form_->FailClass, nv7::FailureClass::None);

    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(promptText, QStringLiteral("R/Wの電源を入れ直してください。"));
    EXPECT_TRUE(promptEnabled) << "the power-cycle prompt could not be pressed";
    EXPECT_EQ(result.presses, 1);
    EXPECT_EQ(result.verdict, QStringLiteral("OK"));
    // The result window is gone; the window and its update command are back.
    EXPECT_TRUE(form_->findChildren<nv7::TConfirm1Dlg*>().isEmpty());
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(form_->TB_Write->isEnabled());
    EXPECT_EQ(form_->CGauge1->value(), 0);
    EXPECT_TRUE(messages_.messages.isEmpty()) << messages_.messages.join('|').toStdString();
}

// The window started with --capture records its link and its own log lines
// (the update's summary) in their places among the bytes.
class WindowCaptureTest : public WindowUpdateTest {
  protected:
    void SetUp() override {
        capture_ = std::make_unique<nv7::WireCapture>([this] { return clock_.now() * 1000; });
        capture_->openSink([this](const QByteArray& line) { captured_ << QString::fromUtf8(line); },
                           QStringLiteral("nv7update"));
        WindowUpdateTest::SetUp();
    }
    QStringList captured_;
};

TEST_F(WindowCaptureTest, TheCaptureHoldsTheLinkAndTheWindowsLog) {
    openAndSearch();
    ASSERT_TRUE(form_->Controller()->LinkReady);
    ResultWindowOperator result(*form_);
    answerThePowerCyclePrompt();
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
    ASSERT_EQ(result.verdict, QStringLiteral("OK"));

    QStringList kinds;
    for (const QString& line : captured_.mid(2))
        kinds << line.simplified().section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(captured_.first(), QStringLiteral("# nv7 wire capture 1\n"));
    for (const char* kind : {"OPEN", "TX", "RX", "SPEED", "CLOSE", "LOG"})
        EXPECT_TRUE(kinds.contains(QLatin1String(kind))) << kind;
    const QString all = captured_.join(QString());
    const qsizetype progMode = all.indexOf(QStringLiteral(" TX 02 00 4E 0A 9B ** "));
    const qsizetype written = all.indexOf(QStringLiteral(" LOG ライト         : OK\n"));
    const qsizetype restored = all.indexOf(QStringLiteral(" LOG ボーレート復元 : OK\n"));
    EXPECT_GE(progMode, 0);
    EXPECT_GT(written, progMode) << "the window's lines come in their place";
    EXPECT_GT(restored, written);
    EXPECT_EQ(memoLines().filter(QStringLiteral("ライト         : OK")).size(), 1)
        << "the memo still shows the lines";
}

// The port is chosen in the window after the capture has begun: a capture
// file that is the chosen port's device would send the capture down the
// R/W's line. It ends there, told in the log, and the search goes on.
class WindowCaptureOnThePortTest : public WindowUpdateTest {
  protected:
    void SetUp() override {
        nv7::LostOutput::Reset();
        capture_ = std::make_unique<nv7::WireCapture>();
        QString error;
        // COM1 is /dev/null in this fixture.
        ASSERT_TRUE(
            capture_->openFile(QStringLiteral("/dev/null"), QStringLiteral("nv7update"), &error))
            << error.toStdString();
        WindowUpdateTest::SetUp();
    }
    void TearDown() override {
        WindowUpdateTest::TearDown();
        nv7::LostOutput::Reset();
    }
};

TEST_F(WindowCaptureOnThePortTest, TheCaptureEndsAndTheSearchGoesOn) {
    openAndSearch();
    EXPECT_TRUE(capture_->stopped());
    EXPECT_TRUE(form_->Controller()->LinkReady) << "the R/W is still found";
    const QStringList told = memoLines().filter(QStringLiteral("/dev/null"));
    ASSERT_EQ(told.size(), 1) << form_->SPTMemo->toPlainText().toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("COM1"))) << told[0].toStdString();
}

QRect onScreen(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The operator follows the write on the step title, the gauge and the status
// bar's block count; the result window must leave them in view.
TEST_F(WindowUpdateTest, ProgressStaysInViewWhileTheResultWindowStands) {
    openAndSearch();
    ASSERT_TRUE(form_->Controller()->LinkReady);
    QStringList statusLines;
    QObject::connect(form_->StatusBar, &QStatusBar::messageChanged,
                     [&](const QString& text) { statusLines << text; });
    ResultWindowOperator result(*form_);
    answerThePowerCyclePrompt();
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
    ASSERT_EQ(result.verdict, QStringLiteral("OK"));

    EXPECT_FALSE(result.placed.intersects(onScreen(form_->STTitle)));
    EXPECT_FALSE(result.placed.intersects(onScreen(form_->CGauge1)));
    EXPECT_FALSE(result.placed.intersects(onScreen(form_->StatusBar)));
    EXPECT_TRUE(form_->screen()->availableGeometry().contains(result.placed));

    const auto has = [&](const QString& pattern) {
        const QRegularExpression re(pattern);
        return std::any_of(statusLines.begin(), statusLines.end(),
                           [&](const QString& line) { return re.match(line).hasMatch(); });
    };
    EXPECT_TRUE(has(QStringLiteral("^イレース中 \\d+%  \\(\\d+/\\d+ ブロック\\)")))
        << statusLines.join('|').toStdString();
    EXPECT_TRUE(has(QStringLiteral("^ライト中 \\d+%  \\((データ )?\\d+/\\d+ ブロック\\)$")));
    EXPECT_TRUE(has(QStringLiteral(
        "^ライト中 \\d+%  \\((データ )?\\d+/\\d+ ブロック\\)  残り 約(\\d+分)?\\d+秒$")))
        << statusLines.join('|').toStdString();
    // Over once the steps are: nothing stale is left in the status bar.
    EXPECT_EQ(form_->StatusBar->currentMessage(), QString());
}

// An NG result window says what to do now: the log's advice for its failure
// class, then the way to try again without quitting the tool, which names
// the re-write setting where the firmware may be gone.
struct NgAdviceCase {
    const char* name;
    const char* fault;
    nv7::FailureClass failClass;
    bool namesTheRewriteTick;
};

class WindowNgAdviceTest : public WindowUpdateTest,
                           public ::testing::WithParamInterface<NgAdviceCase> {};

TEST_P(WindowNgAdviceTest, TheResultWindowShowsTheAdviceAndTheWayBack) {
    const NgAdviceCase& c = GetParam();
    openAndSearch();
    ASSERT_TRUE(form_->Controller()->LinkReady);
    std::string problem;
    const auto fault = nv7sim::parseFaultSpec(c.fault, &problem);
    ASSERT_TRUE(fault) << problem;
    device_->setFaults({*fault});
    ResultWindowOperator result(*form_);
    answerThePowerCyclePrompt();
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);

    ASSERT_EQ(result.verdict, QStringLiteral("NG"));
    ASSERT_EQ(form_->FailClass, c.failClass);
    const QStringList shown = result.advice.split(QLatin1Char('\n'));
    const QStringList logged = nv7::UpdateSequence::AdviceLines(c.failClass);
    ASSERT_EQ(shown.size(), logged.size() + 1) << result.advice.toStdString();
    EXPECT_EQ(shown.mid(0, logged.size()), logged);
    EXPECT_EQ(shown.last(), nv7::RecoveryLine(c.failClass));
    EXPECT_TRUE(shown.last().contains(QStringLiteral("R/Wの再検索")));
    EXPECT_EQ(shown.last().contains(QStringLiteral("「再書き込みを行う」")), c.namesTheRewriteTick)
        << shown.last().toStdString();
    // The log keeps the advice as it always had it.
    for (const QString& line : logged)
        EXPECT_TRUE(memoLines().contains(line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    FailureClasses, WindowNgAdviceTest,
    ::testing::Values(
        NgAdviceCase{"Write", "error:boot-50:100:53", nv7::FailureClass::Write, true},
        NgAdviceCase{"Erase", "error:boot-59@FFFFB000::51", nv7::FailureClass::Erase, true},
        NgAdviceCase{"Verify", "badcrc", nv7::FailureClass::Verify, true},
        NgAdviceCase{"BootSetUp", "error:boot-10:0:21", nv7::FailureClass::None, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowUpdateTest, AnOkResultWindowHasNoAdvice) {
    openAndSearch();
    ResultWindowOperator result(*form_);
    answerThePowerCyclePrompt();
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
    ASSERT_EQ(result.verdict, QStringLiteral("OK"));
    EXPECT_EQ(result.advice, QString());
}

// With the English translation (nv7update --lang en) the window, its dialogs
// and the result window speak English; the protocol log stays byte for byte
// as in Japanese, since saved logs are compared with it.
class EnglishWindowUpdateTest : public WindowUpdateTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(english_.load(QStringLiteral(":/i18n/nv7update_en.qm")));
        QCoreApplication::installTranslator(&english_);
        WindowUpdateTest::SetUp();
    }
    void TearDown() override {
        WindowUpdateTest::TearDown();
        QCoreApplication::removeTranslator(&english_);
    }
    QTranslator english_;
};

TEST_F(EnglishWindowUpdateTest, MenusCaptionsAndResultAreEnglishTheProtocolLogStaysJapanese) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("NV7 Firmware Update"));
    EXPECT_EQ(form_->File1->title(), QStringLiteral("&File"));
    EXPECT_EQ(form_->MnFarm->title(), QStringLiteral("Firmwar&e"));
    EXPECT_EQ(form_->Help1->title(), QStringLiteral("&Help"));

    QString dialogTitle;
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>([&](nv7::TOpenCom1Dlg* dialog) {
        dialogTitle = dialog->windowTitle();
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    form_->FormShow();
    EXPECT_EQ(dialogTitle, QStringLiteral("Open Serial Port"));
    ASSERT_TRUE(form_->Controller()->LinkReady) << form_->SPTMemo->toPlainText().toStdString();
    EXPECT_TRUE(memoLines().contains(QStringLiteral("ROM Version : OLD-1.000")));
    const int linesBefore = form_->LogMemoOf().lineCount();

    ResultWindowOperator result(*form_);
    QString promptText;
    nv7test::OnNextModal<nv7::TPopformDlg>([&](nv7::TPopformDlg* prompt) {
        promptText = prompt->Label1->text();
        device_->powerCycle(clock_.now());
        QTest::mouseClick(prompt->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);

    const QString version = QString::fromStdString(embeddedVersion());
    // The line naming the image is the window's own, so it is English; the
    // protocol's lines around it stay Japanese.
    QStringList expected = nv7test::goodNormalRunLog(version);
    expected.insert(1,
                    QStringLiteral("Image to write: embedded firmware %1  CRC: %2")
                        .arg(version.trimmed())
                        .arg(QStringLiteral("%1")
                                 .arg(form_->Controller()->RomImageCrc(), 4, 16, QLatin1Char('0'))
                                 .toUpper()));
    EXPECT_EQ(memoLines().mid(linesBefore), expected);
    EXPECT_TRUE(flashHoldsEmbeddedImage());
    EXPECT_EQ(promptText, QStringLiteral("Switch the R/W off and on again."));
    EXPECT_EQ(result.verdict, QStringLiteral("OK"));
    EXPECT_EQ(result.note, QStringLiteral("The update finished successfully"));
}

TEST_F(EnglishWindowUpdateTest, TheNgAdviceIsEnglish) {
    openAndSearch();
    std::string problem;
    device_->setFaults({*nv7sim::parseFaultSpec("error:boot-50:100:53", &problem)});
    ResultWindowOperator result(*form_);
    answerThePowerCyclePrompt();
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
    ASSERT_EQ(result.verdict, QStringLiteral("NG"));
    EXPECT_TRUE(result.advice.contains(QStringLiteral("Search for the R/W again")))
        << result.advice.toStdString();
    const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
    EXPECT_FALSE(japanese.match(result.advice).hasMatch()) << result.advice.toStdString();
}

}  // namespace

// With a power-cycle command in the station settings the window asks nobody:
// the program runs in place of the prompt, and one that fails ends the update
// NG with its reason in the log.
TEST_F(WindowUpdateTest, AStationsPowerCycleCommandReplacesThePrompt) {
    QTemporaryDir dir;
    const QString relay = dir.filePath(QStringLiteral("relay"));
    QFile script(relay);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 4\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    form_->Station.powerCycle.command = QLatin1Char('"') + relay + QLatin1Char('"');
    openAndSearch();
    ASSERT_TRUE(form_->Controller()->LinkReady);
    ResultWindowOperator result(*form_);
    bool prompted = false;
    QTimer watch;  // lives with this test, unlike OnNextModal's
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* prompt = qobject_cast<nv7::TPopformDlg*>(QApplication::activeModalWidget())) {
            prompted = true;
            QTest::mouseClick(prompt->Button1, Qt::LeftButton);
        }
    });
    watch.start();

    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);

    EXPECT_EQ(result.verdict, QStringLiteral("NG"));
    EXPECT_FALSE(prompted);
    const QStringList lines = memoLines();
    const auto asked = lines.indexOf(QStringLiteral("R/Wの電源を入れ直してください。"));
    const auto failed = lines.indexOf(
        QStringLiteral("NG: 電源再投入コマンドが失敗しました（終了コード 4）: ") + relay);
    EXPECT_GE(asked, 0) << lines.join('\n').toStdString();
    EXPECT_GT(failed, asked) << lines.join('\n').toStdString();
}

// Every update leaves its record in the station's record file; one that
// cannot be written is told in a message box and the verdict stays.
TEST_F(WindowUpdateTest, TheUpdateLeavesItsRecordAndAnUnwritableFileIsTold) {
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("units.csv"));
    form_->Station.recordFile = records;
    openAndSearch();
    ASSERT_TRUE(form_->Controller()->LinkReady);
    {
        ResultWindowOperator result(*form_);
        answerThePowerCyclePrompt();
        QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
        ASSERT_EQ(result.verdict, QStringLiteral("OK"));
    }
    QFile file(records);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith("\xEF\xBB\xBF"));
    const QString unit = QString::fromUtf8(rows[1]);
    EXPECT_TRUE(unit.contains(QStringLiteral(",COM1,/dev/null,normal,RX231,")))
        << unit.toStdString();
    EXPECT_TRUE(unit.contains(QStringLiteral(",embedded,"))) << unit.toStdString();
    EXPECT_TRUE(unit.contains(QStringLiteral(",OK,none,,"))) << unit.toStdString();
    EXPECT_TRUE(messages_.messages.isEmpty());

    form_->Station.recordFile = dir.path();  // a folder: nothing can be appended
    ResultWindowOperator result(*form_);
    answerThePowerCyclePrompt();
    QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
    EXPECT_EQ(result.verdict, QStringLiteral("OK"));
    ASSERT_EQ(messages_.messages.size(), 1);
    EXPECT_TRUE(
        messages_.messages[0].startsWith(QStringLiteral("記録ファイルに書き込めませんでした。")));
    EXPECT_TRUE(messages_.messages[0].contains(dir.path()));
}

// A drop that is refused (another kind) or cannot be read leaves the
// embedded firmware loaded, and the update writes it: the result window's
// image line and the record name it, with its CRC. A file that loads is
// named by both.
TEST_F(WindowUpdateTest, TheRecordNamesTheImageThatWasWritten) {
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("units.csv"));
    form_->Station.recordFile = records;
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("release notes\n");
    notes.close();
    QFile whole(dir.filePath(QStringLiteral("embedded.bin")));
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
    whole.write(embedded_);
    whole.close();
    QByteArray smallImage;
    const QString small = nv7test::writeSmallImage(whole.fileName(), dir.path(), &smallImage);
    ASSERT_FALSE(small.isEmpty());
    const QString embeddedCrc = nv7::CheckValueText(nv7::ImageCheckValue(embedded_));
    const QString embeddedLine = QStringLiteral("書込データ: 内蔵ファームウェア ") +
                                 QString::fromStdString(embeddedVersion()).trimmed() +
                                 QStringLiteral("  CRC: ") + embeddedCrc;
    struct Case {
        QString dropped;
        QString recordImage;
        QString imageLine;  // empty: the file's own line
    };
    const Case cases[] = {
        {notes.fileName(), QStringLiteral("embedded"), embeddedLine},
        {dir.filePath(QStringLiteral("gone.HEX")), QStringLiteral("embedded"), embeddedLine},
        {small, QStringLiteral("small.HEX"), QString()},
    };
    openAndSearch();
    ASSERT_TRUE(form_->Controller()->LinkReady);
    int units = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped.toStdString());
        form_->WMDropFiles({c.dropped});
        ASSERT_TRUE(form_->Controller()->RomDataLoaded);
        const QString crc = nv7::CheckValueText(form_->Controller()->RomImageCrc());
        ResultWindowOperator result(*form_);
        answerThePowerCyclePrompt();
        QTest::mouseClick(form_->TB_Write, Qt::LeftButton);
        ASSERT_EQ(result.verdict, QStringLiteral("OK"));
        ++units;
        if (!c.imageLine.isEmpty()) {
            EXPECT_EQ(result.image, c.imageLine);
            EXPECT_EQ(crc, embeddedCrc);
            EXPECT_TRUE(flashHoldsEmbeddedImage());
        } else {
            EXPECT_EQ(result.image, QStringLiteral("書込データ: ") + c.recordImage +
                                        QStringLiteral("  CRC: ") + crc);
            const auto& flash = device_->flash();
            ASSERT_GE(flash.size(), static_cast<std::size_t>(nv7test::kCrcSpan));
            EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(flash.data()),
                                   nv7test::kCrcSpan) == smallImage.left(nv7test::kCrcSpan));
        }
        QFile file(records);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = file.readAll().trimmed().split('\n');
        ASSERT_EQ(rows.size(), units + 1);
        const QString unit = QString::fromUtf8(rows.last());
        EXPECT_TRUE(unit.contains(QLatin1Char(',') + c.recordImage + QLatin1Char(',') + crc +
                                  QStringLiteral(",OK,")))
            << unit.toStdString();
    }
}
