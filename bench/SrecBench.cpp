// nv7bench srec: loading and checking a 2 MiB S-record file with
// nv7update-cli image, next to srec_cat computing a CRC of the same file.
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Benches.h"
#include "image/EmbeddedImage.h"

namespace nv7bench {

namespace {

const char kUsage[] =
    "usage: nv7bench srec [--runs N] [--srec-cat PATH] [--file PATH]\n"
    "Writes a 2 MiB S-record file of S3 records that cover the ROM window\n"
    "0xFFFC0000..0xFFFFFFFF several times over with the embedded firmware, then\n"
    "times nv7update-cli image FILE and srec_cat FILE -crc16-l-e (each N times,\n"
    "default 5, alternating) and prints the medians and their ratio.\n"
    "  --file PATH  write the S-record file there and keep it (default: a temporary one)";

constexpr std::uint32_t kRomStart = 0xFFFC0000;
constexpr int kRecordData = 32;
constexpr qint64 kFileBytes = 2 * 1024 * 1024;

// Gives one line: S, the type digit, then count, body and checksum in hex. The count covers the
// body and the checksum byte and has to fit in one byte, so body may hold 254 bytes at most. A
// full data record has 4 + 32 = 36 bytes of body and the count 0x25.
QByteArray record(char type, const QByteArray& body) {
    QByteArray bytes;
    bytes.append(static_cast<char>(body.size() + 1));
    bytes.append(body);
    unsigned sum = 0;
    // The checksum is the ones' complement of the low byte of this sum over count and body. For
    // the end record, 05 + FF + FC + 00 + 00 = 0x200, so the low byte is 00, the checksum FF and
    // the line S705FFFC0000FF.
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    bytes.append(static_cast<char>(0xFF - (sum & 0xFF)));
    return QByteArray("S") + type + bytes.toHex().toUpper() + "\r\n";
}

// Highest byte first, as S3 and S7 records carry their address.
QByteArray address32(std::uint32_t address) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((address >> shift) & 0xFF));
    return bytes;
}

// The image, 32 bytes a record, over and over until the file holds 2 MiB.
bool writeFile(const QString& path, const QByteArray& image) {
    QByteArray text = record('0', QByteArray(2, '\0') + "NV7BENCH");
    const QByteArray end = record('7', address32(kRomStart));
    // The size is tested before a record is added, so the file ends at 2 MiB or just above: 28
    // characters of header, 16 of end record and 26214 full records of 80 make 2097164, 12 over.
    // The offset wraps at the end of the image, whose size is the divisor and so must not be 0.
    for (int offset = 0; text.size() + end.size() < kFileBytes;
         offset = (offset + kRecordData) % image.size()) {
        text += record('3', address32(kRomStart + static_cast<std::uint32_t>(offset)) +
                                image.mid(offset, kRecordData));
    }
    text += end;
    QFile file(path);
    // A write that fails or stops early returns another count than the text's size, which gives
    // false.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Sorts a copy, so the caller's values stay in run order. It needs at least one value; of an even
// number it takes the upper middle one, the third smallest of four.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

// Returns 2 for bad arguments, 1 when the file cannot be made or a child fails, else 0, even if
// the ratio misses its target.
int runSrecBench(const QStringList& arguments) {
    int runs = 5;
    QString srecCat = QStringLiteral("/usr/bin/srec_cat");
    QString kept;
    for (int i = 0; i < arguments.size(); ++i) {
        bool ok = true;
        // An option that comes last without its value matches no branch and ends in the usage
        // text.
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = arguments[++i].toInt(&ok);
        else if (arguments[i] == QLatin1String("--srec-cat") && i + 1 < arguments.size())
            srecCat = arguments[++i];
        else if (arguments[i] == QLatin1String("--file") && i + 1 < arguments.size())
            kept = arguments[++i];
        else
            ok = false;
        if (!ok || runs < 1) {
            printError(QString::fromLatin1(kUsage));
            return 2;
        }
    }
    QTemporaryDir dir;
    QByteArray image;
    QString error;
    // The temporary folder is needed even with --file, since out.txt goes there.
    const QString path = kept.isEmpty() ? dir.path() + QStringLiteral("/BENCH.MOT") : kept;
    if (!dir.isValid() || !nv7::readEmbeddedImage(image, error) || !writeFile(path, image)) {
        printError(QStringLiteral("NG: cannot write the S-record file ") + error);
        return 1;
    }
    // A full record takes 2 + 2 + 8 + 64 + 2 + 2 = 80 characters with its CR LF. A 256 KiB image
    // needs 8192 of them, 655360 characters, so the file covers it about 3.20 times.
    print(QStringLiteral("file: %1 bytes of S3 records, %2 data bytes each, the %3-byte ROM "
                         "window covered %4 times")
              .arg(QFile(path).size())
              .arg(kRecordData)
              .arg(image.size())
              .arg(fixed(static_cast<double>(QFile(path).size()) /
                             ((2 + 2 + 8 + 2 * kRecordData + 2 + 2) * (image.size() / kRecordData)),
                         2)));
    const QString out = dir.path() + QStringLiteral("/out.txt");
    std::vector<double> ours, theirs;
    for (int run = 1; run <= runs; ++run) {
        const ChildCost load = runChild(programDirectory() + QStringLiteral("/nv7update-cli"),
                                        {QStringLiteral("image"), path}, {}, out);
        // The CRC goes into two bytes at address 0, and only they are printed.
        const ChildCost crc =
            runChild(srecCat,
                     {path, QStringLiteral("-crc16-l-e"), QStringLiteral("0"),
                      QStringLiteral("-crop"), QStringLiteral("0"), QStringLiteral("2"),
                      QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-hex-dump")},
                     {});
        if (load.exitStatus != 0 || crc.exitStatus != 0) {
            printError(QStringLiteral("NG: nv7update-cli image ended with %1, srec_cat with %2")
                           .arg(load.exitStatus)
                           .arg(crc.exitStatus));
            return 1;
        }
        print(QStringLiteral("run %1: nv7update-cli image %2 s, srec_cat %3 s")
                  .arg(run)
                  .arg(fixed(load.wallSeconds, 4), fixed(crc.wallSeconds, 4)));
        ours.push_back(load.wallSeconds);
        theirs.push_back(crc.wallSeconds);
    }
    const double ratio = median(ours) / median(theirs);
    print(QStringLiteral("median: nv7update-cli image %1 s, srec_cat %2 s, ratio %3 "
                         "(target <= 0.5)")
              .arg(fixed(median(ours), 4), fixed(median(theirs), 4), fixed(ratio, 3)));
    return 0;
}

}  // namespace nv7bench
