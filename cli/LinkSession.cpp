#include "cli/LinkSession.h"

#include <algorithm>

#include "cli/ExitCodes.h"
#include "image/EmbeddedImage.h"
#include "platform/EnumCom.h"
#include "platform/LostOutput.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"

namespace nv7cli {

QStringList presentPortRows() {
    nv7::TEnumCom ports;
    nv7::EnumPortDevices(ports);
    QStringList rows;
    for (int i = 0; i < ports.Count(); ++i)
        rows << nv7::PortRowText(ports.Port(i));
    // The dialog's list box keeps its rows in this order, equal rows as added.
    std::stable_sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

std::optional<QString> rowOfPort(const QStringList& rows, const QString& portName) {
    for (const QString& row : rows) {
        if (nv7::PortNameOfRow(row) == portName)
            return row;
    }
    return std::nullopt;
}

LinkSession::LinkSession(bool debug, nv7::WireCapture* capture) {
    console_.DousaParams = nv7::TDousaParams{0, 0, 0, 8};
    nv7::LinkServices services;
    services.port = std::make_unique<nv7::QtSerialPort>();
    nv7::LogMemo* memo = &console_;
    if (capture) {
        services.port = std::make_unique<nv7::CapturePort>(std::move(services.port), *capture);
        captureMemo_ = std::make_unique<nv7::CaptureMemo>(console_, *capture);
        memo = captureMemo_.get();
    }
    services.pump = &pump_;
    services.messageBox = &messageBox_;
    cont_ = std::make_unique<nv7::TFlashWrRXCont>(&console_, memo, console_.FlashWrConfig,
                                                  std::move(services));
    cont_->SetSearchProgress(&console_);
    cont_->fDispDebugInfo = debug;
    cont_->fDispTxInfo = debug;
    cont_->fDispRecInfo = debug;
    // An output that stops is told in the log too, so a saved log says so.
    nv7::LostOutput::SetLogNote([this](const QString& text) { cont_->AddLog(text, true); });
}

namespace {

// As a dialog does: the console's record takes the choice, and the
// controller's copy follows through the one point where they meet. A
// controller without a console has no record but its own.
template <typename Edit>
void choose(nv7::TFlashWrRXCont& cont, nv7::SettingsPart part, Edit edit) {
    nv7::OperatorDisplay* console = cont.Owner();
    nv7::TFlashWrConfig own = cont.FlashWrConfig;
    nv7::TFlashWrConfig& record = console ? console->FlashWrConfig : own;
    edit(record);
    nv7::SyncSettings(cont.FlashWrConfig, record, part);
}

}  // namespace

void chooseBootBitRate(nv7::TFlashWrRXCont& cont, std::int32_t bitsPerSecond) {
    choose(cont, nv7::SettingsPart::NewBitRate,
           [&](nv7::TFlashWrConfig& record) { record.BPSspeed = bitsPerSecond; });
}

void choosePort(nv7::TFlashWrRXCont& cont, int portNumber) {
    choose(cont, nv7::SettingsPart::Port,
           [&](nv7::TFlashWrConfig& record) { record.Port = portNumber; });
}

void LinkSession::SetCpuType(int cpuType) {
    choose(*cont_, nv7::SettingsPart::CpuType,
           [&](nv7::TFlashWrConfig& record) { record.fCPUType = cpuType; });
    // The image keeps its size; the device code and the ROM window follow.
    cont_->SetCpuRomSize(cont_->FlashWrConfig.fCPUType, cont_->FlashWrConfig.fROMSize);
}

LinkSession::~LinkSession() {
    nv7::LostOutput::SetLogNote({});
    cont_->SetSearchProgress(nullptr);
}

std::optional<int> LinkSession::LoadImage(const QString& file) {
    if (file.isEmpty()) {
        QByteArray bytes;
        QString error;
        if (!nv7::readEmbeddedImage(bytes, error)) {
            cont_->AddLog(error, true);
            return kExitFailed;
        }
        cont_->CopyRomImage(bytes);
        return std::nullopt;
    }
    const bool loaded = cont_->LoadRomData(file);
    if (!loaded && cont_->LastRomFileError == nv7::TFlashWrRXCont::RomFileError::Unreadable) {
        printError(QStringLiteral("nv7update-cli: ") + cont_->LastRomFileErrorText);
        return kExitUsageError;
    }
    cont_->AddLog(
        loaded ? QStringLiteral("OK: Read ROM Data") : QStringLiteral("NG: Read ROM Data"), true);
    if (!loaded)
        return kExitFailed;
    return std::nullopt;
}

bool LinkSession::FindOnPort(const QString& row) {
    cont_->ApplyPortSettings();
    return cont_->FindRwOnPort(row, true, true);
}

bool LinkSession::FindOnPorts(const QStringList& rows) {
    cont_->ApplyPortSettings();
    return cont_->FindRwOnPorts(rows);
}

bool LinkSession::PrepareRewrite(int portNumber, std::int32_t baudRate) {
    nv7::TFlashWrRXCont& link = *cont_;
    // The open and the board's search are one operation: one message for a
    // port that does not open.
    const nv7::TFlashWrRXCont::Operation operation(link);
    link.ReWriteMode = true;
    link.AddLog(QStringLiteral("再書き込みモードで、ファームのアップデートを実行します。"), true);
    link.FlashWrConfig.BaudRate = baudRate;
    link.ApplyPortSettings();
    link.FlashWrConfig.Port = portNumber;
    link.OpenPort(static_cast<std::uint8_t>(portNumber));
    console_.IfbFound = link.FindIfb(QString(), false, true);
    return false;
}

}  // namespace nv7cli
