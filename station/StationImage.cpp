#include "station/StationImage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "image/EmbeddedImage.h"
#include "image/RomFile.h"
#include "link/FlashWrRx1.h"
#include "platform/LogMemo.h"
#include "platform/MessagePump.h"
#include "platform/QtSerialPort.h"
#include "platform/RegularFile.h"

namespace nv7 {

namespace {

// The loader's log lines are not the station's: a failed load says why in
// LastRomFileErrorText.
class QuietMemo final : public LogMemo {
  public:
    int lineCount() const override { return 0; }
    void clear() override {}
    void appendLine(const QString&) override {}
};

// A controller for the image alone; its port is never opened.
struct ImageController {
    ImageController() {
        LinkServices services;
        services.port = std::make_unique<QtSerialPort>();
        services.pump = &pump;
        cont =
            std::make_unique<TFlashWrRXCont>(nullptr, &memo, TFlashWrConfig{}, std::move(services));
    }
    QuietMemo memo;
    QtMessagePump pump;
    std::unique_ptr<TFlashWrRXCont> cont;
};

}  // namespace

QString StationImage::Name() const {
    return Embedded() ? QCoreApplication::translate("nv7::StationImage", "内蔵ファームウェア")
                      : QFileInfo(sourcePath).fileName();
}

QString StationImage::Sha256Text() const {
    return QString::fromLatin1(sha256.toHex());
}

std::optional<StationImage> LoadEmbeddedStationImage(QString& error) {
    QByteArray bytes;
    if (!readEmbeddedImage(bytes, error))
        return std::nullopt;
    ImageController image;
    image.cont->CopyRomImage(bytes);
    StationImage loaded;
    loaded.described = DescribeRomImage(*image.cont);
    loaded.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return loaded;
}

std::optional<StationImage> LoadStationImageFile(const QString& path, const QString& copyFolder,
                                                 QString& error) {
    QFile source;
    if (!openRegularFile(source, path, kRomFileMaxBytes, error))
        return std::nullopt;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        error = QCoreApplication::translate("nv7::StationImage", "%1 を読めません: %2")
                    .arg(path, source.errorString());
        return std::nullopt;
    }
    const QString copy = QDir(copyFolder).filePath(QFileInfo(path).fileName());
    if (!writeWholeFile(copy, bytes, error))
        return std::nullopt;
    ImageController image;
    if (!image.cont->LoadRomData(copy)) {
        error = image.cont->LastRomFileErrorText.isEmpty()
                    ? QCoreApplication::translate("nv7::StationImage",
                                                  "%1 にファームウェアがありません")
                          .arg(path)
                    : image.cont->LastRomFileErrorText;
        QFile::remove(copy);
        return std::nullopt;
    }
    StationImage loaded;
    loaded.sourcePath = QFileInfo(path).absoluteFilePath();
    loaded.workerPath = copy;
    loaded.described = DescribeRomImage(*image.cont);
    loaded.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return loaded;
}

}  // namespace nv7
