// nv7update-cli image [FILE]: loads a ROM data file, or takes the embedded
// firmware, the way the program does, and shows the log and the check value.
#include <QStringList>
#include <memory>

#include "cli/Commands.h"
#include "cli/ConsoleServices.h"
#include "cli/ExitCodes.h"
#include "image/EmbeddedImage.h"
#include "link/FlashWrRx1.h"
#include "platform/MessagePump.h"
#include "platform/QtSerialPort.h"

namespace nv7cli {

namespace {

using nv7::TFlashWrRXCont;

const char kImageUsage[] =
    "usage: nv7update-cli image [FILE]\n"
    "Loads FILE (Intel HEX \".HEX\" or Motorola S-record \".MOT\") into the ROM image,\n"
    "or takes the embedded firmware when no FILE is given, and prints the load's log,\n"
    "the result and the image's check value.\n"
    "Exit status: 0 loaded, 1 the load failed, 2 usage error or unreadable file.";

// The controller wants a port of its own; this one is never opened.
std::unique_ptr<TFlashWrRXCont> makeController(nv7::LogMemo& memo, nv7::MessageBox& box,
                                               nv7::MessagePump& pump) {
    nv7::LinkServices services;
    services.port = std::make_unique<nv7::QtSerialPort>();
    services.pump = &pump;
    services.messageBox = &box;
    auto cont = std::make_unique<TFlashWrRXCont>(nullptr, &memo, nv7::TFlashWrConfig{},
                                                 std::move(services));
    cont->fDispDebugInfo = true;  // show the lines the load writes
    return cont;
}

QString crcLine(std::uint16_t crc) {
    return QStringLiteral("CRC: %1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

// The load's lines, held until its result is known: the loader logs the
// check value of the blank image a failed load leaves, which is no check
// value of the file and must not be taken for one.
class LoadLog final : public nv7::LogMemo {
  public:
    int lineCount() const override { return static_cast<int>(lines_.size()); }
    void clear() override {}
    void appendLine(const QString& line) override { lines_ << line; }

    void print(bool loaded, const QString& blankCrcLine) {
        for (const QString& line : lines_) {
            if (loaded || line != blankCrcLine)
                printLine(line);
        }
        lines_.clear();
    }

  private:
    QStringList lines_;
};

int loadEmbedded(TFlashWrRXCont& cont) {
    QByteArray bytes;
    QString error;
    if (!nv7::readEmbeddedImage(bytes, error)) {
        printError(QStringLiteral("nv7update-cli: ") + error);
        cont.AddLog(QStringLiteral("NG: Read ROM Data"), true);
        return kExitFailed;
    }
    cont.CopyRomImage(bytes);
    cont.AddLog(crcLine(cont.RomImageCrc()));
    cont.AddLog(QStringLiteral("OK: Read ROM Data"), true);
    return kExitOk;
}

int loadFile(TFlashWrRXCont& cont, const QString& path) {
    const bool loaded = cont.LoadRomData(path);
    switch (cont.LastRomFileError) {
        case TFlashWrRXCont::RomFileError::Unreadable:
            printError(QStringLiteral("nv7update-cli: ") + cont.LastRomFileErrorText);
            return kExitUsageError;
        case TFlashWrRXCont::RomFileError::UnsupportedExtension:
            printError(
                QStringLiteral("nv7update-cli: %1: not a ROM data file (\".HEX\" or \".MOT\")")
                    .arg(path));
            break;
        case TFlashWrRXCont::RomFileError::None:
            break;
    }
    cont.AddLog(loaded ? QStringLiteral("OK: Read ROM Data") : QStringLiteral("NG: Read ROM Data"),
                true);
    return loaded ? kExitOk : kExitFailed;
}

}  // namespace

int runImageCommand(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        printLine(QString::fromUtf8(kImageUsage));
        return kExitOk;
    }
    const bool optionGiven = !arguments.isEmpty() && arguments.first().startsWith(QLatin1Char('-'));
    if (arguments.size() > 1 || optionGiven) {
        printError(QString::fromUtf8(kImageUsage));
        return kExitUsageError;
    }
    LoadLog log;
    ConsoleMessageBox box;
    nv7::QtMessagePump pump;
    const std::unique_ptr<TFlashWrRXCont> cont = makeController(log, box, pump);
    const int status =
        arguments.isEmpty() ? loadEmbedded(*cont) : loadFile(*cont, arguments.first());
    log.print(status == kExitOk, crcLine(cont->RomImageCrc()));
    return status;
}

}  // namespace nv7cli
