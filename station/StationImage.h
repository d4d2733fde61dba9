#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "flows/ImageInUse.h"

namespace nv7 {

// The one image every port of the station writes. A file is read once and
// copied into the station's own folder, and the workers load that copy: a
// file changed or replaced on the disk later never reaches a unit, and what
// the window shows (version, CRC, SHA-256) is what the workers write.
struct StationImage {
    QString sourcePath;  // the file the operator chose; empty: the embedded firmware
    QString workerPath;  // the copy the workers load; empty: the embedded firmware
    ImageInUse described;
    QByteArray sha256;  // of the file's bytes, or of the embedded image

    bool Embedded() const { return sourcePath.isEmpty(); }
    // "内蔵ファームウェア" or the file's name.
    QString Name() const;
    // The SHA-256 in hexadecimal.
    QString Sha256Text() const;
};

// The embedded firmware; nothing (with the reason) when it cannot be read.
std::optional<StationImage> LoadEmbeddedStationImage(QString& error);
// A ".HEX" or ".MOT" file, checked as an update loads it and copied into
// copyFolder under its own name; nothing (with the reason) when it holds no
// firmware or cannot be read or copied.
std::optional<StationImage> LoadStationImageFile(const QString& path, const QString& copyFolder,
                                                 QString& error);

}  // namespace nv7
