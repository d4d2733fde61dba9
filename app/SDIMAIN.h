#pragma once

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/MemoLog.h"
#include "app/Sounds.h"
#include "dialogs/Config1.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/Guage1.h"
#include "dialogs/LogFileChoice.h"
#include "flows/BlockProgress.h"
#include "flows/ControllerLog.h"
#include "flows/FailureClass.h"
#include "flows/HiddenMenu.h"
#include "flows/Maintenance.h"
#include "flows/RepeatMode.h"
#include "flows/StationSettings.h"
#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"
#include "link/OperatorDisplay.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/SerialPort.h"
#include "platform/WireCapture.h"

namespace nv7 {

class TConfirm1Dlg;
class TAboutBox;

// What the window is given from outside; empty members take the production
// services (the Qt serial port, message boxes and message pump).
struct WindowServices {
    std::unique_ptr<SerialPort> port;
    MessageBox* messageBox = nullptr;
    MessagePump* pump = nullptr;
    AccessSettingsSource accessSettings;
    // Tests show the window without the port dialog that the first showing runs.
    bool startupSearch = true;
    // Asks where to save the log, suggesting a path; empty when cancelled.
    // Empty: the file dialog. Tests answer without a dialog.
    std::function<QString(QWidget* parent, const QString& suggested)> chooseLogFile;
    // Records the link and the log lines (--capture); borrowed, may be null.
    WireCapture* capture = nullptr;
    // The settings and engineering menus show (--engineer); an operator's
    // window has only the update.
    bool engineerMenus = false;
    // Where the station settings are kept, an INI file; empty: the user's
    // settings (~/.config/nv7update/nv7update.ini on Linux).
    QString stationSettingsFile;
};

// The main window: log, step title, gauge and the update command; it owns
// the link controller and the sounds and holds the master settings.
class TRXProgAppForm : public QMainWindow, public OperatorDisplay {
    Q_OBJECT
  public:
    explicit TRXProgAppForm(WindowServices services = {}, QWidget* parent = nullptr);
    ~TRXProgAppForm() override;

    // ---- operator display ----------------------------------------------------
    void setStepTitle(const QString& text) override;
    void setAddressText(const QString& text) override;
    void setGauge(int percent) override;
    void setStatusText(const QString& text) override;
    void setUpdateCommandsEnabled(bool enabled) override;
    void setWindowEnabled(bool enabled) override;
    void setBlockProgress(std::uint64_t done, std::uint64_t total, std::uint64_t busyDone,
                          std::uint64_t busyTotal) override;

    // ---- operations ----------------------------------------------------------
    // The window's own lines, on the controller's log as the flows write it.
    void WriteLog(const QString& text, bool force);
    // The update sequence; TB_WriteClick runs it when the link is ready.
    // True when it ended OK. With keepResult the result window is left open
    // for the operator to read, and nothing waits for its 確認.
    bool RunUpdate(bool keepResult = false);
    // The record of a unit that the repeat mode counts NG without updating
    // it (answered: another model; otherwise no R/W found).
    void RecordUnitNotUpdated(bool answered);
    // The repeat mode: the update on the R/W found, then unit after unit on
    // its port until the mode is left (unchecked, Escape, closing).
    void RunRepeatMode();
    // Whether the repeat mode runs now.
    bool RepeatModeRunning() const { return repeatMode_ != nullptr; }
    // The result window the last unit of the repeat mode left open; null
    // once closed.
    TConfirm1Dlg* KeptResultWindow() const { return keptResult_.data(); }
    // The port-open dialog and the search; true when the R/W was found.
    // Cancelling it closes the window, unless cancelCloses is false.
    bool OpenPortDialog(int writeSpeedIndex, bool cancelCloses = true);
    // The search's verdict; a R/W not found is also told in a box, unless
    // every port tried has already said that it would not open.
    void EvaluateSearch(bool found);
    void FormShow();
    // The files of one drop: the first is loaded, the others are ignored.
    void WMDropFiles(const QStringList& files);
    void LoadDroppedFile(const QString& path);
    // Which image an update writes and its check value: the embedded firmware
    // with its version, or the loaded file's name.
    QString ImageDescription();
    // The line under the menus: the image the next update writes (the
    // embedded firmware or the file, its version where it has one, its
    // check value) and the mode of the next update.
    QString ImageLineText();
    // Puts the controller's image back to the embedded firmware, after a
    // dropped file; the line and the log say so.
    void ReloadEmbeddedImage();

    // Sets every default of the settings and the run state.
    void SetDefaults();
    // What the settings dialog shows beside the settings record.
    ConfigWindowSettings CurrentWindowSettings() const;
    // The settings dialog's OK: the record it edited becomes the window's
    // and the controller's.
    void ApplyConfigSettings(const TFlashWrConfig& config, const ConfigWindowSettings& window);

    // What RunUpdate needs of the windows around it.
    // A new result window owned by this one, shown modeless and disabled,
    // naming the image written; placed so that it hides neither the gauge
    // nor the status bar.
    TConfirm1Dlg* CreateResultWindow(const QString& image = QString());
    // Again after the result window has grown (an NG's advice), so that it
    // still leaves the window in view.
    void PlaceResultWindow(TConfirm1Dlg* window);
    void AskPowerCycle();
    void PlayRing() { sounds_.Play(Sound_ring5); }
    void PlayAlarm() { sounds_.Play(Sound_alarm1); }
    void PumpMessages();

    // Marks a search or an update as running: a close request meanwhile is
    // held back and carried out when the last scope ends, so the controller
    // is never destroyed under a running operation.
    class BusyScope {
      public:
        explicit BusyScope(TRXProgAppForm& form);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        TRXProgAppForm& form_;
    };

    // ---- handlers ------------------------------------------------------------
    void TB_WriteClick();
    void FileExit1Execute();
    // The start-up search again, for a R/W that was power-cycled or changed:
    // the update commands then follow its result. A cancel changes nothing.
    void MnSearchPortClick();
    void HelpAbout1Execute();
    void MnClearClick();
    // The log as a file, headed by version, port and time; a failure is told
    // in a message box.
    void MnSaveLogClick();
    void MnCopyLogClick();
    // Where the save dialog starts: the documents folder, else home.
    static QString SuggestedLogPath(const QDateTime& now);
    void MnSetCOMPortClick();
    void MnSetConfigClick();
    // The station settings dialog; what it sets is kept for the next runs.
    void MnStationClick();
    // The station window in place of this one, which shows again when it closes.
    void MnStationWindowClick();

    // The main-window operations behind the settings menu's power and
    // factory restore items.
    bool SetPowerRef();
    bool RestoreFactoryData();

    // ---- settings and run state -------------------------------------------
    std::int32_t ResWaitTime = 1000;
    std::int32_t UserBootMode = 1;  // always on: the user boot program variants
    // fDispDebugInfo is the controller's alone: its AddLog is the one log sink.
    std::int32_t fDispTxInfo = 0;
    std::int32_t fDispRecInfo = 0;
    std::int32_t fInit = 0;
    std::int32_t fInitScanMode = 0;
    FailureClass FailClass = FailureClass::None;
    StationSettings Station;  // kept between runs, unlike the settings above
    std::int32_t SavedBaudRate = 0;
    std::int32_t SavedDousaMode = 0;
    QString DropFileName;

    // ---- controls ------------------------------------------------------------
    QStatusBar* StatusBar;
    QToolBar* ToolBar1;
    QToolButton* TB_Write;
    QLabel* STAddr;
    QLabel* STTitle;
    QProgressBar* CGauge1;
    QPlainTextEdit* SPTMemo;
    QMenu* PopupMenu1;

    QMenu* File1;
    QAction* MnSearchPort;
    QAction* FileExit1;  // FileExitItem
    QAction* MnStation;
    QAction* MnStationWindow;
    QAction* MnEmbeddedImage;  // back to the embedded firmware
    QLabel* ImageLine = nullptr;
    QMenu* MnCmd;
    QMenu* MnConfig;
    QMenu* MnFarm;
    QAction* N2;
    QAction* MnRepeat;      // check item: the repeat mode
    QAction* MnRepeatStop;  // Escape while the repeat mode runs
    QMenu* Help1;
    QAction* HelpAbout1;  // HelpAboutItem
    QAction* MnClear;
    QAction* MnProgram;
    QAction* MnSaveLog;
    QAction* MnCopyLog;

    QAction* MnSetConfig;
    QAction* MnSetCOMPort;
    // The hidden menus' own items come from the flows' tables; they are
    // found by their object names.

    // The controller while the window lives; null after FormCloseQuery.
    TFlashWrRXCont* Controller() const { return controller_.get(); }
    MemoLog& LogMemoOf() { return memo_; }
    GuageSearchProgress& SearchProgressWindow() { return searchProgress_; }
    SoundEffects& Sounds() { return sounds_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;  // WMDropFiles

  private:
    void BuildControls();
    void BuildMenus();
    void BuildCommandMenu();
    void BuildConfigMenu();
    void BuildPopupMenu();
    void FormCloseQuery();
    void LoadEmbeddedImage();
    void RefreshImageLine();
    enum class HiddenMenuKind { Settings, Engineering };
    void BuildHiddenMenu(QMenu* menu, const HiddenMenu& table, HiddenMenuKind kind);
    void RunHiddenMenuItem(HiddenMenuKind kind, const MenuItem& item);
    void PlacePortDialog(QDialog& dialog);
    std::unique_ptr<QSettings> StationStore() const;

    std::unique_ptr<MessageBox> ownMessageBox_;
    std::unique_ptr<MessagePump> ownPump_;
    MessageBox* messageBox_;
    MessagePump* pump_;
    MemoLog memo_;
    // The memo, recorded in the capture when there is one: where the log goes.
    std::unique_ptr<CaptureMemo> captureMemo_;
    LogMemo* logSink_ = &memo_;
    SoundEffects sounds_;
    GuageSearchProgress searchProgress_;
    std::unique_ptr<TFlashWrRXCont> controller_;
    // The log the window and its flows write; it lives and dies with the
    // controller, as do the hidden menus' items that run on it.
    std::unique_ptr<ControllerLog> log_;
    std::unique_ptr<MenuSession> settingsItems_;
    std::unique_ptr<MenuSession> engineeringItems_;
    bool startupSearch_;
    bool shownOnce_ = false;
    bool portDialogCancelled_ = false;
    LogFileChooser chooseLogFile_;
    BlockProgress blockProgress_;
    int busy_ = 0;  // a search or an update is running: closing waits for it
    bool closeRequested_ = false;
    RepeatMode* repeatMode_ = nullptr;   // while the repeat mode runs
    QPointer<TConfirm1Dlg> keptResult_;  // the last unit's result, kept readable
    QLabel* repeatCounts_ = nullptr;     // the session's counts in the status bar
    friend class WindowRepeatFront;
    QString stationSettingsFile_;
};

// The line of the NG result window, under the log's advice, that says how to
// try again without quitting the tool, in the UI language.
QString RecoveryLine(FailureClass failClass);

// The process-wide references every part reaches the window and the
// controller through.
extern TRXProgAppForm* RXProgAppForm;
extern TFlashWrRXCont* FlashWrRXCont;
// Made once at start-up, after the main window; shown by バージョン情報.
extern TAboutBox* AboutBox;

}  // namespace nv7
