// The update command of the main window: the one update sequence, shown
// through the window's result window, prompt and sounds.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include "app/SDIMAIN.h"
#include "dialogs/ConfirmDlg.h"
#include "flows/UpdateSequence.h"

namespace nv7 {

namespace {

class WindowUpdateUi final : public UpdateUi {
  public:
    explicit WindowUpdateUi(TRXProgAppForm& form) : form_(form) {}
    ~WindowUpdateUi() override { CloseResultWindow(); }

    void WriteLog(const QString& text, bool force) override { form_.WriteLog(text, force); }
    void ProcessMessages() override { form_.PumpMessages(); }
    void OpenResultWindow() override {
        // The image goes first, into the window's size and the log.
        const QString image = form_.ImageDescription();
        form_.WriteLog(image, true);
        result_ = form_.CreateResultWindow(image);
    }
    void SetResultStatus(const QString& text) override {
        if (result_)
            result_->SetStatus(text);
    }
    void SetResultNote(const QString& text) override {
        if (result_)
            result_->SetNote(text);
    }
    void ShowVerdict(bool ok) override {
        if (result_)
            result_->ShowVerdict(ok);
    }
    void WaitForConfirm() override {
        if (!result_)
            return;
        result_->EnableConfirm();
        form_.PumpMessages();
        result_->WaitForConfirm();
    }
    void CloseResultWindow() override {
        if (!result_)
            return;
        result_->close();
        delete result_.data();
    }
    void AskPowerCycle() override { form_.AskPowerCycle(); }
    void PlayResultSound(bool ok) override { ok ? form_.PlayRing() : form_.PlayAlarm(); }

  private:
    TRXProgAppForm& form_;
    QPointer<TConfirm1Dlg> result_;
};

// Appends every unit to the station's record file; a file that cannot be
// written is told at once, while the result window still stands.
class WindowUnitRecorder final : public UnitRecorder {
  public:
    WindowUnitRecorder(QString path, MessageBox& box) : path_(std::move(path)), box_(box) {}
    void Record(const UnitRecord& record) override {
        QString error;
        if (!AppendUnitRecord(path_, record, error))
            box_.showMessage(
                QCoreApplication::translate("RunUpdate", "記録ファイルに書き込めませんでした。\n%1")
                    .arg(error));
    }

  private:
    QString path_;
    MessageBox& box_;
};

}  // namespace

void TRXProgAppForm::RunUpdate() {
    TFlashWrRXCont* cont = Controller();
    if (!cont)
        return;
    BusyScope busy(*this);
    UpdateSettings settings;
    settings.ResWaitTime = ResWaitTime;
    settings.UserBootMode = UserBootMode != 0;
    settings.fInit = fInit != 0;
    settings.fInitScanMode = fInitScanMode != 0;
    UpdateRunState state{FailClass, SavedBaudRate, SavedDousaMode};
    WindowUpdateUi ui(*this);
    UpdateSequence sequence(*cont, *this, ui, settings, state);
    ProcessRunner runner(*pump_);
    CommandPowerSwitch powerSwitch(Station.powerCycle, ui, runner);
    if (!Station.powerCycle.command.isEmpty())
        sequence.SetPowerSwitch(&powerSwitch);
    WindowUnitRecorder recorder(RecordFileOf(Station), *messageBox_);
    sequence.SetRecorder(&recorder, DropFileName.isEmpty() ? QStringLiteral("embedded")
                                                           : QFileInfo(DropFileName).fileName());
    sequence.RunUpdate();
    FailClass = state.FailClass;
    SavedBaudRate = state.SavedBaudRate;
    SavedDousaMode = state.SavedDousaMode;
}

}  // namespace nv7
