#include "flows/UpdateSequence.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <algorithm>
#include <exception>

#include "flows/ImageInUse.h"
#include "link/CpuTable.h"
#include "platform/Clock.h"
#include "platform/LogFile.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

constexpr std::int32_t kUpdateSpeed = 19200;

// One boot-mode step: its texts, its log lines and the class of its failure.
struct BootStep {
    const char* status;
    const char* title;
    const char* logOk;
    const char* logNg;
    FailureClass failClass;  // None: the class stays as it is
    const char* recordStep;  // the failed step as the unit record names it
};

const BootStep kBootSteps[] = {
    {QT_TRANSLATE_NOOP("UpdateSequence", "書込設定中..."), "", "書込設定       : OK",
     "書込設定       : NG", FailureClass::None, FailedStep::WriteSetup},
    {QT_TRANSLATE_NOOP("UpdateSequence", "ID照合中..."),
     QT_TRANSLATE_NOOP("UpdateSequence", "ID照合"), "ID照合         : OK", "ID照合         : NG",
     FailureClass::IdCheck, FailedStep::IdCheck},
    {QT_TRANSLATE_NOOP("UpdateSequence", "イレース中..."),
     QT_TRANSLATE_NOOP("UpdateSequence", "イレース"), "イレース       : OK", "イレース       : NG",
     FailureClass::Erase, FailedStep::Erase},
    {QT_TRANSLATE_NOOP("UpdateSequence", "ライト中..."),
     QT_TRANSLATE_NOOP("UpdateSequence", "ライト"), "ライト         : OK", "ライト         : NG",
     FailureClass::Write, FailedStep::Write},
    {QT_TRANSLATE_NOOP("UpdateSequence", "ベリファイ中..."),
     QT_TRANSLATE_NOOP("UpdateSequence", "ベリファイ"), "ベリファイ     : OK",
     "ベリファイ     : NG", FailureClass::Verify, FailedStep::Verify},
};

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

QStringList UpdateSequence::AdviceLines(FailureClass failClass) {
    const QString powerCycle = QCoreApplication::translate(
        "UpdateSequence", "ソフトを終了し、R/Wの電源を入れ直してください。");
    switch (failClass) {
        case FailureClass::Write:
            return {powerCycle, QCoreApplication::translate(
                                    "UpdateSequence",
                                    "再度ソフトを起動し、［再書込み行う］にチェックを入れて"
                                    "もう一度書き込みを行ってください。")};
        case FailureClass::IdCheck:
        case FailureClass::Erase:
        case FailureClass::Verify:
            return {powerCycle, QCoreApplication::translate(
                                    "UpdateSequence",
                                    "再度ソフトを起動し、もう一度書き込みを行ってください。")};
        default:
            return {
                QCoreApplication::translate("UpdateSequence",
                                            "R/Wの接続、設定を確認してください。"),
                powerCycle,
                QCoreApplication::translate(
                    "UpdateSequence", "再度ソフトを起動し、もう一度書き込みを行ってください。")};
    }
}

QString UpdateSequence::AccessSettingsAdvice(const QString& file) {
    return QCoreApplication::translate(
               "UpdateSequence", "アクセス設定ファイル（%1）のコードが正しいか確認してください。")
        .arg(file);
}

bool UpdateSequence::OpenConfiguredPort() {
    const auto number = cont_.CurrentPortNumber();
    return number && cont_.OpenPort(*number);
}

// The codes must be at hand before anything goes to the R/W: a missing code
// found half-way would leave it in program mode for nothing.
bool UpdateSequence::AccessSettingsReady() {
    const AccessSettings access = cont_.ReadAccessSettings();
    accessFile_ = access.source;
    const bool needsProgramCode = !cont_.ReWriteMode && settings_.UserBootMode;
    if (access.IdCode1 && access.IdCode2 && (access.ProgramModeCode || !needsProgramCode)) {
        return true;
    }
    Log(QStringLiteral("NG: アクセス設定を確認してください。"));
    Log(access.problem);
    NoteFailure(FailedStep::AccessSettings);
    return false;
}

std::uint64_t UpdateSequence::RestorePausesMs(const UpdateSettings& settings) {
    // RestoreNormal: restart wait, 2000 and 4000 around the reopen, 4000 after
    // the speed restore; QueryVersion: one more restart wait.
    const std::uint64_t restart = static_cast<std::uint64_t>(std::max(0, settings.ResWaitTime));
    return 2 * restart + 2000 + 4000 + 4000;
}

bool UpdateSequence::RunUpdate() {
    ok_ = true;
    ifbPrepared_ = false;
    speedChanged_ = false;
    codeRefused_ = false;
    brokenOff_ = false;
    bootEntered_ = false;
    failedStep_.clear();
    state_.FailClass = FailureClass::None;
    if (!cont_.RomDataLoaded) {
        Log(QStringLiteral("ＲＯＭデータがありません。読み込んでから再実行してください"));
        return false;
    }

    // The restore reopens the port more than once: a line that is gone is
    // told in one box.
    const TFlashWrRXCont::Operation operation(cont_);
    StartRecord();
    // Step 1: the result window.
    Log(QString());
    display_.setWindowEnabled(false);
    try {
        Part([this] { Begin(); });
        if (!brokenOff_)
            Part([this] { ok_ = AccessSettingsReady(); });
        if (ok_) {
            Part([this] { Prepare(); });
            // The boot-mode steps may move the port to the boot rate; the
            // firmware, once restarted, answers at this speed again.
            linkSpeed_ = cont_.CommX1().baudRate();
            if (!brokenOff_)
                Part([this] { EnterProgramMode(); });
            if (!brokenOff_)
                Part([this] { BootSteps(); });
            // What a failure leaves to restore, a break-off leaves as well.
            if (cont_.ReWriteMode && ifbPrepared_)
                Part([this] { RestoreRewriteWithIfb(); });
            if (!cont_.ReWriteMode && speedChanged_)
                Part([this] { RestoreNormal(); });
            Part([this] { QueryVersion(); });
        }
    } catch (const std::exception&) {
        ok_ = false;
        NoteFailure(FailedStep::Unexpected);
    } catch (...) {
        ok_ = false;
        NoteFailure(FailedStep::Unexpected);
    }
    Close();
    return ok_;
}

template <typename Steps>
void UpdateSequence::Part(Steps steps) {
    try {
        steps();
    } catch (const UpdateBrokenOff&) {
        ok_ = false;
        brokenOff_ = true;
        NoteFailure(FailedStep::BrokenOff);
        // Once the R/W may have left its firmware, it may be part erased or
        // part written: the re-write mode finishes such a unit.
        if (bootEntered_)
            state_.FailClass = FailureClass::Write;
    }
}

void UpdateSequence::Begin() {
    ui_.OpenResultWindow();
    ui_.ProcessMessages();
    ui_.SetResultNote(
        QCoreApplication::translate("UpdateSequence", "書き込み中は、電源を切らないでください"));
    Status(QCoreApplication::translate("UpdateSequence", "書き込み開始..."));
    ui_.ProcessMessages();
}

void UpdateSequence::Prepare() {
    if (!cont_.ReWriteMode) {
        speedChanged_ = false;
        PrepareNormal();
    } else if (display_.IfbFound) {
        speedChanged_ = true;
        PrepareRewriteWithIfb();
    } else {
        speedChanged_ = true;
        PortSpeed(kUpdateSpeed);
        ok_ = OpenConfiguredPort();
        if (!ok_)
            NoteFailure(FailedStep::PortOpen);
    }
}

void UpdateSequence::PrepareNormal() {
    Status(QCoreApplication::translate("UpdateSequence", "ボーレート変更中..."));
    display_.setStepTitle(QString());
    display_.setAddressText(QString());
    state_.SavedBaudRate = display_.FlashWrConfig.BaudRate;
    state_.SavedDousaMode = display_.DousaParams.mode;
    display_.DousaParams.mode = 0;
    // An earlier update of this session ended by closing the port; the R/W
    // listens at the speed it was found at, so open the port there again.
    if (!cont_.CommX1().isOpen()) {
        PortSpeed(display_.FlashWrConfig.BaudRate);
        OpenConfiguredPort();
    }
    speedChanged_ = cont_.SetRwSpeed(kUpdateSpeed);
    cont_.IfRestart();
    cont_.RxClear();
    PortSpeed(kUpdateSpeed);
    ok_ = OpenConfiguredPort();
    Wait(4000);
    if (ok_) {
        cont_.RxClear();
        ok_ = cont_.CheckModel(false);
        if (!ok_) {
            cont_.RxClear();
            ok_ = cont_.CheckModel(false);
        }
    }
    if (!ok_)
        NoteFailure(FailedStep::BaudRateChange);
    Log(ok_ ? QStringLiteral("ボーレート変更 : OK") : QStringLiteral("ボーレート変更 : NG"));
}

void UpdateSequence::PrepareRewriteWithIfb() {
    Status(QCoreApplication::translate("UpdateSequence", "IFB再書込設定中..."));
    display_.setStepTitle(QCoreApplication::translate("UpdateSequence", "再書込設定"));
    display_.setAddressText(QString());
    cont_.RxClear();
    cont_.Esp32ParamUart(2, 0, 2);
    ifbPrepared_ = BoardUartWithRetry(2);
    cont_.IfRestart();
    cont_.RxClear();
    Wait(500);
    PortSpeed(kUpdateSpeed);
    ok_ = OpenConfiguredPort();
    cont_.IfRestart();
    cont_.RxClear();
    Wait(4000);
    if (ok_) {
        ok_ = cont_.Esp32ParamSysMode();
        if (!ok_)
            ok_ = cont_.Esp32ParamSysMode();
    }
    if (!ok_)
        NoteFailure(FailedStep::PortOpen);
}

// The board's UART setting, tried once more after a clear when refused.
bool UpdateSequence::BoardUartWithRetry(std::uint8_t mode) {
    if (cont_.Esp32ParamUart(mode, 0, 2))
        return true;
    cont_.RxClear();
    return cont_.Esp32ParamUart(mode, 0, 2);
}

void UpdateSequence::EnterProgramMode() {
    cont_.RxClear();
    if (!ok_) {
        NoteFailure(FailedStep::PortOpen);
        Log(QStringLiteral("NG: Port Open"));
        return;
    }
    bootEntered_ = true;  // from here the R/W may run its boot program
    if (!settings_.UserBootMode)
        return;
    display_.setStepTitle(QString());
    if (cont_.ReWriteMode)
        return;  // the R/W already runs its boot program
    // A refusal from the R/W ends the update here; a missing answer does not,
    // since the R/W may have switched all the same.
    ok_ = cont_.SetProgMode() && !cont_.ProgModeRefused;
    if (ok_) {
        Wait(static_cast<std::uint32_t>(settings_.ResWaitTime));
        cont_.RxClear();
    } else {
        codeRefused_ = cont_.ProgModeRefused;
        NoteFailure(FailedStep::ProgramMode);
        Log(QStringLiteral("NG: SetProgMode"));
    }
}

void UpdateSequence::BootSteps() {
    if (!ok_)
        return;
    cont_.RxClear();
    Wait(400);
    const bool userBoot = settings_.UserBootMode;
    for (int i = 0; i < 5 && ok_; ++i) {
        const BootStep& step = kBootSteps[i];
        Status(QCoreApplication::translate("UpdateSequence", step.status));
        display_.setStepTitle(QCoreApplication::translate("UpdateSequence", step.title));
        display_.setAddressText(QString());
        ui_.ProcessMessages();
        switch (i) {
            case 0:
                cont_.RxClear();
                ok_ = cont_.BootConnect();
                break;
            case 1:
                ok_ = cont_.IdCodeCheck(userBoot);
                // Only a code the R/W was sent and turned down points at the
                // settings file; a failed transition before it does not.
                codeRefused_ = cont_.IdCodeRefused;
                break;
            case 2:
                ok_ = cont_.EraseUserArea(userBoot);
                break;
            case 3:
                ok_ = cont_.ProgramUserArea(&display_, userBoot);
                break;
            default:
                ok_ = userBoot ? cont_.UserBootCrcQuery() : cont_.VerifyUserArea(&display_, false);
                break;
        }
        Log(text(ok_ ? step.logOk : step.logNg));
        if (!ok_)
            NoteFailure(step.recordStep);
        if (!ok_ && step.failClass != FailureClass::None)
            state_.FailClass = step.failClass;
    }
}

void UpdateSequence::RestoreRewriteWithIfb() {
    cont_.UserBootRestart();
    Wait(static_cast<std::uint32_t>(settings_.ResWaitTime));
    cont_.RxClear();
    ui_.SetResultNote(QCoreApplication::translate("UpdateSequence", "しばらくお待ちください。"));
    Status(QCoreApplication::translate("UpdateSequence", "IFB設定復元中..."));
    display_.setStepTitle(QCoreApplication::translate("UpdateSequence", "設定復元"));
    display_.setAddressText(QString());
    if (!PowerCycleAndReopen()) {
        ok_ = false;
        return;
    }
    const bool restored = BoardUartWithRetry(0);
    cont_.IfRestart();
    cont_.RxClear();
    Wait(1000);
    if (restored) {
        cont_.ClosePort();
        cont_.FindRwOnPort(QString(), false, true);
        linkSpeed_ = cont_.CommX1().baudRate();  // where the search found the R/W
        Wait(1000);
    } else {
        state_.FailClass = FailureClass::IfbRestore;
        ok_ = false;
        NoteFailure(FailedStep::IfbRestore);
    }
}

// The port closed, the R/W powered off and on (by the operator or the power
// switch), and the port opened again at the update speed with nothing
// received kept. False when the power switch failed: the R/W may still run
// its boot program, and what follows would only talk past it.
bool UpdateSequence::PowerCycleAndReopen() {
    cont_.ClosePort();
    if (powerSwitch_) {
        const QString portName = cont_.CurrentPortName();
        const auto path = DevicePathOf(portName);
        QString reason;
        if (!powerSwitch_->PowerCycle(portName, path.value_or(QString()), &reason)) {
            Log(reason);
            NoteFailure(FailedStep::PowerCycle);
            return false;
        }
    } else {
        ui_.AskPowerCycle();
    }
    Wait(2000);
    PortSpeed(kUpdateSpeed);
    OpenConfiguredPort();
    Wait(4000);
    cont_.RxClear();
    return true;
}

void UpdateSequence::RestoreNormal() {
    ui_.SetResultNote(QCoreApplication::translate("UpdateSequence", "しばらくお待ちください。"));
    Status(QCoreApplication::translate("UpdateSequence", "ボーレート復元中..."));
    display_.setStepTitle(QString());
    display_.setAddressText(QString());
    cont_.UserBootRestart();
    Wait(static_cast<std::uint32_t>(settings_.ResWaitTime));
    if (!PowerCycleAndReopen()) {
        display_.DousaParams.mode = static_cast<std::uint8_t>(state_.SavedDousaMode);
        ok_ = false;
        return;
    }
    display_.DousaParams.mode = static_cast<std::uint8_t>(state_.SavedDousaMode);
    cont_.SetRwSpeed(state_.SavedBaudRate);
    cont_.IfRestart();
    cont_.RxClear();
    PortSpeed(state_.SavedBaudRate);
    linkSpeed_ = state_.SavedBaudRate;
    bool back = OpenConfiguredPort();
    Wait(4000);
    if (back) {
        back = cont_.CheckModel(false);
        for (int attempt = 1; attempt < 3 && !back; ++attempt) {
            cont_.RxClear();
            back = cont_.CheckModel(false);
        }
    }
    Log(back ? QStringLiteral("ボーレート復元 : OK") : QStringLiteral("ボーレート復元 : NG"));
}

void UpdateSequence::QueryVersion() {
    if (!ok_ || !settings_.UserBootMode)
        return;
    // The restart goes out at the rate the boot program ran at; the firmware
    // it starts answers at the link speed, whether step 9 reopened the port
    // there or had nothing to restore.
    cont_.UserBootRestart();
    Wait(static_cast<std::uint32_t>(settings_.ResWaitTime));
    PortSpeed(linkSpeed_);
    cont_.RxClear();
    if (cont_.GetRomVersion(false)) {
        record_.versionAfter = ShownText(cont_.RomVersion.data());
        ok_ = true;
        if (settings_.fInit) {
            ok_ = Maintenance(cont_, log_).RestoreFactoryData(settings_.fInitScanMode);
            if (!ok_)
                NoteFailure(FailedStep::FactoryData);
            Log(ok_ ? QStringLiteral("FLASH DATA : OK") : QStringLiteral("FLASH DATA : NG"));
            Log(QString());
        }
        Log(QString());
        Log(QStringLiteral("ROM Verision : ") + ShownText(cont_.RomVersion.data()));
    } else if (cont_.ReWriteMode) {
        ok_ = true;
    } else {
        ok_ = false;
        NoteFailure(FailedStep::RomVersion);
        Log(QStringLiteral("NG : Get ROM Version"));
    }
}

void UpdateSequence::Close() {
    cont_.ClosePort();
    display_.setStepTitle(QString());
    FinishRecord();
    if (ok_) {
        Log(QStringLiteral("アップデートが正常に終了しました。"));
        Log(QString());
        ui_.SetResultNote(
            QCoreApplication::translate("UpdateSequence", "アップデートが正常に終了しました"));
        ui_.ShowVerdict(true);
        ui_.PlayResultSound(true);
        if (cont_.ReWriteMode)
            display_.setUpdateCommandsEnabled(false);
    } else {
        Log(QStringLiteral("アップデートに失敗しました。"));
        Log(QString());
        ui_.SetResultNote(
            QCoreApplication::translate("UpdateSequence", "アップデートに失敗しました"));
        ui_.ShowVerdict(false);
        ui_.PlayResultSound(false);
        display_.setWindowEnabled(true);
        display_.setUpdateCommandsEnabled(false);
        QStringList advice = AdviceLines(state_.FailClass);
        // A wrong code in the settings file fails every run the same way,
        // whatever the designed advice says about power-cycling and retrying.
        if (codeRefused_)
            advice << AccessSettingsAdvice(accessFile_);
        for (const QString& line : advice)
            Log(line);
        ui_.ShowResultAdvice(state_.FailClass, advice);
    }
    // The verdict stands and its record is written: an interrupt from here on
    // has nothing left to break off.
    try {
        ui_.ProcessMessages();
        ui_.WaitForConfirm();
    } catch (const UpdateBrokenOff&) {
    }
    ui_.CloseResultWindow();
    display_.setStepTitle(QString());
    display_.setGauge(0);
    display_.setWindowEnabled(true);
}

// What is known before anything goes to the R/W: the unit as the search
// found it, the port, the mode and the image.
void UpdateSequence::StartRecord() {
    record_ = UnitRecord{};
    record_.start = QDateTime::currentDateTime();
    startTick_ = processClock().tickCount();
    record_.station = QSysInfo::machineHostName();
    record_.port = cont_.CurrentPortName();
    record_.portPath = DevicePathOf(record_.port).value_or(QString());
    record_.mode = !cont_.ReWriteMode  ? UnitRecord::Mode::Normal
                   : display_.IfbFound ? UnitRecord::Mode::RewriteBoard
                                       : UnitRecord::Mode::Rewrite;
    record_.cpu = QLatin1String(CpuOfType(cont_.FlashWrConfig.fCPUType).productName);
    record_.bootBitRate = cont_.FlashWrConfig.BPSspeed;
    // A re-write finds no firmware to ask; nothing is known of the unit then.
    if (!cont_.ReWriteMode) {
        record_.modelBefore = ShownText(cont_.ModelName.data()).trimmed();
        record_.versionBefore = ShownText(cont_.RomVersion.data());
    }
    const ImageInUse image = DescribeRomImage(cont_);
    record_.image = image.RecordName();
    record_.imageCrc = image.crc;
    record_.toolVersion = ProductVersion();
}

void UpdateSequence::RecordUnitNotUpdated(bool answered) {
    failedStep_.clear();
    StartRecord();
    // Without an answer the model and version are the unit's before.
    if (!answered) {
        record_.modelBefore.clear();
        record_.versionBefore.clear();
    }
    ok_ = false;
    state_.FailClass = FailureClass::None;
    NoteFailure(answered ? FailedStep::ModelCheck : FailedStep::Search);
    FinishRecord();
}

// Handed over before the verdict shows, so a record stands for every
// verdict that an operator has seen.
void UpdateSequence::FinishRecord() {
    record_.durationSeconds = (processClock().tickCount() - startTick_) / 1000.0;
    record_.ok = ok_;
    record_.failClass = ok_ ? FailureClass::None : state_.FailClass;
    if (!ok_)
        NoteFailure(FailedStep::Unexpected);
    record_.failedStep = ok_ ? QString() : failedStep_;
    if (recorder_)
        recorder_->Record(record_);
}

}  // namespace nv7
