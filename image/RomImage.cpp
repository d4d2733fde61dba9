// The ROM image of the controller: its check value and the HEX and
// S-record loaders.
#include <QStringList>
#include <algorithm>

#include "image/HexRecords.h"
#include "image/RomCrc.h"
#include "image/RomFile.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

namespace {

const QString kOutOfRangeMessage = QStringLiteral("データが、範囲外です！！");

// The end of either parser: a failed load leaves a blank image that may not
// be programmed.
bool finishRomParse(TFlashWrRXCont& cont, const RecordParseResult& result) {
    if (result.outOfRange && cont.Messages() != nullptr) {
        cont.Messages()->showMessage(kOutOfRangeMessage);
    }
    if (!result.ok) {
        cont.RomImage.fill(0xFF);
        cont.RomImage.seek(0);
        cont.RomDataLoaded = false;
        return false;
    }
    if (result.total > 0) {
        cont.AddLog(QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(result.total));
    }
    return true;
}

}  // namespace

void TFlashWrRXCont::InitRomImage() {
    RomImage.setSize(static_cast<std::size_t>(RomEnd - RomStart) + 1);
    RomImage.seek(0);
    RomDataLoaded = false;
    RomImage.fill(0xFF);
    RomImage.seek(0);
}

std::uint16_t TFlashWrRXCont::CalcCrc16(const std::uint8_t* data, std::uint32_t count) {
    return crc16Update(0xFFFF, data, count);
}

std::uint16_t TFlashWrRXCont::RomImageCrc() {
    RomImage.seek(0);
    const std::size_t span = static_cast<std::size_t>(CrcEnd - RomStart) + 1;
    const std::size_t stored = std::min(span, RomImage.size());
    std::uint16_t crc = CalcCrc16(RomImage.bytes().data(), static_cast<std::uint32_t>(stored));
    crc = crc16UpdateRepeated(crc, 0xFF, span - stored);
    return static_cast<std::uint16_t>(~crc);
}

bool TFlashWrRXCont::LoadRomData(const QString& path) {
    LastRomFileError = RomFileError::None;
    LastRomFileErrorText.clear();
    const QString extension = upperCaseExtension(path);
    bool result;
    if (extension == QLatin1String(".HEX")) {
        result = LoadHexFile(path);
    } else if (extension == QLatin1String(".MOT")) {
        result = LoadMotFile(path);
    } else {
        LastRomFileError = RomFileError::UnsupportedExtension;
        return false;
    }
    if (LastRomFileError == RomFileError::Unreadable)
        return false;
    AddLog(QStringLiteral("CRC: %1").arg(RomImageCrc(), 4, 16, QLatin1Char('0')).toUpper());
    return result;
}

bool TFlashWrRXCont::LoadHexFile(const QString& path) {
    QStringList lines;
    if (!readTextLines(path, lines, LastRomFileErrorText)) {
        LastRomFileError = RomFileError::Unreadable;
        return false;
    }
    const bool result = ParseIntelHex(lines);
    if (result)
        RomDataLoaded = true;
    return result;
}

bool TFlashWrRXCont::LoadMotFile(const QString& path) {
    QStringList lines;
    if (!readTextLines(path, lines, LastRomFileErrorText)) {
        LastRomFileError = RomFileError::Unreadable;
        return false;
    }
    const bool result = ParseMotorola(lines);
    if (result)
        RomDataLoaded = true;
    return result;
}

std::int32_t TFlashWrRXCont::HexToInt(const QString& text) {
    return static_cast<std::int32_t>(hexToInt(text));
}

// Intel HEX records go over the image as it is: a file of an end record
// only leaves the image (the embedded firmware, say) unchanged.
bool TFlashWrRXCont::ParseIntelHex(const QStringList& lines) {
    const RecordParseResult result = parseIntelHexRecords(lines, RomImage, {RomStart, RomEnd});
    return finishRomParse(*this, result);
}

bool TFlashWrRXCont::ParseMotorola(const QStringList& lines) {
    RomImage.fill(0xFF);
    const RecordParseResult result = parseMotorolaRecords(lines, RomImage, {RomStart, RomEnd});
    return finishRomParse(*this, result);
}

void TFlashWrRXCont::CopyRomImage(const QByteArray& bytes) {
    RomImage.seek(0);
    RomImage.write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                   static_cast<std::size_t>(bytes.size()));
    RomDataLoaded = true;
}

}  // namespace nv7
