#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/FlashWrRx1.h"
#include "support/FakeServices.h"

namespace nv7test {

// CRC-16/X-25 bit by bit, straight from its definition (polynomial 0x1021
// reflected, initial 0xFFFF, final XOR 0xFFFF), to check the table-driven one.
inline std::uint16_t bitwiseX25(const std::uint8_t* data, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

inline std::uint16_t bitwiseX25(const std::vector<std::uint8_t>& bytes) {
    return bitwiseX25(bytes.data(), bytes.size());
}

inline QString fixturePath(const QString& name) {
    return QStringLiteral(NV7_SOURCE_DIR "/tests/fixtures/image/") + name;
}

inline std::vector<std::uint8_t> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A controller with the default settings (window 0xFFFC0000..0xFFFFFFFF),
// a closed scripted port and recording log and message box.
struct ImageController {
    explicit ImageController(bool withMessageBox = true) {
        auto port = std::make_unique<ScriptedPort>(clock);
        ScriptedPort* device = port.get();
        nv7::LinkServices services;
        services.port = std::move(port);
        services.pump = device;
        services.messageBox = withMessageBox ? &box : nullptr;
        services.accessSettings = demoAccessSettings;
        cont = std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, nv7::TFlashWrConfig{},
                                                     std::move(services));
        cont->fDispDebugInfo = true;  // the load's lines are not forced
    }

    nv7::SimulatedClock clock{1000};
    nv7::ScopedProcessClock scopedClock{clock};
    RecordingMemo memo;
    RecordingMessageBox box;
    RecordingDisplay display;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
};

}  // namespace nv7test
