#include "flows/UpdateSequence.h"

#include <exception>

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
};

const BootStep kBootSteps[] = {
    {"書込設定中...", "", "書込設定       : OK", "書込設定       : NG", FailureClass::None},
    {"ID照合中...", "ID照合", "ID照合         : OK", "ID照合         : NG", FailureClass::IdCheck},
    {"イレース中...", "イレース", "イレース       : OK", "イレース       : NG",
     FailureClass::Erase},
    {"ライト中...", "ライト", "ライト         : OK", "ライト         : NG", FailureClass::Write},
    {"ベリファイ中...", "ベリファイ", "ベリファイ     : OK", "ベリファイ     : NG",
     FailureClass::Verify},
};

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

QStringList UpdateSequence::AdviceLines(FailureClass failClass) {
    const QString powerCycle = QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。");
    switch (failClass) {
        case FailureClass::Write:
            return {powerCycle,
                    QStringLiteral("再度ソフトを起動し、［再書込み行う］にチェックを入れて"
                                   "もう一度書き込みを行ってください。")};
        case FailureClass::IdCheck:
        case FailureClass::Erase:
        case FailureClass::Verify:
            return {powerCycle,
                    QStringLiteral("再度ソフトを起動し、もう一度書き込みを行ってください。")};
        default:
            return {QStringLiteral("R/Wの接続、設定を確認してください。"), powerCycle,
                    QStringLiteral("再度ソフトを起動し、もう一度書き込みを行ってください。")};
    }
}

QString UpdateSequence::AccessSettingsAdvice(const QString& file) {
    return QStringLiteral("アクセス設定ファイル（%1）のコードが正しいか確認してください。")
        .arg(file);
}

bool UpdateSequence::OpenConfiguredPort() {
    const auto number = PortNumberOf(cont_.CommX1().portName());
    if (!number || *number < 0 || *number > 255)
        return false;
    return cont_.OpenPort(static_cast<std::uint8_t>(*number));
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
    return false;
}

bool UpdateSequence::RunUpdate() {
    ok_ = true;
    ifbPrepared_ = false;
    speedChanged_ = false;
    codeRefused_ = false;
    state_.FailClass = FailureClass::None;
    if (!cont_.RomDataLoaded) {
        Log(QStringLiteral("ＲＯＭデータがありません。読み込んでから再実行してください"));
        return false;
    }

    // Step 1: the result window.
    Log(QString());
    display_.setWindowEnabled(false);
    ui_.OpenResultWindow();
    ui_.ProcessMessages();
    ui_.SetResultNote(QStringLiteral("書き込み中は、電源を切らないでください"));
    Status(QStringLiteral("書き込み開始..."));
    ui_.ProcessMessages();

    try {
        if (!AccessSettingsReady()) {
            ok_ = false;
        } else {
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
            }
            // The boot-mode steps may move the port to the boot rate; the
            // firmware, once restarted, answers at this speed again.
            linkSpeed_ = cont_.CommX1().baudRate();
            EnterProgramMode();
            BootSteps();
            if (cont_.ReWriteMode && ifbPrepared_)
                RestoreRewriteWithIfb();
            if (!cont_.ReWriteMode && speedChanged_)
                RestoreNormal();
            QueryVersion();
        }
    } catch (const std::exception&) {
        ok_ = false;
    } catch (...) {
        ok_ = false;
    }
    Close();
    return ok_;
}

void UpdateSequence::PrepareNormal() {
    Status(QStringLiteral("ボーレート変更中..."));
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
    Log(ok_ ? QStringLiteral("ボーレート変更 : OK") : QStringLiteral("ボーレート変更 : NG"));
}

void UpdateSequence::PrepareRewriteWithIfb() {
    Status(QStringLiteral("IFB再書込設定中..."));
    display_.setStepTitle(QStringLiteral("再書込設定"));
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
        Log(QStringLiteral("NG: Port Open"));
        return;
    }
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
        Status(text(step.status));
        display_.setStepTitle(text(step.title));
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
        if (!ok_ && step.failClass != FailureClass::None)
            state_.FailClass = step.failClass;
    }
}

void UpdateSequence::RestoreRewriteWithIfb() {
    cont_.UserBootRestart();
    Wait(static_cast<std::uint32_t>(settings_.ResWaitTime));
    cont_.RxClear();
    ui_.SetResultNote(QStringLiteral("しばらくお待ちください。"));
    Status(QStringLiteral("IFB設定復元中..."));
    display_.setStepTitle(QStringLiteral("設定復元"));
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
    }
}

// The port closed, the R/W powered off and on (by the operator or the power
// switch), and the port opened again at the update speed with nothing
// received kept. False when the power switch failed: the R/W may still run
// its boot program, and what follows would only talk past it.
bool UpdateSequence::PowerCycleAndReopen() {
    cont_.ClosePort();
    if (powerSwitch_) {
        const QString portName = cont_.CommX1().portName();
        const auto number = PortNumberOf(portName);
        const auto path = number ? PortRegistry::instance().pathFor(*number) : std::nullopt;
        QString reason;
        if (!powerSwitch_->PowerCycle(portName, path.value_or(QString()), &reason)) {
            Log(reason);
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
    ui_.SetResultNote(QStringLiteral("しばらくお待ちください。"));
    Status(QStringLiteral("ボーレート復元中..."));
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
        ok_ = true;
        if (settings_.fInit) {
            ok_ = Maintenance(cont_, ui_).RestoreFactoryData(settings_.fInitScanMode);
            Log(ok_ ? QStringLiteral("FLASH DATA : OK") : QStringLiteral("FLASH DATA : NG"));
            Log(QString());
        }
        Log(QString());
        Log(QStringLiteral("ROM Verision : ") + ShownText(cont_.RomVersion.data()));
    } else if (cont_.ReWriteMode) {
        ok_ = true;
    } else {
        ok_ = false;
        Log(QStringLiteral("NG : Get ROM Version"));
    }
}

void UpdateSequence::Close() {
    cont_.ClosePort();
    display_.setStepTitle(QString());
    if (ok_) {
        Log(QStringLiteral("アップデートが正常に終了しました。"));
        Log(QString());
        ui_.SetResultNote(QStringLiteral("アップデートが正常に終了しました"));
        ui_.ShowVerdict(true);
        ui_.PlayResultSound(true);
        if (cont_.ReWriteMode)
            display_.setUpdateCommandsEnabled(false);
    } else {
        Log(QStringLiteral("アップデートに失敗しました。"));
        Log(QString());
        ui_.SetResultNote(QStringLiteral("アップデートに失敗しました"));
        ui_.ShowVerdict(false);
        ui_.PlayResultSound(false);
        display_.setWindowEnabled(true);
        display_.setUpdateCommandsEnabled(false);
        for (const QString& line : AdviceLines(state_.FailClass))
            Log(line);
        // A wrong code in the settings file fails every run the same way,
        // whatever the designed advice says about power-cycling and retrying.
        if (codeRefused_)
            Log(AccessSettingsAdvice(accessFile_));
    }
    ui_.ProcessMessages();
    ui_.WaitForConfirm();
    ui_.CloseResultWindow();
    display_.setStepTitle(QString());
    display_.setGauge(0);
    display_.setWindowEnabled(true);
}

}  // namespace nv7
