#include "app/SDIMAIN.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

#include "app/QtMessageBox.h"
#include "dialogs/ABOUT.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/Fonts.h"
#include "dialogs/GaugeBar.h"
#include "dialogs/LogFileChoice.h"
#include "dialogs/Popform.h"
#include "flows/ImageInUse.h"
#include "flows/UpdateSequence.h"
#include "image/EmbeddedImage.h"
#include "platform/Clock.h"
#include "platform/LogFile.h"
#include "platform/LostOutput.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"
#include "platform/TimerResolution.h"

namespace nv7 {

TRXProgAppForm* RXProgAppForm = nullptr;
TFlashWrRXCont* FlashWrRXCont = nullptr;
TAboutBox* AboutBox = nullptr;

namespace {

QString updateHint() {
    return TRXProgAppForm::tr("ファームアップデート");
}
constexpr int kClientWidth = 499;
constexpr int kClientHeight = 307;

QAction* menuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QMenu* subMenu(QWidget* parent, const char* name, const QString& caption) {
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
}

}  // namespace

TRXProgAppForm::TRXProgAppForm(WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      searchProgress_(this,
                      [this](const QString& text) {
                          setStatusText(text);
                          // The search sleeps between its probes; without this
                          // the window would go on showing the header.
                          PumpMessages();
                      }),
      startupSearch_(services.startupSearch) {
    chooseLogFile_ = std::move(services.chooseLogFile);
    stationSettingsFile_ = services.stationSettingsFile;
    RXProgAppForm = this;
    if (!services.messageBox)
        ownMessageBox_ = std::make_unique<QtMessageBox>(this);
    if (!services.pump)
        ownPump_ = std::make_unique<QtMessagePump>();
    messageBox_ = services.messageBox ? services.messageBox : ownMessageBox_.get();
    pump_ = services.pump ? services.pump : ownPump_.get();

    BuildControls();
    BuildMenus();
    // The design's client area holds toolbar, controls and status bar; the
    // menu bar comes on top of it.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    DropFileName.clear();

    RequestTimerResolution();

    MnCmd->menuAction()->setVisible(services.engineerMenus);
    MnConfig->menuAction()->setVisible(services.engineerMenus);
    STAddr->hide();
    CGauge1->setValue(0);

    SetDefaults();
    Station = LoadStationSettings(*StationStore());
    sounds_.Open();

    LinkServices link;
    link.port = services.port ? std::move(services.port) : std::make_unique<QtSerialPort>();
    if (services.capture) {
        link.port = std::make_unique<CapturePort>(std::move(link.port), *services.capture);
        captureMemo_ = std::make_unique<CaptureMemo>(memo_, *services.capture);
        logSink_ = captureMemo_.get();
    }
    link.pump = pump_;
    link.messageBox = messageBox_;
    link.accessSettings = std::move(services.accessSettings);
    controller_ = std::make_unique<TFlashWrRXCont>(this, logSink_, FlashWrConfig, std::move(link));
    FlashWrRXCont = controller_.get();
    controller_->SetSearchProgress(&searchProgress_);
    // A capture that stops on a failed write is told in the log panel too.
    if (services.capture)
        LostOutput::SetLogNote([this](const QString& text) { controller_->AddLog(text, true); });
    log_ = std::make_unique<ControllerLog>(*controller_);
    settingsItems_ = std::make_unique<MenuSession>(SettingsMenuItems(), *controller_, *log_);
    engineeringItems_ = std::make_unique<MenuSession>(EngineeringMenuItems(), *controller_, *log_);

    controller_->fDispTxInfo = fDispTxInfo != 0;
    controller_->fDispRecInfo = fDispRecInfo != 0;

    LoadEmbeddedImage();
    DousaParams = TDousaParams{0, 0, 0, 8};
}

TRXProgAppForm::~TRXProgAppForm() {
    if (captureMemo_)
        LostOutput::SetLogNote({});
    FormCloseQuery();
    if (RXProgAppForm == this)
        RXProgAppForm = nullptr;
}

void TRXProgAppForm::BuildControls() {
    setObjectName(QStringLiteral("RXProgAppForm"));
    setWindowTitle(tr("NV7 ファームウェアアップデート"));
    setWindowIcon(ProgramIconImage());
    setAcceptDrops(true);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->toggleViewAction()->setVisible(false);
    TB_Write = new QToolButton(ToolBar1);
    TB_Write->setObjectName(QStringLiteral("TB_Write"));
    TB_Write->setIcon(ProgramIconImage());
    TB_Write->setIconSize(QSize(24, 24));
    TB_Write->setToolTip(updateHint());
    TB_Write->setStatusTip(updateHint());
    TB_Write->setAutoRaise(true);
    ToolBar1->addWidget(TB_Write);
    connect(TB_Write, &QToolButton::clicked, this, &TRXProgAppForm::TB_WriteClick);

    auto* client = new QWidget(this);
    // Under the update button: what it is about to write, and how. A long
    // line is cut at the window's edge rather than widening the window; the
    // tooltip has it whole.
    ImageLine = new QLabel(client);
    ImageLine->setObjectName(QStringLiteral("ImageLine"));
    ImageLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ImageLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* topBar = new QWidget(client);
    STAddr = new QLabel(topBar);
    STAddr->setObjectName(QStringLiteral("STAddr"));
    STTitle = new QLabel(topBar);
    STTitle->setObjectName(QStringLiteral("STTitle"));
    STTitle->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    STTitle->setFont(DesignFont(kMinchoFamily, 24));
    STTitle->setMinimumHeight(36);
    QPalette black = STTitle->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    STTitle->setPalette(black);
    auto* top = new QHBoxLayout(topBar);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(STTitle, 1);
    top->addWidget(STAddr);

    CGauge1 = new GaugeBar(client);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setRange(0, 100);
    CGauge1->setAlignment(Qt::AlignCenter);
    CGauge1->setFixedHeight(22);

    SPTMemo = new QPlainTextEdit(client);
    SPTMemo->setObjectName(QStringLiteral("SPTMemo"));
    SPTMemo->setReadOnly(true);
    SPTMemo->setFont(DesignFont(kMinchoFamily, 13));
    QPalette face = SPTMemo->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    SPTMemo->setPalette(face);
    memo_.Attach(SPTMemo);

    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(ImageLine);
    layout->addWidget(topBar);
    layout->addWidget(CGauge1);
    layout->addWidget(SPTMemo, 1);
    setCentralWidget(client);
}

void TRXProgAppForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    File1 = subMenu(this, "File1", tr("ファイル(&F)"));
    MnSearchPort = menuItem(File1, "MnSearchPort", tr("R/Wの再検索(&S)..."));
    connect(MnSearchPort, &QAction::triggered, this, &TRXProgAppForm::MnSearchPortClick);
    MnStation = menuItem(File1, "MnStation", tr("ステーション設定..."));
    connect(MnStation, &QAction::triggered, this, &TRXProgAppForm::MnStationClick);
    MnStationWindow = menuItem(File1, "MnStationWindow", tr("ステーション画面(&T)..."));
    MnStationWindow->setStatusTip(tr("複数のR/Wを同時にアップデートする画面を開きます"));
    connect(MnStationWindow, &QAction::triggered, this, &TRXProgAppForm::MnStationWindowClick);
    MnEmbeddedImage = menuItem(File1, "MnEmbeddedImage", tr("内蔵ファームウェアに戻す(&E)"));
    MnEmbeddedImage->setStatusTip(
        tr("ドロップしたファイルの代わりに、内蔵ファームウェアを書き込むようにします"));
    connect(MnEmbeddedImage, &QAction::triggered, this, &TRXProgAppForm::ReloadEmbeddedImage);
    File1->addSeparator();
    FileExit1 = menuItem(File1, "FileExit1", tr("終了(&X)"));
    connect(FileExit1, &QAction::triggered, this, &TRXProgAppForm::FileExit1Execute);
    bar->addMenu(File1);

    BuildCommandMenu();
    bar->addMenu(MnCmd);
    BuildConfigMenu();
    bar->addMenu(MnConfig);

    MnFarm = subMenu(this, "MnFarm", tr("ファーム(&E)"));
    N2 = menuItem(MnFarm, "N2", tr("アップデート"));
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    N2->setStatusTip(updateHint());
    N2->setToolTip(updateHint());
    connect(N2, &QAction::triggered, this, &TRXProgAppForm::TB_WriteClick);
    MnRepeat = menuItem(MnFarm, "MnRepeat", tr("連続アップデート"));
    MnRepeat->setCheckable(true);
    MnRepeat->setStatusTip(tr("結果のあと、R/Wを付け替えると次のR/Wをアップデートします"));
    connect(MnRepeat, &QAction::toggled, this, [this](bool on) {
        if (!on && repeatMode_)
            repeatMode_->RequestStop();
    });
    MnRepeatStop = new QAction(this);
    MnRepeatStop->setObjectName(QStringLiteral("MnRepeatStop"));
    MnRepeatStop->setShortcut(QKeySequence(Qt::Key_Escape));
    MnRepeatStop->setEnabled(false);
    addAction(MnRepeatStop);
    connect(MnRepeatStop, &QAction::triggered, this, [this] { MnRepeat->setChecked(false); });
    bar->addMenu(MnFarm);

    Help1 = subMenu(this, "Help1", tr("ヘルプ(&H)"));
    HelpAbout1 = menuItem(Help1, "HelpAbout1", tr("バージョン情報(&A)..."));
    connect(HelpAbout1, &QAction::triggered, this, &TRXProgAppForm::HelpAbout1Execute);
    bar->addMenu(Help1);

    BuildPopupMenu();
}

void TRXProgAppForm::BuildCommandMenu() {
    MnCmd = subMenu(this, "MnCmd", tr("コマンド"));
    BuildHiddenMenu(MnCmd, EngineeringMenuItems(), HiddenMenuKind::Engineering);
}

void TRXProgAppForm::BuildConfigMenu() {
    MnConfig = subMenu(this, "MnConfig", tr("設定"));
    MnSetConfig = menuItem(MnConfig, "MnSetConfig", tr("環境設定..."));
    connect(MnSetConfig, &QAction::triggered, this, &TRXProgAppForm::MnSetConfigClick);
    MnSetCOMPort = menuItem(MnConfig, "MnSetCOMPort", tr("COMポートの設定..."));
    connect(MnSetCOMPort, &QAction::triggered, this, &TRXProgAppForm::MnSetCOMPortClick);
    BuildHiddenMenu(MnConfig, SettingsMenuItems(), HiddenMenuKind::Settings);
}

void TRXProgAppForm::BuildHiddenMenu(QMenu* menu, const HiddenMenu& table, HiddenMenuKind kind) {
    std::map<QString, QMenu*> submenus;
    for (const MenuItem& item : table.items) {
        QMenu* parent = menu;
        if (item.submenu) {
            QMenu*& submenu = submenus[QLatin1String(item.submenu)];
            if (!submenu) {
                for (const Submenu& known : table.submenus) {
                    if (qstrcmp(known.objectName, item.submenu) == 0)
                        submenu = subMenu(menu, known.objectName,
                                          QCoreApplication::translate("HiddenMenu", known.caption));
                }
                menu->addMenu(submenu);
            }
            parent = submenu;
        }
        if (item.separatorBefore)
            parent->addSeparator();
        QAction* action = menuItem(parent, item.objectName,
                                   QCoreApplication::translate("HiddenMenu", item.caption));
        connect(action, &QAction::triggered, this,
                [this, kind, &item] { RunHiddenMenuItem(kind, item); });
    }
}

void TRXProgAppForm::BuildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MnClear = menuItem(PopupMenu1, "MnClear", tr("クリア"));
    MnClear->setShortcut(QKeySequence(Qt::Key_F4));
    connect(MnClear, &QAction::triggered, this, &TRXProgAppForm::MnClearClick);
    MnProgram = menuItem(PopupMenu1, "MnProgram", tr("書込"));
    MnProgram->setShortcut(QKeySequence(Qt::Key_F9));
    connect(MnProgram, &QAction::triggered, this, &TRXProgAppForm::TB_WriteClick);
    PopupMenu1->addSeparator();
    MnSaveLog = menuItem(PopupMenu1, "MnSaveLog", tr("ログを保存..."));
    connect(MnSaveLog, &QAction::triggered, this, &TRXProgAppForm::MnSaveLogClick);
    MnCopyLog = menuItem(PopupMenu1, "MnCopyLog", tr("ログをコピー"));
    connect(MnCopyLog, &QAction::triggered, this, &TRXProgAppForm::MnCopyLogClick);
    // The popup's short-cuts work in the whole window, not only while it is open.
    addAction(MnClear);
    addAction(MnProgram);

    for (QWidget* target :
         {static_cast<QWidget*>(centralWidget()), static_cast<QWidget*>(SPTMemo)}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target, &QWidget::customContextMenuRequested, this,
                [this, target](const QPoint& at) { PopupMenu1->popup(target->mapToGlobal(at)); });
    }
}

void TRXProgAppForm::SetDefaults() {
    ResWaitTime = 1000;
    UserBootMode = 1;
    fDispTxInfo = 0;
    fDispRecInfo = 0;
    fInit = 0;
    fInitScanMode = 0;
    FailClass = FailureClass::None;
    SavedBaudRate = 0;
    SavedDousaMode = 0;
    IfbFound = false;
    FlashWrConfig = TFlashWrConfig{};
}

void TRXProgAppForm::LoadEmbeddedImage() {
    QByteArray bytes;
    QString error;
    if (readEmbeddedImage(bytes, error)) {
        // Blank first: a file's bytes past the embedded image's end must not
        // stay behind it.
        controller_->InitRomImage();
        controller_->CopyRomImage(bytes);
    } else
        WriteLog(error, true);
    RefreshImageLine();
}

void TRXProgAppForm::ReloadEmbeddedImage() {
    if (!controller_ || busy_ > 0)
        return;
    LoadEmbeddedImage();
    DropFileName.clear();
    if (controller_->RomDataLoaded)
        WriteLog(ImageDescription(), true);
}

QString TRXProgAppForm::ImageLineText() {
    if (!controller_)
        return QString();
    QString image;
    if (!controller_->RomDataLoaded) {
        // A file that failed to load leaves no image: nothing is written.
        image =
            tr("書込データ: なし（ファイルをドロップするか、内蔵ファームウェアに戻してください）");
    } else {
        const ImageInUse inUse = DescribeRomImage(*controller_);
        // A long file name is cut in its middle, so the mode stays in view;
        // the whole line is the tooltip.
        constexpr int kFileNameWidth = 220;
        const QString name =
            inUse.file.isEmpty()
                ? tr("内蔵ファームウェア")
                : fontMetrics().elidedText(inUse.file, Qt::ElideMiddle, kFileNameWidth);
        image = inUse.version.isEmpty()
                    ? tr("書込データ: %1  CRC: %2").arg(name, CheckValueText(inUse.crc))
                    : tr("書込データ: %1 (%2)  CRC: %3")
                          .arg(name, inUse.version, CheckValueText(inUse.crc));
    }
    QString mode = tr("通常");
    if (controller_->ReWriteMode)
        mode = IfbFound ? tr("再書込み（インターフェースボード経由）") : tr("再書込み");
    return image + QStringLiteral("   ") + tr("モード: %1").arg(mode);
}

void TRXProgAppForm::RefreshImageLine() {
    if (!ImageLine)
        return;
    ImageLine->setText(ImageLineText());
    if (controller_)
        ImageLine->setToolTip(controller_->RomImageFile.isEmpty()
                                  ? ImageLine->text()
                                  : QDir::toNativeSeparators(controller_->RomImageFile));
}

// ---- operator display --------------------------------------------------------

void TRXProgAppForm::setStepTitle(const QString& text) {
    // A new step ends the block count of the last one.
    if (blockProgress_.Running() && text != STTitle->text()) {
        blockProgress_.Reset();
        StatusBar->clearMessage();
    }
    STTitle->setText(text);
}
void TRXProgAppForm::setAddressText(const QString& text) {
    STAddr->setText(text);
}
void TRXProgAppForm::setGauge(int percent) {
    CGauge1->setValue(percent);
}

void TRXProgAppForm::setBlockProgress(std::uint64_t done, std::uint64_t total,
                                      std::uint64_t busyDone, std::uint64_t busyTotal) {
    const QString step = STTitle->text();
    if (step.isEmpty())
        return;
    // The line reads with the gauge; its time left counts the blocks that are
    // sent, not the addresses passed: blank ones cost nothing. The time left
    // runs to the end of the update: a verify by reading back goes at the
    // write's pace, then the speed is restored.
    UpdateSettings settings;
    settings.ResWaitTime = ResWaitTime;
    const std::uint64_t restoreMs =
        controller_ && controller_->ReWriteMode ? 0 : UpdateSequence::RestorePausesMs(settings);
    if (step == QCoreApplication::translate("UpdateSequence", "ライト") ||
        step == QCoreApplication::translate("UpdateSequence", "ベリファイ")) {
        const bool readBack =
            step == QCoreApplication::translate("UpdateSequence", "ライト") && UserBootMode == 0;
        blockProgress_.SetRestOfUpdate(readBack ? busyTotal : 0, restoreMs);
    } else if (step == QCoreApplication::translate("UpdateSequence", "イレース") && controller_ &&
               !blockProgress_.Running()) {
        // The write's pace is not measured yet: its line time stands in,
        // twice when the verify reads every block back. Once a phase: the
        // image does not change while it is written.
        const bool userBoot = UserBootMode != 0;
        const std::uint64_t writeMs = BlockProgress::WriteLineMs(
            controller_->BlocksToWrite(userBoot), controller_->FlashWrConfig.BPSspeed);
        blockProgress_.SetRestOfUpdate(0, writeMs * (userBoot ? 1 : 2) + restoreMs);
    }
    const QString line = blockProgress_.Update(tr("%1中").arg(step), done, total,
                                               processClock().tickCount(), busyDone, busyTotal);
    if (!line.isEmpty())
        StatusBar->showMessage(line);
}

void TRXProgAppForm::setStatusText(const QString& text) {
    if (text.isEmpty())
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(text);
}

void TRXProgAppForm::setUpdateCommandsEnabled(bool enabled) {
    TB_Write->setEnabled(enabled);
    MnFarm->menuAction()->setEnabled(enabled);
    // The menu too: a disabled title alone still opens onto greyed items.
    MnFarm->setEnabled(enabled);
    N2->setEnabled(enabled);
    // F9 starts the same update; leaving it on would let a refused update run.
    MnProgram->setEnabled(enabled);
}

void TRXProgAppForm::setWindowEnabled(bool enabled) {
    setEnabled(enabled);
}

// ---- log -----------------------------------------------------------------------

// The window's lines go through the controller's sink, which holds the debug
// display flag and the line limit for both.
void TRXProgAppForm::WriteLog(const QString& text, bool force) {
    if (log_)
        log_->WriteLog(text, force);
}

void TRXProgAppForm::MnClearClick() {
    memo_.clear();
}

QString TRXProgAppForm::SuggestedLogPath(const QDateTime& now) {
    return nv7::SuggestedLogPath(now);
}

void TRXProgAppForm::MnSaveLogClick() {
    const QDateTime now = QDateTime::currentDateTime();
    const QString suggested = SuggestedLogPath(now);
    const QString path = ChooseLogFile(this, chooseLogFile_, suggested);
    if (path.isEmpty())
        return;
    LogFileHeader header;
    header.toolVersion = ProductVersion();
    if (controller_) {
        header.portName = controller_->CurrentPortName();
        header.portDevice = DevicePathOf(header.portName).value_or(QString());
    }
    header.savedAt = now;
    // A file sent in with a report shows when each step came and how long
    // the whole took; the memo itself stays as the operator reads it.
    const QStringList lines = memo_.TimedLines();
    if (!lines.isEmpty()) {
        const std::uint64_t seconds = memo_.SpanMs() / 1000;
        header.duration = seconds < 60 ? tr("%1秒").arg(seconds)
                                       : tr("%1分%2秒").arg(seconds / 60).arg(seconds % 60);
    }
    QString error;
    if (!WriteLogFile(path, header, lines, error) && messageBox_)
        messageBox_->showMessage(error);
}

void TRXProgAppForm::MnCopyLogClick() {
    QApplication::clipboard()->setText(SPTMemo->toPlainText());
}

// ---- start and end -------------------------------------------------------------

void TRXProgAppForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // After the window is on the screen, as the first showing of a form runs
    // its handler; the port dialog then has a visible owner.
    if (startupSearch_)
        QTimer::singleShot(0, this, &TRXProgAppForm::FormShow);
}

void TRXProgAppForm::FormShow() {
    PumpMessages();
    raise();
    activateWindow();
    setWindowTitle(windowTitle() + QStringLiteral("(E)"));
    setWindowTitle(windowTitle() + QStringLiteral(" for NV7X-K505"));
    if (!controller_)
        return;
    BusyScope busy(*this);
    portDialogCancelled_ = false;
    const bool found = OpenPortDialog(FlashWrConfig.BpsMode);
    // A refused dialog has asked to close the window; the scan result means
    // nothing then.
    if (portDialogCancelled_ || !controller_)
        return;
    EvaluateSearch(found);
}

void TRXProgAppForm::MnSearchPortClick() {
    if (!controller_ || busy_ > 0)
        return;
    BusyScope busy(*this);
    const bool reWriteMode = controller_->ReWriteMode;
    portDialogCancelled_ = false;
    const bool found = OpenPortDialog(FlashWrConfig.BpsMode, false);
    if (!controller_)
        return;
    if (portDialogCancelled_) {
        controller_->ReWriteMode = reWriteMode;
        return;
    }
    // As at start: the commands are on until the search says otherwise.
    setUpdateCommandsEnabled(true);
    EvaluateSearch(found);
}

void TRXProgAppForm::closeEvent(QCloseEvent* event) {
    if (repeatMode_)
        MnRepeat->setChecked(false);
    if (busy_ > 0) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    FormCloseQuery();
    event->accept();
}

void TRXProgAppForm::FormCloseQuery() {
    searchProgress_.close();
    engineeringItems_.reset();
    settingsItems_.reset();
    log_.reset();
    if (controller_) {
        controller_->SetSearchProgress(nullptr);
        controller_.reset();
    }
    if (FlashWrRXCont && !controller_)
        FlashWrRXCont = nullptr;
    sounds_.Close();
}

TRXProgAppForm::BusyScope::BusyScope(TRXProgAppForm& form) : form_(form) {
    ++form_.busy_;
}

TRXProgAppForm::BusyScope::~BusyScope() {
    // A search may have set the re-write mode, an update ended it.
    if (form_.busy_ == 1)
        form_.RefreshImageLine();
    if (--form_.busy_ == 0 && form_.closeRequested_) {
        form_.closeRequested_ = false;
        QTimer::singleShot(0, &form_, &QWidget::close);
    }
}

void TRXProgAppForm::FileExit1Execute() {
    close();
}

void TRXProgAppForm::HelpAbout1Execute() {
    if (AboutBox) {
        AboutBox->exec();
        return;
    }
    TAboutBox box(this);
    box.exec();
}

void TRXProgAppForm::PumpMessages() {
    if (pump_)
        pump_->processMessages();
}

// ---- drops -----------------------------------------------------------------------

namespace {

QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

}  // namespace

void TRXProgAppForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TRXProgAppForm::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    WMDropFiles(localFiles(event->mimeData()));
}

void TRXProgAppForm::WMDropFiles(const QStringList& files) {
    raise();
    activateWindow();
    DropFileName = files.isEmpty() ? QString() : files.first();
    if (!DropFileName.isEmpty())
        LoadDroppedFile(DropFileName);
}

void TRXProgAppForm::LoadDroppedFile(const QString& path) {
    if (!controller_ || !isEnabled())
        return;
    DropFileName = path;
    const bool loaded = controller_->LoadRomData(path);
    RefreshImageLine();
    if (!loaded && controller_->LastRomFileError == TFlashWrRXCont::RomFileError::Unreadable) {
        // Nothing has changed; the operator learns why, and the tool goes on.
        if (messageBox_)
            messageBox_->showMessage(controller_->LastRomFileErrorText);
        return;
    }
    WriteLog(loaded ? QStringLiteral("OK: Read ROM Data") : QStringLiteral("NG: Read ROM Data"),
             true);
    if (controller_->LastRomFileError == TFlashWrRXCont::RomFileError::UnsupportedExtension) {
        WriteLog(tr("%1 は読み込めません。読み込めるのは Intel HEX (.HEX) と Motorola "
                    "S-record (.MOT) のファイルです。")
                     .arg(QFileInfo(path).fileName()),
                 true);
        return;
    }
    // What the next update writes, so the operator can check it against the
    // release notes. A failed load leaves nothing to write.
    if (loaded) {
        WriteLog(tr("ファイル: %1  データ: %2 バイト  CRC: %3")
                     .arg(QFileInfo(path).fileName())
                     .arg(controller_->RomDataBytes)
                     .arg(CheckValueText(controller_->RomImageCrc())),
                 true);
    }
}

QString TRXProgAppForm::ImageDescription() {
    if (!controller_)
        return QString();
    // The record of the update names the same image.
    const ImageInUse image = DescribeRomImage(*controller_);
    const QString crc = CheckValueText(image.crc);
    if (!image.file.isEmpty())
        return tr("書込データ: %1  CRC: %2").arg(image.file, crc);
    if (image.version.isEmpty())
        return tr("書込データ: 内蔵ファームウェア  CRC: %1").arg(crc);
    return tr("書込データ: 内蔵ファームウェア %1  CRC: %2").arg(image.version, crc);
}

// ---- commands ----------------------------------------------------------------------

void TRXProgAppForm::TB_WriteClick() {
    if (!controller_ || repeatMode_)
        return;
    if (controller_->LinkReady && MnRepeat->isChecked())
        RunRepeatMode();
    else if (controller_->LinkReady)
        RunUpdate();
    else
        controller_->ShowLinkMessage();
}

TConfirm1Dlg* TRXProgAppForm::CreateResultWindow(const QString& image) {
    auto* window = new TConfirm1Dlg(this);
    window->OKBtn->setEnabled(false);
    window->SetStatus(QString());
    window->SetNote(QString());
    window->SetImage(image);
    window->setEnabled(false);
    window->SetStatusFontSize(18);
    window->adjustSize();
    window->show();
    PlaceResultWindow(window);
    return window;
}

void TRXProgAppForm::PlaceResultWindow(TConfirm1Dlg* window) {
    // Beside the window, not over it: the step title and the gauge are the
    // operator's only view of the progress while the window stands.
    // On a small screen this window moves up or aside to make room.
    const QScreen* screen = this->screen();
    if (screen) {
        // A window just shown may not have its frame yet: the window
        // manager adds it later, and a frame left out here makes the window
        // manager push the result window up over this one. Its frame is
        // taken to be as thick as this window's.
        const QSize decoration = frameGeometry().size() - size();
        const bool frameKnown = window->frameGeometry().size() != window->size();
        QSize frame = window->frameGeometry().size();
        frame = frame.expandedTo(window->size() + decoration);
        const ResultWindowPlace place =
            ResultWindowPlacement(frameGeometry(), frame, screen->availableGeometry());
        if (place.owner != frameGeometry().topLeft())
            move(place.owner);
        // Without its frame yet, a move places the window's inside; the
        // frame then grows above and left of it.
        const QPoint inside = geometry().topLeft() - frameGeometry().topLeft();
        window->move(frameKnown ? place.result : place.result + inside);
    }
    window->raise();
    PumpMessages();
}

void TRXProgAppForm::AskPowerCycle() {
    nv7::AskPowerCycle(this);
}

}  // namespace nv7
