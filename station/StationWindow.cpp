/*
 * Runs the station: one image, up to eight ports, and for each port a tile paired with a worker
 * that runs the command-line updater. The index of a port is the same in ports_ and tiles_, and
 * the connections made in ConnectTile rely on it until BuildTiles makes all pairs anew. StartPort
 * hands a worker its arguments and record data; from then on the worker's signals drive the tile,
 * the totals and the buttons. Image, ports and settings change only while AnyRunning() is false,
 * so all running ports work from the same choice. Each choice is written to the settings at once
 * and read back by LoadSettings.
 */
#include "station/StationWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QSysInfo>
#include <QVBoxLayout>

#include "dialogs/StationDlg.h"
#include "flows/BlockProgress.h"
#include "image/EmbeddedImage.h"
#include "link/CpuTable.h"
#include "platform/LogFile.h"
#include "platform/PortNames.h"
#include "platform/SerialDevices.h"
#include "station/StationPortsDlg.h"
#include "station/TileLogDlg.h"

namespace nv7 {

namespace {

// The same value as TStationPortsDlg::kMostPorts. The two have to change together, as SetPorts
// cuts off whatever a longer choice brings. With two columns it gives 8 / 2 = 4 rows of tiles.
constexpr int kMostPorts = 8;
constexpr int kTileColumns = 2;

// Prefix of this window's keys in the settings: "StationWindow/Ports", "StationWindow/ImageFile"
// and "StationWindow/PowerCycleCommands/" with a port's name.
const char kGroup[] = "StationWindow";

// The stable name of a port's device, where the system gives one.
QString AliasOf(const QString& portName, const QList<SerialDeviceInfo>& devices) {
    for (const SerialDeviceInfo& device : devices) {
        if (device.portName != portName)
            continue;
        // The by-id link stays the same across replugs; else the device itself.
        return device.stableAlias.isEmpty() ? device.path : device.stableAlias;
    }
    // An unknown port has no alias, and its tile then hides the alias label.
    return QString();
}

}  // namespace

TStationForm::TStationForm(StationServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("StationForm"));
    setWindowTitle(tr("NV7Update ステーション"));
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto* imageRow = new QHBoxLayout;
    ImageLine = new QLabel(client);
    ImageLine->setObjectName(QStringLiteral("ImageLine"));
    ImageLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The line with name, CRC and hash is long; without Ignored its text would set a minimum width
    // for the whole window.
    ImageLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont imageFont = ImageLine->font();
    imageFont.setPointSize(12);
    imageFont.setBold(true);
    ImageLine->setFont(imageFont);
    ImageBtn = new QPushButton(tr("イメージ選択..."), client);
    EmbeddedBtn = new QPushButton(tr("内蔵ファームウェア"), client);
    imageRow->addWidget(ImageLine, 1);
    imageRow->addWidget(ImageBtn);
    imageRow->addWidget(EmbeddedBtn);
    layout->addLayout(imageRow);

    auto* commandRow = new QHBoxLayout;
    StartAllBtn = new QPushButton(tr("全て開始 (F9)"), client);
    StopAllBtn = new QPushButton(tr("全て停止 (Esc)"), client);
    PortsBtn = new QPushButton(tr("ポート選択..."), client);
    SettingsBtn = new QPushButton(tr("ステーション設定..."), client);
    TotalsLabel = new QLabel(client);
    TotalsLabel->setObjectName(QStringLiteral("TotalsLabel"));
    QFont totalsFont = TotalsLabel->font();
    totalsFont.setPointSize(14);
    totalsFont.setBold(true);
    TotalsLabel->setFont(totalsFont);
    for (QPushButton* button : {StartAllBtn, StopAllBtn, PortsBtn, SettingsBtn})
        commandRow->addWidget(button);
    commandRow->addStretch(1);
    commandRow->addWidget(TotalsLabel);
    layout->addLayout(commandRow);

    tileArea_ = new QWidget(client);
    tileGrid_ = new QGridLayout(tileArea_);
    tileGrid_->setContentsMargins(0, 0, 0, 0);
    tileGrid_->setSpacing(6);
    layout->addWidget(tileArea_, 1);
    setCentralWidget(client);

    connect(StartAllBtn, &QPushButton::clicked, this, &TStationForm::StartAll);
    connect(StopAllBtn, &QPushButton::clicked, this, &TStationForm::StopAll);
    connect(PortsBtn, &QPushButton::clicked, this, &TStationForm::ChoosePorts);
    connect(ImageBtn, &QPushButton::clicked, this, &TStationForm::ChooseImage);
    connect(EmbeddedBtn, &QPushButton::clicked, this, &TStationForm::ChooseEmbedded);
    connect(SettingsBtn, &QPushButton::clicked, this, &TStationForm::EditStationSettings);
    // The shortcuts call the slots directly, whether or not the matching button is enabled. That
    // does no harm: StartAll passes over ports that run already, and StopAll those that do not.
    auto* startAll = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(startAll, &QShortcut::activated, this, &TStationForm::StartAll);
    auto* stopAll = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stopAll, &QShortcut::activated, this, &TStationForm::StopAll);

    // Comes after all widgets and layouts exist, because it fills ImageLine, the tile grid and the
    // status bar.
    LoadSettings();
    RefreshTotals();
    RefreshButtons();
    resize(1000, 720);
}

TStationForm::~TStationForm() = default;

// Opens the settings anew for each use; the caller owns the object, and its destructor writes
// pending changes. A file named in services_ takes precedence over the user's own INI file.
std::unique_ptr<QSettings> TStationForm::Store() const {
    if (!services_.settingsFile.isEmpty())
        return std::make_unique<QSettings>(services_.settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("nv7update"), QStringLiteral("nv7update"));
}

void TStationForm::LoadSettings() {
    const std::unique_ptr<QSettings> store = Store();
    // Read before beginGroup, which would put the group's name in front of these keys as well.
    station_ = LoadStationSettings(*store);
    store->beginGroup(QLatin1String(kGroup));
    const QStringList ports = store->value(QStringLiteral("Ports")).toStringList();
    const QString imageFile = store->value(QStringLiteral("ImageFile")).toString();
    store->beginGroup(QStringLiteral("PowerCycleCommands"));
    for (const QString& port : store->childKeys())
        portCommands_.insert(port, store->value(port).toString());
    store->endGroup();
    store->endGroup();
    QString error;
    // An empty path stands for the embedded firmware and skips the first load. A saved file that
    // no longer loads falls back to the embedded firmware too, and TakeImage then stores the empty
    // path in its place.
    if (imageFile.isEmpty() || !UseImage(imageFile, &error)) {
        if (!error.isEmpty())
            statusBar()->showMessage(error);
        UseImage(QString());
    }
    QStringList valid;
    for (const QString& port : ports) {
        // The settings file can be edited by hand, so names that are no openable port, duplicates
        // and names past the eighth are dropped here; SetPorts checks nothing but the number.
        if (OpenablePortNumber(port) && !valid.contains(port) && valid.size() < kMostPorts)
            valid << port;
    }
    SetPorts(valid);
}

void TStationForm::SetPorts(const QStringList& portNames) {
    // BuildTiles destroys the workers, so the ports stay as they are while one of them runs.
    if (AnyRunning())
        return;
    ports_ = portNames.mid(0, kMostPorts);
    BuildTiles();
    const std::unique_ptr<QSettings> store = Store();
    store->setValue(QStringLiteral("%1/Ports").arg(QLatin1String(kGroup)), ports_);
}

QStringList TStationForm::Ports() const {
    return ports_;
}

// Throws away all tiles and workers and makes new ones for ports_, so verdicts, counts and logs
// start afresh even for a port that was there before. No worker may be running.
void TStationForm::BuildTiles() {
    for (PortTile& port : tiles_) {
        tileGrid_->removeWidget(port.tile);
        delete port.tile;
    }
    tiles_.clear();
    // Listed once for all tiles rather than once for each.
    const QList<SerialDeviceInfo> devices = ListSerialDevices();
    for (int index = 0; index < ports_.size(); ++index) {
        PortTile port;
        port.tile = new StationTile(ports_[index], AliasOf(ports_[index], devices), tileArea_);
        port.tile->SetActivity(tr("停止中（開始: F9）"));
        port.worker = std::make_unique<StationWorker>(ports_[index]);
        // Fills the grid row by row: index 5 goes to row 5 / 2 = 2, column 5 % 2 = 1.
        tileGrid_->addWidget(port.tile, index / kTileColumns, index % kTileColumns);
        tiles_.push_back(std::move(port));
        // Only after the push_back, since ConnectTile looks the pair up by its index. Later growth
        // of tiles_ may move the PortTile entries, but the tile and the worker live on the heap
        // and keep their addresses, so the connections stay valid.
        ConnectTile(index);
    }
    // A tile keeps its size with fewer ports: a station screen looks the
    // same whatever the count.
    for (int row = 0; row < kMostPorts / kTileColumns; ++row)
        tileGrid_->setRowStretch(row, 1);
    for (int column = 0; column < kTileColumns; ++column)
        tileGrid_->setColumnStretch(column, 1);
    if (ports_.isEmpty())
        statusBar()->showMessage(tr("「ポート選択...」でポートを選んでください"));
    else
        statusBar()->clearMessage();
    RefreshTotals();
    RefreshButtons();
}

// Wires one pair in both directions: the tile's requests to the worker or to this window, and the
// worker's signals to the tile. The lambdas keep the index rather than the pair and look it up
// when they run, which holds because tiles_ and ports_ change together.
void TStationForm::ConnectTile(int index) {
    StationTile* tile = tiles_[index].tile;
    StationWorker* worker = tiles_[index].worker.get();
    connect(tile, &StationTile::StartStopRequested, this, [this, index] {
        if (Worker(index)->Running())
            StopPort(index);
        else
            StartPort(index);
    });
    connect(tile, &StationTile::PowerCycleConfirmed, worker, &StationWorker::ConfirmPowerCycle);
    connect(tile, &StationTile::LogRequested, this, [this, index] { ShowLog(index); });
    // The right button opens a menu made of the tile's actions, here the one added below.
    tile->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* command = new QAction(tr("このポートの電源再投入コマンド..."), tile);
    connect(command, &QAction::triggered, this, [this, index] { EditPortCommand(index); });
    tile->addAction(command);

    connect(worker, &StationWorker::Activity, tile, &StationTile::SetActivity);
    connect(worker, &StationWorker::Progress, tile,
            [tile](const QString&, int done, int total, int secondsLeft) {
                // A negative number of seconds means that there is no estimate, and the tile then
                // shows just the blocks. Otherwise 90 seconds go on as 90000; the cast comes
                // before the multiplication so that a large value cannot overflow an int.
                const QString left = secondsLeft < 0
                                         ? QString()
                                         : tr("残り %1").arg(BlockProgress::RemainingText(
                                               static_cast<std::uint64_t>(secondsLeft) * 1000));
                tile->SetProgress(done, total, left);
            });
    connect(worker, &StationWorker::ProgressEnded, tile, &StationTile::ClearProgress);
    connect(worker, &StationWorker::PowerCyclePrompt, tile, &StationTile::SetPowerCyclePrompt);
    connect(worker, &StationWorker::UnitStarted, tile, &StationTile::MarkVerdictPrevious);
    connect(worker, &StationWorker::UnitFinished, this,
            [this, index](const UnitOutcome& outcome) { ShowUnit(index, outcome); });
    connect(worker, &StationWorker::CountsChanged, tile, &StationTile::SetCounts);
    connect(worker, &StationWorker::CountsChanged, this, &TStationForm::RefreshTotals);
    // Runs when a worker has ended. RefreshButtons and AnyRunning ask the workers themselves, so
    // both count on this one no longer reporting Running() at this point. An empty reason leaves
    // the last activity on the tile.
    connect(worker, &StationWorker::Ended, this, [this, index](const QString& reason) {
        Tile(index)->SetRunning(false);
        if (!reason.isEmpty())
            Tile(index)->SetActivity(reason);
        RefreshButtons();
        // Second half of closeEvent: the last port to end closes the window that was kept open for
        // it.
        if (closeWhenStopped_ && !AnyRunning())
            close();
    });
}

// The verdict from two metres: OK or NG, and for NG what failed and what to do.
void TStationForm::ShowUnit(int index, const UnitOutcome& outcome) {
    // A copy, because the check below may turn an OK into an NG for display.
    UnitOutcome shown = outcome;
    // OK means this station's image: a worker that wrote another is no OK.
    if (shown.ok && shown.imageCrc && *shown.imageCrc != image_.described.crc) {
        shown.ok = false;
        shown.reason =
            tr("書込まれたイメージ (CRC %1) が選択中のイメージ (CRC %2) と違います")
                .arg(CheckValueText(*shown.imageCrc), CheckValueText(image_.described.crc));
    }
    QString failure;
    if (!shown.ok) {
        // The worker's own reason comes first, and the name of the failed step fills in when there
        // is none. With neither, the tile shows a bare NG.
        failure = shown.reason;
        if (failure.isEmpty() && !shown.failedStep.isEmpty())
            failure = tr("失敗ステップ: %1").arg(shown.failedStep);
    }
    Tile(index)->ShowVerdict(shown.ok, failure, shown.advice, shown.versionBefore,
                             shown.versionAfter);
    // Given the corrected verdict, so the sound agrees with the tile. The callback is optional.
    if (services_.playResultSound)
        services_.playResultSound(shown.ok);
}

// Adds up the counts that the workers keep instead of counting here, so the sum starts again when
// BuildTiles replaces them.
void TStationForm::RefreshTotals() {
    int ok = 0;
    int ng = 0;
    for (const PortTile& port : tiles_) {
        ok += port.worker->OkCount();
        ng += port.worker->NgCount();
    }
    TotalsLabel->setText(tr("合計  OK %1 / NG %2").arg(ok).arg(ng));
}

// Has to be called after each change to the tiles, the image or the running ports. What would
// alter a running port's choice is locked, while StartAllBtn stays enabled so that the remaining
// ports can be started beside the running ones.
void TStationForm::RefreshButtons() {
    const bool running = AnyRunning();
    ImageBtn->setEnabled(!running);
    EmbeddedBtn->setEnabled(!running && !image_.Embedded());
    PortsBtn->setEnabled(!running);
    SettingsBtn->setEnabled(!running);
    StartAllBtn->setEnabled(!tiles_.empty());
    StopAllBtn->setEnabled(running);
}

QString TStationForm::ImageText(const StationImage& image) {
    QString text = image.Name();
    if (!image.described.version.isEmpty())
        text += QStringLiteral("  (%1)").arg(image.described.version);
    // The first 16 hexadecimal digits, that is 8 of the 32 bytes, are enough to compare by eye;
    // the tooltip set in RefreshImageLine has the full hash.
    return text + QStringLiteral("  CRC %1  SHA-256 %2")
                      .arg(CheckValueText(image.described.crc), image.Sha256Text().left(16));
}

void TStationForm::RefreshImageLine() {
    ImageLine->setText(tr("イメージ: %1").arg(ImageText(image_)));
    ImageLine->setToolTip(
        (image_.Embedded() ? image_.Name() : QDir::toNativeSeparators(image_.sourcePath)) +
        QStringLiteral("\nSHA-256 ") + image_.Sha256Text());
}

// Loads an image without putting it into use: image_ stays as it is until TakeImage. An empty file
// name asks for the embedded firmware. On failure the result is empty and error holds the reason,
// also when a running port is what forbids the change.
std::optional<StationImage> TStationForm::LoadImage(const QString& file, QString& error) {
    if (AnyRunning()) {
        error = tr("実行中のポートがあるため、イメージは変更できません");
        return std::nullopt;
    }
    if (file.isEmpty())
        return LoadEmbeddedStationImage(error);
    // Each load gets a folder of its own: the copy in use stays as it is
    // until the new one is confirmed, also under the same file name.
    const QString folder = imageCopies_.filePath(QString::number(++imageLoads_));
    if (!QDir().mkpath(folder)) {
        error = tr("%1 を作成できません").arg(QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    return LoadStationImageFile(file, folder, error);
}

// Puts a loaded image into use for all ports. The operator's path is saved, not the worker's copy,
// so the next start of the program reads that file again; for the embedded firmware the saved path
// is empty.
void TStationForm::TakeImage(const StationImage& image) {
    image_ = image;
    Store()->setValue(QStringLiteral("%1/ImageFile").arg(QLatin1String(kGroup)), image_.sourcePath);
    RefreshImageLine();
    RefreshButtons();
}

// Changes the image without asking, unlike ConfirmImage. On failure the old image stays in use;
// error may be null when the caller does not want the reason.
bool TStationForm::UseImage(const QString& file, QString* error) {
    QString reason;
    const std::optional<StationImage> loaded = LoadImage(file, reason);
    if (!loaded) {
        if (error)
            *error = reason;
        return false;
    }
    TakeImage(*loaded);
    return true;
}

// True means that the change was refused and the operator has been told, so the caller just
// returns.
bool TStationForm::RefuseWhileRunning() {
    if (!AnyRunning())
        return false;
    QMessageBox::information(this, windowTitle(),
                             tr("実行中のポートがあります。全て停止してから変更してください。"));
    return true;
}

// The image changes for every port at once, so the operator confirms it with
// the old and the new one in view.
void TStationForm::ConfirmImage(const QString& file) {
    QString error;
    // Loaded before the question, so that the operator sees the version and CRC actually read. If
    // the answer is no, image_ and its copy are untouched.
    const std::optional<StationImage> loaded = LoadImage(file, error);
    if (!loaded) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    const auto answer =
        QMessageBox::question(this, windowTitle(),
                              tr("全てのポートのイメージを変更しますか？\n\n旧: %1\n新: %2")
                                  .arg(ImageText(image_), ImageText(*loaded)));
    if (answer == QMessageBox::Yes)
        TakeImage(*loaded);
}

void TStationForm::ChooseImage() {
    if (RefuseWhileRunning())
        return;
    const QString file = QFileDialog::getOpenFileName(
        this, tr("イメージ選択"), QString(), tr("ファームウェア (*.hex *.HEX *.mot *.MOT)"));
    // A cancelled file dialog returns an empty name, which ConfirmImage would take as a request
    // for the embedded firmware.
    if (!file.isEmpty())
        ConfirmImage(file);
}

void TStationForm::ChooseEmbedded() {
    if (RefuseWhileRunning() || image_.Embedded())
        return;
    ConfirmImage(QString());
}

void TStationForm::ChoosePorts() {
    if (RefuseWhileRunning())
        return;
    TStationPortsDlg dialog(this);
    dialog.RefreshPortList();
    // The list is filled first because SetChosen checks rows that are already there. A port that
    // is not plugged in shows up as missing and is not part of ChosenPorts(), so accepting the
    // dialog removes it from the station.
    dialog.SetChosen(ports_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetPorts(dialog.ChosenPorts());
}

void TStationForm::EditStationSettings() {
    if (RefuseWhileRunning())
        return;
    TStationDlg dialog(this);
    dialog.LoadSettings(station_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    station_ = dialog.TakeSettings();
    // Needs no further step to take effect: WorkerArguments reads station_ each time a port is
    // started.
    SaveStationSettings(*Store(), station_);
}

// Sets or removes one port's own power-cycle command. It is stored under the port's name rather
// than its index, so it survives a change of ports and applies again when the port comes back.
void TStationForm::EditPortCommand(int index) {
    if (RefuseWhileRunning())
        return;
    const QString port = ports_.at(index);
    bool accepted = false;
    const QString command = QInputDialog::getText(
        this, windowTitle(),
        tr("%1 の電源再投入コマンド（空: ステーション設定のコマンド）").arg(port),
        QLineEdit::Normal, portCommands_.value(port), &accepted);
    // Cancelling also gives an empty text, and accepted tells it apart from a deliberately emptied
    // field, which removes the command.
    if (!accepted)
        return;
    const std::unique_ptr<QSettings> store = Store();
    const QString key = QStringLiteral("%1/PowerCycleCommands/%2").arg(QLatin1String(kGroup), port);
    // Blanks alone count as empty. The key is then removed, not stored empty, and
    // PowerCycleCommandOf goes back to the station's command.
    if (command.trimmed().isEmpty()) {
        portCommands_.remove(port);
        store->remove(key);
    } else {
        portCommands_.insert(port, command.trimmed());
        store->setValue(key, command.trimmed());
    }
}

void TStationForm::ShowLog(int index) {
    TTileLogDlg dialog(this);
    dialog.SetLog(ports_.at(index), Worker(index)->UnitLog());
    dialog.exec();
}

QString TStationForm::PowerCycleCommandOf(const QString& portName) const {
    const QString own = portCommands_.value(portName);
    return own.isEmpty() ? station_.powerCycle.command : own;
}

// Builds the worker's command line from the current settings, image and port. Each value is a list
// element of its own, so a path or command with spaces stays one argument.
QStringList TStationForm::WorkerArguments(const QString& portName) const {
    QStringList arguments{QStringLiteral("update"),
                          QStringLiteral("--port"),
                          portName,
                          QStringLiteral("--repeat"),
                          QStringLiteral("--progress-json"),
                          QStringLiteral("--gone-after"),
                          QString::number(station_.unitGoneSeconds),
                          QStringLiteral("--record"),
                          RecordFileOf(station_),
                          QStringLiteral("--cpu"),
                          QString::fromLatin1(CpuOfType(services_.config.fCPUType).name),
                          QStringLiteral("--boot-speed"),
                          QString::number(services_.config.BPSspeed)};
    // The workers get the copy, not the operator's file. For the embedded firmware workerPath is
    // empty and the option is left out.
    if (!image_.Embedded())
        arguments << QStringLiteral("--image") << image_.workerPath;
    const QString command = PowerCycleCommandOf(portName);
    // The timeout goes along only with a command, whether the port's own or the station's.
    if (!command.isEmpty()) {
        arguments << QStringLiteral("--power-cycle-command") << command
                  << QStringLiteral("--power-cycle-timeout")
                  << QString::number(station_.powerCycle.timeoutSeconds);
    }
    if (services_.language) {
        // Prepended in reverse, the value first and then the option, so the line begins "--lang en
        // update --port". Without a chosen language the option is left out.
        arguments.prepend(*services_.language == Language::English ? QStringLiteral("en")
                                                                   : QStringLiteral("ja"));
        arguments.prepend(QStringLiteral("--lang"));
    }
    return arguments;
}

void TStationForm::StartPort(int index) {
    StationWorker* worker = Worker(index);
    // Lets StartAll call this for all ports: one that runs already is left alone.
    if (worker->Running())
        return;
    const QString port = ports_.at(index);
    WorkerLaunch launch;
    launch.program =
        services_.workerProgram.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nv7update-cli"))
            : services_.workerProgram;
    launch.arguments = WorkerArguments(port);
    // What this window knows about the units to come: station, port, processor, speed and image.
    // It goes to the worker before Start, together with the same record file that WorkerArguments
    // passes as --record.
    UnitRecord record;
    record.station = QSysInfo::machineHostName();
    record.port = port;
    // A port without a known device path is recorded with an empty one.
    record.portPath = DevicePathOf(port).value_or(QString());
    record.cpu = QString::fromLatin1(CpuOfType(services_.config.fCPUType).productName);
    record.bootBitRate = services_.config.BPSspeed;
    record.image = image_.described.RecordName();
    record.imageCrc = image_.described.crc;
    record.toolVersion = ProductVersion();
    worker->SetRecordTemplate(record, RecordFileOf(station_));
    worker->Start(launch);
    Tile(index)->SetRunning(true);
    RefreshButtons();
}

void TStationForm::StopPort(int index) {
    Worker(index)->Stop();
}

void TStationForm::StartAll() {
    for (int index = 0; index < TileCount(); ++index)
        StartPort(index);
}

// A unit that runs finishes first: each worker ends between units.
void TStationForm::StopAll() {
    for (int index = 0; index < TileCount(); ++index) {
        if (Worker(index)->Running())
            StopPort(index);
    }
}

// Asks the workers, not the tiles' flags. This is the guard for everything that must not change
// under a running port, and for closing the window.
bool TStationForm::AnyRunning() const {
    for (const PortTile& port : tiles_) {
        if (port.worker->Running())
            return true;
    }
    return false;
}

// Closing never breaks a unit off: the ports stop after their units, and the
// window closes once the last has ended.
void TStationForm::closeEvent(QCloseEvent* event) {
    if (!AnyRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    // Set before StopAll, so that a worker ending at once already finds it. When the last one
    // ends, the Ended handler calls close(), which comes back here with nothing running and is
    // accepted.
    closeWhenStopped_ = true;
    StopAll();
    statusBar()->showMessage(tr("実行中のユニットが終わり次第、終了します"));
}

}  // namespace nv7
