// The update command of the main window: the one update sequence, shown
// through the window's result window, prompt and sounds.
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

#include "app/SDIMAIN.h"
#include "dialogs/ConfErr1.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/OpenCom1.h"
#include "flows/UpdateSequence.h"

namespace nv7 {

namespace {

// A menu or button caption as a sentence names it: without its "(&S)",
// accelerator marks and trailing "...".
QString CaptionInText(QString caption) {
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    caption.remove(accelerator);
    caption.remove(QLatin1Char('&'));
    while (caption.endsWith(QLatin1Char('.')))
        caption.chop(1);
    return caption.trimmed();
}

}  // namespace

// The way back after an NG without quitting the tool (the log's advice says
// to restart it, which the window no longer needs): search again, tick the
// re-write setting where the firmware may be gone, update again.
QString RecoveryLine(FailureClass failClass) {
    const QString file = CaptionInText(TRXProgAppForm::tr("ファイル(&F)"));
    const QString search = CaptionInText(TRXProgAppForm::tr("R/Wの再検索(&S)..."));
    const QString rewriteButton = CaptionInText(TOpenCom1Dlg::tr("再書込み設定..."));
    const QString rewriteTick = CaptionInText(TConfErrDlg::tr("再書き込みを行う"));
    switch (failClass) {
        case FailureClass::Write:
            return QCoreApplication::translate(
                       "RunUpdate",
                       "やり直し（ソフトの再起動は要りません）: "
                       "R/Wの電源を入れ直し、［%1］→［%2］の"
                       "画面で［%3］を押して「%4」にチェックを入れ、ポートを開いてから、もう一度"
                       "アップデートしてください。")
                .arg(file, search, rewriteButton, rewriteTick);
        case FailureClass::IdCheck:
        case FailureClass::Erase:
        case FailureClass::Verify:
            return QCoreApplication::translate(
                       "RunUpdate",
                       "やり直し（ソフトの再起動は要りません）: "
                       "R/Wの電源を入れ直し、［%1］→［%2］で"
                       "R/Wが見つかったら、もう一度アップデートしてください。見つからないときは、"
                       "その画面の［%3］で「%4」にチェックを入れてください。")
                .arg(file, search, rewriteButton, rewriteTick);
        default:
            return QCoreApplication::translate(
                       "RunUpdate",
                       "やり直し（ソフトの再起動は要りません）: R/Wの接続と設定を確かめて電源を"
                       "入れ直し、［%1］→［%2］でR/Wが見つかったら、もう一度アップデートして"
                       "ください。")
                .arg(file, search);
    }
}

namespace {

class WindowUpdateUi final : public UpdateUi {
  public:
    WindowUpdateUi(TRXProgAppForm& form, bool keepResult) : form_(form), keep_(keepResult) {}
    ~WindowUpdateUi() override { CloseResultWindow(); }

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
        if (keep_) {
            // Readable and closable, but the main window keeps the keys:
            // Escape there ends the repeat mode.
            result_->setEnabled(true);
            result_->OKBtn->setEnabled(true);
            form_.activateWindow();
            form_.PumpMessages();
            return;
        }
        result_->EnableConfirm();
        form_.PumpMessages();
        result_->WaitForConfirm();
    }
    void CloseResultWindow() override {
        if (!result_ || keep_)
            return;
        result_->close();
        delete result_.data();
    }
    void ShowResultAdvice(FailureClass failClass, const QStringList& lines) override {
        if (!result_)
            return;
        result_->SetAdvice(QStringList(lines) << RecoveryLine(failClass));
        form_.PlaceResultWindow(result_);
    }
    void AskPowerCycle() override { form_.AskPowerCycle(); }
    void PlayResultSound(bool ok) override { ok ? form_.PlayRing() : form_.PlayAlarm(); }
    TConfirm1Dlg* ResultWindow() const { return result_.data(); }

  private:
    TRXProgAppForm& form_;
    bool keep_;
    QPointer<TConfirm1Dlg> result_;
};

// Appends every unit to the station's record file; a file that cannot be
// written is told at once, while the result window still stands.
class WindowUnitRecorder final : public UnitRecorder {
  public:
    WindowUnitRecorder(QString path, MessageBox& box) : path_(std::move(path)), box_(box) {}
    void Record(const UnitRecord& record) override {
        QString error;
        QString note;
        if (!AppendUnitRecord(path_, record, error, &note))
            box_.showMessage(
                QCoreApplication::translate("RunUpdate", "記録ファイルに書き込めませんでした。\n%1")
                    .arg(error));
        else if (!note.isEmpty())
            box_.showMessage(note);
    }

  private:
    QString path_;
    MessageBox& box_;
};

}  // namespace

// The window's side of the repeat mode: the unit's search and update, the
// counts in the status bar, the last result window kept until the next unit.
class WindowRepeatFront final : public RepeatFront {
  public:
    explicit WindowRepeatFront(TRXProgAppForm& form) : form_(form) {}

    bool UpdateUnit() override {
        form_.StatusBar->clearMessage();
        TFlashWrRXCont* cont = form_.Controller();
        if (!cont)
            return false;
        if (!first_) {
            const bool answered = cont->FindRwOnPort(QString(), false, true);
            cont->EvaluateScan(answered);
            if (!cont->LinkReady) {
                form_.RecordUnitNotUpdated(answered);
                return false;
            }
        }
        first_ = false;
        return form_.RunUpdate(true);
    }
    void ShowRepeatState(const RepeatCounts& counts, bool awaitingNext) override {
        form_.repeatCounts_->setText(RepeatStatusText(counts));
        form_.StatusBar->showMessage(RepeatWaitingText());
        // A unit's NG greys the update commands; the next unit is another R/W,
        // and the mode's check item must stay within reach.
        if (!awaitingNext)
            form_.setUpdateCommandsEnabled(true);
    }

  private:
    TRXProgAppForm& form_;
    bool first_ = true;
};

void TRXProgAppForm::RunRepeatMode() {
    TFlashWrRXCont* cont = Controller();
    if (!cont || repeatMode_)
        return;
    BusyScope busy(*this);
    if (!repeatCounts_) {
        repeatCounts_ = new QLabel(StatusBar);
        repeatCounts_->setObjectName(QStringLiteral("RepeatCounts"));
        StatusBar->addPermanentWidget(repeatCounts_);
    }
    repeatCounts_->setText(RepeatStatusText({}));
    repeatCounts_->show();
    WindowRepeatFront front(*this);
    RepeatTiming timing;
    timing.goneAfterMs = static_cast<std::uint32_t>(Station.unitGoneSeconds) * 1000;
    RepeatMode repeat(*cont, *pump_, front, timing);
    repeatMode_ = &repeat;
    MnRepeatStop->setEnabled(true);
    const RepeatCounts counts = repeat.Run(true);
    MnRepeatStop->setEnabled(false);
    repeatMode_ = nullptr;
    MnRepeat->setChecked(false);
    // The operator who pressed Escape learns that the station stopped and
    // what the session came to.
    const QString ended = tr("連続アップデートを終了しました。%1").arg(RepeatStatusText(counts));
    WriteLog(ended, true);
    StatusBar->showMessage(ended);
}

void TRXProgAppForm::RecordUnitNotUpdated(bool answered) {
    TFlashWrRXCont* cont = Controller();
    if (!cont)
        return;
    UpdateSettings settings;
    UpdateRunState state;
    WindowUpdateUi ui(*this, true);
    UpdateSequence sequence(*cont, *this, ui, settings, state);
    WindowUnitRecorder recorder(RecordFileOf(Station), *messageBox_);
    sequence.SetRecorder(&recorder);
    sequence.RecordUnitNotUpdated(answered);
}

bool TRXProgAppForm::RunUpdate(bool keepResult) {
    TFlashWrRXCont* cont = Controller();
    if (!cont)
        return false;
    // A kept result belongs to the unit before: with it beside the new one
    // the operator could confirm the wrong window.
    delete keptResult_.data();
    BusyScope busy(*this);
    UpdateSettings settings;
    settings.ResWaitTime = ResWaitTime;
    settings.UserBootMode = UserBootMode != 0;
    settings.fInit = fInit != 0;
    settings.fInitScanMode = fInitScanMode != 0;
    UpdateRunState state{FailClass, SavedBaudRate, SavedDousaMode};
    WindowUpdateUi ui(*this, keepResult);
    UpdateSequence sequence(*cont, *this, ui, settings, state);
    ProcessRunner runner(*pump_);
    CommandPowerSwitch powerSwitch(Station.powerCycle, *log_, runner);
    if (!Station.powerCycle.command.isEmpty())
        sequence.SetPowerSwitch(&powerSwitch);
    WindowUnitRecorder recorder(RecordFileOf(Station), *messageBox_);
    sequence.SetRecorder(&recorder);
    const bool ok = sequence.RunUpdate();
    FailClass = state.FailClass;
    SavedBaudRate = state.SavedBaudRate;
    SavedDousaMode = state.SavedDousaMode;
    if (keepResult)
        keptResult_ = ui.ResultWindow();
    return ok;
}

}  // namespace nv7
