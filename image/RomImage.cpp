// The ROM image of the controller: its check value and the HEX and
// S-record loaders.
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

#include "image/HexRecords.h"
#include "image/RomCrc.h"
#include "image/RomFile.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

namespace {

const char* const kOutOfRangeMessage = QT_TRANSLATE_NOOP("RomImage", "データが、範囲外です！！");
const char* const kNoDataText =
    QT_TRANSLATE_NOOP("RomImage", "ROM領域に書き込むデータがありません");

// A blank image of the controller's size for a load to fill: the
// controller's image changes only once the whole file has been read.
RomImageStream blankImageLike(const RomImageStream& image) {
    RomImageStream blank;
    blank.setSize(image.size());
    return blank;
}

// The end of either parser.
// - A faulty record, or no data byte in the ROM window: the reason goes to
//   the log and the image is left blank and not loaded, so that nothing half
//   read, and not the image from before either, can be programmed in the
//   belief that it is the file's.
// - Otherwise the read image replaces the controller's.
bool finishRomParse(TFlashWrRXCont& cont, const RecordParseResult& result,
                    RomImageStream&& loaded) {
    if (!result.ok || result.total == 0) {
        cont.AddLog(result.ok ? QCoreApplication::translate("RomImage", kNoDataText) : result.fault,
                    true);
        if (!result.ok && result.outOfRange && cont.Messages() != nullptr)
            cont.Messages()->showMessage(
                QCoreApplication::translate("RomImage", kOutOfRangeMessage));
        cont.RomImage.fill(0xFF);
        cont.RomImage.seek(0);
        cont.RomDataLoaded = false;
        cont.RomImageFile.clear();
        return false;
    }
    cont.RomImage = std::move(loaded);
    cont.RomImageFile.clear();
    cont.RomImage.seek(0);
    cont.RomDataBytes = result.total;
    cont.AddLog(QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(result.total));
    return true;
}

template <typename Reader>
bool parseLines(TFlashWrRXCont& cont, const QStringList& lines, RomImageStream&& loaded) {
    Reader reader(loaded, {cont.RomStart, cont.RomEnd});
    for (const QString& line : lines) {
        if (!reader.takeLine(line))
            break;
    }
    return finishRomParse(cont, reader.result(), std::move(loaded));
}

// Streams the file through the reader; the file is never held whole.
template <typename Reader>
bool loadFile(TFlashWrRXCont& cont, const QString& path) {
    RomImageStream loaded = blankImageLike(cont.RomImage);
    Reader reader(loaded, {cont.RomStart, cont.RomEnd});
    const TextLineSink take = [&reader](const QString& line) { return reader.takeLine(line); };
    if (!readTextLines(path, take, cont.LastRomFileErrorText)) {
        cont.LastRomFileError = TFlashWrRXCont::RomFileError::Unreadable;
        return false;
    }
    const bool result = finishRomParse(cont, reader.result(), std::move(loaded));
    if (result) {
        cont.RomDataLoaded = true;
        cont.RomImageFile = path;
    }
    return result;
}

}  // namespace

void TFlashWrRXCont::InitRomImage() {
    RomImage.setSize(static_cast<std::size_t>(RomEnd - RomStart) + 1);
    RomImage.seek(0);
    RomDataLoaded = false;
    RomImageFile.clear();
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
    return loadFile<IntelHexRecordReader>(*this, path);
}

bool TFlashWrRXCont::LoadMotFile(const QString& path) {
    return loadFile<MotorolaRecordReader>(*this, path);
}

std::int32_t TFlashWrRXCont::HexToInt(const QString& text) {
    return static_cast<std::int32_t>(hexToInt(text));
}

// Both start from a blank image: a file's gaps are blank, never what the
// image held before.
bool TFlashWrRXCont::ParseIntelHex(const QStringList& lines) {
    return parseLines<IntelHexRecordReader>(*this, lines, blankImageLike(RomImage));
}

bool TFlashWrRXCont::ParseMotorola(const QStringList& lines) {
    return parseLines<MotorolaRecordReader>(*this, lines, blankImageLike(RomImage));
}

void TFlashWrRXCont::CopyRomImage(const QByteArray& bytes) {
    RomImage.seek(0);
    RomImage.write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                   static_cast<std::size_t>(bytes.size()));
    RomDataLoaded = true;
    RomDataBytes = static_cast<std::uint64_t>(bytes.size());
    RomImageFile.clear();
}

}  // namespace nv7
