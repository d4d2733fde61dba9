#pragma once

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "flows/Language.h"
#include "flows/StationSettings.h"
#include "link/FlashWrConfig.h"
#include "station/StationImage.h"
#include "station/StationTile.h"
#include "station/StationWorker.h"

namespace nv7 {

// What the station window is given by the program that opens it.
struct StationServices {
    // The settings file; empty: the user's nv7update.ini, which the one-port
    // window's station settings share.
    QString settingsFile;
    // The worker program; empty: nv7update-cli beside this program.
    QString workerProgram;
    // The workers speak the window's language.
    std::optional<Language> language;
    // The update's settings: CPU type and boot-mode bit rate.
    TFlashWrConfig config;
    // Plays the result's sound, once a unit.
    std::function<void(bool ok)> playResultSound;
};

// The station: up to eight R/Ws at once, a tile a port, one image for all.
// Each port runs the command line's repeat mode in a worker process of its
// own, which this window supervises: two updates in one process would hold
// each other up in their waits, and a port that dies takes no other with it.
class TStationForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TStationForm(StationServices services, QWidget* parent = nullptr);
    ~TStationForm() override;

    // The ports as chosen; tiles are made for them.
    void SetPorts(const QStringList& portNames);
    QStringList Ports() const;

    void StartAll();
    void StopAll();
    void StartPort(int index);
    void StopPort(int index);
    bool AnyRunning() const;

    // The image for every port: a file, or the embedded firmware when empty.
    // Refused (false, with the reason) while a port runs or when the file
    // holds no firmware; the operator's choice goes through ChooseImage.
    bool UseImage(const QString& file, QString* error = nullptr);
    const StationImage& Image() const { return image_; }

    StationTile* Tile(int index) const { return tiles_.at(index).tile; }
    StationWorker* Worker(int index) const { return tiles_.at(index).worker.get(); }
    int TileCount() const { return static_cast<int>(tiles_.size()); }
    // The arguments a port's worker is started with.
    QStringList WorkerArguments(const QString& portName) const;

    QLabel* ImageLine;
    QLabel* TotalsLabel;
    QPushButton* StartAllBtn;
    QPushButton* StopAllBtn;
    QPushButton* PortsBtn;
    QPushButton* ImageBtn;
    QPushButton* EmbeddedBtn;
    QPushButton* SettingsBtn;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct PortTile {
        StationTile* tile = nullptr;
        std::unique_ptr<StationWorker> worker;
    };

    std::unique_ptr<QSettings> Store() const;
    void LoadSettings();
    void BuildTiles();
    void ConnectTile(int index);
    void ShowUnit(int index, const UnitOutcome& outcome);
    void RefreshImageLine();
    void RefreshTotals();
    void RefreshButtons();
    void ChoosePorts();
    std::optional<StationImage> LoadImage(const QString& file, QString& error);
    void TakeImage(const StationImage& image);
    void ConfirmImage(const QString& file);
    // Name, version, CRC and the start of the SHA-256.
    static QString ImageText(const StationImage& image);
    void ChooseImage();
    void ChooseEmbedded();
    void EditStationSettings();
    void EditPortCommand(int index);
    void ShowLog(int index);
    bool RefuseWhileRunning();
    QString PowerCycleCommandOf(const QString& portName) const;

    StationServices services_;
    StationSettings station_;
    QStringList ports_;
    QMap<QString, QString> portCommands_;  // a port's own power-cycle command
    std::vector<PortTile> tiles_;
    QWidget* tileArea_ = nullptr;
    QGridLayout* tileGrid_ = nullptr;
    QTemporaryDir imageCopies_;
    int imageLoads_ = 0;
    StationImage image_;
    bool closeWhenStopped_ = false;
};

}  // namespace nv7
