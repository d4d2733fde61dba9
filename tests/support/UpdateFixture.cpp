#include "support/UpdateFixture.h"

#include <algorithm>
#include <cstring>

#include "sim/model/FirmwareLayout.h"

namespace nv7test {

QStringList goodNormalRunLog(const QString& version) {
    return {QString(),
            QStringLiteral("ボーレート変更 : OK"),
            QStringLiteral("書込設定       : OK"),
            QStringLiteral("ID照合         : OK"),
            QStringLiteral("イレース       : OK"),
            QStringLiteral("ライト         : OK"),
            QStringLiteral("ベリファイ     : OK"),
            QStringLiteral("ボーレート復元 : OK"),
            QString(),
            QStringLiteral("ROM Verision : ") + version,
            QStringLiteral("アップデートが正常に終了しました。"),
            QString()};
}

std::vector<std::uint8_t> makeFirmwareImage(const char* version, std::uint32_t seed) {
    namespace layout = nv7sim::layout;
    std::vector<std::uint8_t> image(layout::kWindowSize, 0xFF);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::size_t kib = i / 1024;
        if (kib % 16 == 7 || (kib >= 100 && kib < 140))
            continue;  // blank stretches
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<std::uint8_t>(x >> 16);
    }
    std::memcpy(image.data() + layout::kRomVersionOffset, version, layout::kRomVersionLength);
    return image;
}

SimulatedRw::SimulatedRw(const RwSetup& setup) {
    nv7sim::DeviceConfig config;
    config.cpu = setup.cpu;
    config.interfaceBoard = setup.interfaceBoard;
    config.rwSpeed = setup.rwSpeed;
    config.modelName = setup.modelName;
    config.replySumFromAddress = setup.replySumFromAddress;
    const nv7::AccessSettings access = demoAccessSettings();
    config.programModeCode = access.ProgramModeCode->bytes().toStdString();
    config.idCode1 = access.IdCode1->bytes().toStdString();
    config.idCode2 = access.IdCode2->bytes().toStdString();
    for (const std::string& text : setup.faults) {
        std::string problem;
        auto fault = nv7sim::parseFaultSpec(text, &problem);
        if (!fault)
            throw std::runtime_error("bad fault " + text + ": " + problem);
        config.faults.push_back(*fault);
    }
    device = std::make_unique<nv7sim::DeviceModel>(config);
    oldFirmware = makeFirmwareImage("OLD-1.000", 1);
    newFirmware = makeFirmwareImage("NEW-2.000", 2);
    device->loadFlash(oldFirmware);

    auto simPort = std::make_unique<SimLinkPort>(*device, clock);
    port = simPort.get();
    port->setLineShape(setup.line);
    port->setEcho(setup.echo);
    pump = std::make_unique<SimLinkPump>(*port, clock);
    ui.pump = pump.get();
    ui.onPowerCycle = [this] { device->powerCycle(clock.now()); };

    nv7::TFlashWrConfig record;
    record.fCPUType = setup.cpu == nv7sim::Cpu::RX231 ? 5 : setup.cpu == nv7sim::Cpu::RX630 ? 6 : 7;
    nv7::OperatorDisplay* owner = setup.owner ? setup.owner : &display;
    owner->FlashWrConfig = record;
    nv7::LinkServices services;
    services.port = std::move(simPort);
    nv7::LogMemo* log = &memo;
    if (setup.capture) {
        services.port =
            std::make_unique<nv7::CapturePort>(std::move(services.port), *setup.capture);
        captureMemo = std::make_unique<nv7::CaptureMemo>(memo, *setup.capture);
        log = captureMemo.get();
    }
    services.pump = setup.wrapPump ? &setup.wrapPump(*pump) : pump.get();
    services.messageBox = &box;
    services.accessSettings = demoAccessSettings;
    cont = std::make_unique<nv7::TFlashWrRXCont>(owner, log, record, std::move(services));
    // The window's log settings are all off by default.
    cont->fDispDebugInfo = cont->fDispTxInfo = cont->fDispRecInfo = false;
    cont->RomImage.seek(0);
    cont->RomImage.write(newFirmware.data(), newFirmware.size());
    cont->RomDataLoaded = true;
}

bool SimulatedRw::SearchAndEvaluate() {
    const bool found = cont->FindRwOnPort(QStringLiteral("COM1(simulated)"), true, false);
    return cont->EvaluateScan(found) && cont->LinkReady;
}

void SimulatedRw::PrepareRewrite() {
    cont->ReWriteMode = true;
    cont->FlashWrConfig.Port = 1;
    cont->FlashWrConfig.BaudRate = 19200;
    cont->ApplyPortSettings();
    cont->OpenPort(1);
    display.IfbFound = cont->FindIfb(QString(), false, false);
    cont->EvaluateScan(false);
}

bool SimulatedRw::FlashHoldsImage() const {
    const auto& flash = device->flash();
    const std::size_t crcSpan = nv7sim::layout::kCrcEnd - nv7sim::layout::kWindowStart + 1;
    return std::equal(newFirmware.begin(), newFirmware.begin() + crcSpan, flash.begin());
}

}  // namespace nv7test
