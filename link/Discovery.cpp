// The search for the R/W (or, in re-write mode, the interface board) on the
// serial ports, and the link state that results from it.
#include <QCoreApplication>
#include <exception>
#include <functional>

#include "link/FlashWrRx1.h"
#include "link/LinkSpeeds.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

constexpr std::uint32_t kSettleMs = 3000;  // after each open, before the probe
// The search asks the model of a R/W it found this often at most, as the
// update sequence asks again after a reply it could not take.
constexpr int kModelQueryAttempts = 3;

const char kRwHeader[] = "------- Check NV7 R/W ----------";
const char kIfbHeader[] = "------- Check IFB ----------";
const char kRwFound[] = "Find NV7 R/W ";
const char kIfbFound[] = "Find IFB ";
const char kExpectedModel[] = "K505     ";

QString speedText(std::int32_t speed) {
    const LinkSpeed* row = FindLinkSpeed(speed);
    return QLatin1Char(' ') + QLatin1String(row ? row->caption : kLinkSpeeds.back().caption);
}

}  // namespace

// Shared by the one-port searches: opens port n at each speed in turn and
// runs the probe after the R/W has had time to settle. A port that does not
// open is done with: another speed changes nothing about a missing device
// or one that another program holds.
bool TFlashWrRXCont::ProbeAtSpeeds(std::uint8_t port, const QString& line,
                                   const std::vector<std::int32_t>& speeds,
                                   bool (TFlashWrRXCont::*probe)(), bool progress) {
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        if (pump_)
            pump_->processMessages();
        FlashWrConfig.BaudRate = speeds[i];
        if (progress && searchProgress_)
            searchProgress_->setText(line + speedText(speeds[i]));
        ApplyPortSettings();
        if (i == 0)
            ++searchPortsTried_;
        if (!OpenPort(port)) {
            ++searchPortsRefused_;
            return false;
        }
        RxClear();
        Sleep(kSettleMs);
        if (port_->isOpen() && (this->*probe)())
            return true;
    }
    return false;
}

void TFlashWrRXCont::BeginSearch(const QString& header, bool progress) {
    searchPortsTried_ = 0;
    searchPortsRefused_ = 0;
    if (progress && searchProgress_)
        searchProgress_->open(header);
    if (owner_)
        owner_->setStatusText(header);
}

bool TFlashWrRXCont::EndSearch(bool found, bool progress) {
    if (owner_)
        owner_->setStatusText(QString());
    if (progress && searchProgress_)
        searchProgress_->close();
    return found;
}

void TFlashWrRXCont::SearchFound(const QString& foundLine) {
    FlashWrConfig.Port = comNumberFromName(CurrentPortName()).value_or(FlashWrConfig.Port);
    FlashWrConfig.BaudRate = port_->baudRate();
    if (owner_)
        SyncSettings(owner_->FlashWrConfig, FlashWrConfig, SettingsPart::Whole);
    AddLog(foundLine, true);
    AddLog(QStringLiteral("PORT   : %1").arg(FlashWrConfig.Port), true);
    AddLog(QStringLiteral("Speed  : %1").arg(FlashWrConfig.BaudRate), true);
}

bool TFlashWrRXCont::SearchOnePort(const QString& text, bool parse, bool progress,
                                   const QString& header, bool (TFlashWrRXCont::*probe)(),
                                   const QString& foundLine) {
    // Scoped: an operator's break-off passes through the search, and a
    // count left behind would keep later boxes of this port silent.
    const Operation operation(*this);
    BeginSearch(header, progress);
    bool found = false;
    try {
        const QString name = parse ? PortNameOfRow(text) : CurrentPortName();
        const auto number = OpenablePortNumber(name);
        if (!number) {
            AddLog(QStringLiteral("NG: ポート名が正しくありません : %1").arg(name), true);
            return EndSearch(false, progress);
        }
        const QString line = QStringLiteral("Check PORT:%1").arg(*number);
        if (parse)
            AddLog(line);
        found = ProbeAtSpeeds(*number, line, ProbeOrder(SpeedSearch::OnePort), probe, progress);
        if (found)
            SearchFound(foundLine);
    } catch (const std::exception&) {
        // the search ends with what it has found so far
    }
    return EndSearch(found, progress);
}

bool TFlashWrRXCont::FindRwOnPort(const QString& text, bool parse, bool progress) {
    return SearchOnePort(text, parse, progress, QLatin1String(kRwHeader), &TFlashWrRXCont::ProbeRw,
                         QLatin1String(kRwFound));
}

bool TFlashWrRXCont::FindIfb(const QString& text, bool parse, bool progress) {
    return SearchOnePort(text, parse, progress, QLatin1String(kIfbHeader),
                         &TFlashWrRXCont::ProbeIfb, QLatin1String(kIfbFound));
}

bool TFlashWrRXCont::FindRwOnPorts(const QStringList& lines) {
    const Operation operation(*this);
    BeginSearch(QLatin1String(kRwHeader), true);
    bool found = false;
    try {
        for (const QString& text : lines) {
            if (pump_)
                pump_->processMessages();
            const QString name = PortNameOfRow(text);
            const auto number = OpenablePortNumber(name);
            if (!number) {
                AddLog(QStringLiteral("NG: ポート名が正しくありません : %1").arg(name), true);
                continue;
            }
            const QString line = QStringLiteral("Check PORT:%1").arg(*number);
            AddLog(line);
            found = ProbeAtSpeeds(*number, line, ProbeOrder(SpeedSearch::AllPorts),
                                  &TFlashWrRXCont::ProbeRw, true);
            if (found)
                break;
        }
        if (found)
            SearchFound(QLatin1String(kRwFound));
    } catch (const std::exception&) {
        // the search ends with what it has found so far
    }
    return EndSearch(found, true);
}

bool TFlashWrRXCont::ProbeRw() {
    try {
        if (!port_->isOpen())
            return false;
        TDousaParams fallback;
        TDousaParams& params = owner_ ? owner_->DousaParams : fallback;
        DousaModeGet(params.mode, params.second, params.option);
        DousaModeGet(params.mode, params.second, params.option);
        bool accepted = DousaModeSet(0, params.second, false, params.word, params.option);
        if (!accepted)
            accepted = DousaModeSet(0, params.second, false, params.word, params.option);
        return accepted && GetRomVersion(true);
    } catch (const std::exception&) {
        return false;
    }
}

bool TFlashWrRXCont::ProbeIfb() {
    if (!port_->isOpen())
        return false;
    GetIfbRomVersion(false);
    return GetIfbRomVersion(true);
}

bool TFlashWrRXCont::CheckModel(bool log) {
    return GetModelName(log) && ModelNameSupported();
}

// The whole name must match: an empty or cut-off name ("", "K") is another
// device or line noise, never the supported model. Trailing blanks pad it.
bool TFlashWrRXCont::ModelNameSupported() const {
    QByteArray name(ModelName.data());
    while (name.endsWith(' '))
        name.chop(1);
    return name == QByteArray(kExpectedModel).trimmed();
}

// A R/W that has just answered the probe is there: a model reply that comes
// damaged (a SUM that does not add up, a frame cut short) is the line's
// fault, not another model, and is asked for again.
TFlashWrRXCont::ModelAnswer TFlashWrRXCont::AskModelOfFoundRw() {
    for (int attempt = 0; attempt < kModelQueryAttempts; ++attempt) {
        RxClear();
        if (GetModelName(true))
            return ModelNameSupported() ? ModelAnswer::Supported : ModelAnswer::OtherModel;
    }
    return ModelAnswer::Unreadable;
}

bool TFlashWrRXCont::EvaluateScan(bool found) {
    bool result = true;
    if (ReWriteMode) {
        LinkReady = true;
        LinkMessage.clear();
    } else if (found) {
        const ModelAnswer answer = AskModelOfFoundRw();
        LinkReady = answer == ModelAnswer::Supported;
        if (answer == ModelAnswer::OtherModel) {
            LinkMessage = QString::fromUtf8(QT_TRANSLATE_NOOP(
                "TFlashWrRXCont",
                "対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。"));
            ShowLinkMessage();
        } else if (answer == ModelAnswer::Unreadable) {
            // The log holds the diagnostic line of each reply that was refused.
            LinkMessage = QString::fromUtf8(QT_TRANSLATE_NOOP(
                "TFlashWrRXCont",
                "R/Wの応答を読み取れませんでした。R/Wの接続、設定を確認してください。"));
            AddLog(LinkMessage, true);
            ShowLinkMessage();
        }
    } else {
        LinkReady = false;
        if (owner_)
            owner_->setUpdateCommandsEnabled(false);
        LinkMessage = QString::fromUtf8(
            QT_TRANSLATE_NOOP("TFlashWrRXCont", "R/Wモジュールが見つかりませんでした。"));
        AddLog(LinkMessage, true);
        AddLog(QStringLiteral("R/Wの接続を確認してください。"), true);
        result = false;
    }
    AddLog(QString());
    return result;
}

void TFlashWrRXCont::ShowLinkMessage() {
    if (messageBox_)
        // The log keeps the message as it stands; the box speaks the operator's language.
        messageBox_->showError(
            QCoreApplication::translate("TFlashWrRXCont", LinkMessage.toUtf8().constData()));
}

}  // namespace nv7
