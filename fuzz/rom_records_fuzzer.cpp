// The Intel HEX and S-record loaders, fed any file contents.
//
// Every input goes through both record readers, line by line, on the default
// ROM window 0xFFFC0000..0xFFFFFFFF, and is checked against what the format
// says, decoded here on its own:
// - a record the reader accepts is well formed (hexadecimal, whole, right
//   checksum); its data lands at its own address in the window and nowhere
//   else; data it drops was outside the window with the skipped address bits
//   set; the image never grows past the window by more than one record;
// - the first fault stops the reading and names its line;
// - the file loader, which streams the file a chunk at a time and cuts long
//   lines, comes to the same result and the same image as the lines read in
//   memory;
// - the controller's LoadRomData (the file named .MOT when it starts with an
//   S, else .HEX) then leaves the image as documented: the file's image on
//   success, blank and not loaded after a faulty record, unchanged when no
//   data byte reached the window.

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "FuzzSupport.h"
#include "image/HexRecords.h"
#include "image/RomFile.h"
#include "image/RomImageStream.h"

namespace {

using nv7::IntelHexRecordReader;
using nv7::MotorolaRecordReader;
using nv7::RecordParseResult;
using nv7::RomImageStream;
using nv7::RomWindowBounds;
using nv7fuzz::Bytes;

constexpr RomWindowBounds kWindow{0xFFFC0000, 0xFFFFFFFF};
constexpr std::size_t kWindowBytes = std::size_t{kWindow.end - kWindow.start} + 1;
// The most data one record carries: 128 in Intel HEX (the loader's limit),
// 251 in an S2 record (its count of 255 also covers 3 address bytes and the
// checksum).
constexpr std::size_t kMostRecordData = 251;

// A strict hexadecimal digit, or -1.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The byte whose two digits start at index, or -1.
int hexByte(const QString& line, int index) {
    if (index < 0 || index + 1 >= line.size())
        return -1;
    const int high = hexDigit(line.at(index));
    const int low = hexDigit(line.at(index + 1));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// count bytes from index on; false when any is missing or not hexadecimal.
bool hexBytes(const QString& line, int index, int count, Bytes& into) {
    into.clear();
    for (int i = 0; i < count; ++i) {
        const int byte = hexByte(line, index + 2 * i);
        if (byte < 0)
            return false;
        into.push_back(static_cast<std::uint8_t>(byte));
    }
    return true;
}

unsigned byteSum(const Bytes& bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return sum & 0xFF;
}

bool isBlank(const QString& line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

bool inWindow(std::uint32_t address) {
    return kWindow.start <= address && address <= kWindow.end;
}

bool skippedAddress(std::uint32_t address) {
    return (address & 0xFFF00u) == 0xFFF00u;
}

// What one accepted line was, decoded here from the format.
struct DecodedRecord {
    bool data = false;  // carries data for an address
    std::uint32_t address = 0;
    Bytes bytes;
};

// The image as the records put it, kept beside the reader's.
struct Shadow {
    Bytes image;

    void clear() { image.clear(); }
    void store(const RomImageStream& stream, std::size_t from, std::size_t to) {
        if (image.size() < to)
            image.resize(to, 0xFF);
        std::copy(stream.bytes().begin() + static_cast<std::ptrdiff_t>(from),
                  stream.bytes().begin() + static_cast<std::ptrdiff_t>(to),
                  image.begin() + static_cast<std::ptrdiff_t>(from));
    }
};

// Intel HEX: ':' (not examined), count, offset, type, data, checksum.
class IntelOracle {
  public:
    DecodedRecord accepted(const QString& line) {
        DecodedRecord record;
        if (isBlank(line))
            return record;
        Bytes head;
        FUZZ_CHECK(hexBytes(line, 1, 4, head));
        const int count = head[0];
        const int type = head[3];
        Bytes all;
        FUZZ_CHECK(hexBytes(line, 1, count + 5, all));
        if (type != 0x00 && type != 0x02 && type != 0x04)
            return record;  // other types are ignored once whole
        FUZZ_CHECK(byteSum(all) == 0);
        if (type == 0x00) {
            FUZZ_CHECK(count <= static_cast<int>(nv7::kIntelHexMaxDataBytes));
            record.data = true;
            record.address = ((std::uint32_t{head[1]} << 8) | head[2]) + base_;
            record.bytes.assign(all.begin() + 4, all.begin() + 4 + count);
            return record;
        }
        FUZZ_CHECK(count == 2);
        const std::uint32_t value = (std::uint32_t{all[4]} << 8) | all[5];
        base_ = type == 0x02 ? value * 16 : value << 16;
        return record;
    }

  private:
    std::uint32_t base_ = 0;
};

// S-records: S2 and S3 carry data; every other line is ignored.
class MotorolaOracle {
  public:
    DecodedRecord accepted(const QString& line) {
        DecodedRecord record;
        int addressBytes;
        if (line.startsWith(QLatin1String("S2")))
            addressBytes = 3;
        else if (line.startsWith(QLatin1String("S3")))
            addressBytes = 4;
        else
            return record;
        const int count = hexByte(line, 2);
        FUZZ_CHECK(count >= addressBytes + 1);
        Bytes all;
        FUZZ_CHECK(hexBytes(line, 2, count + 1, all));
        FUZZ_CHECK(byteSum(all) == 0xFF);
        record.data = true;
        for (int i = 1; i <= addressBytes; ++i)
            record.address = (record.address << 8) | all[static_cast<std::size_t>(i)];
        record.bytes.assign(all.begin() + 1 + addressBytes, all.end() - 1);
        return record;
    }
};

// The images of one input. They live on from input to input and are only
// emptied, since fresh 256 KiB buffers cost every input page faults.
struct Images {
    RomImageStream intel, motorola, intelStreamed, motorolaStreamed;
    Shadow shadow;
};

Images& images() {
    static Images kept;
    return kept;
}

void empty(RomImageStream& image) {
    image.setSize(0);
    image.seek(0);
}

struct ReadOutcome {
    RecordParseResult result;
    const Bytes& image;
};

bool sameOutcome(const ReadOutcome& a, const ReadOutcome& b) {
    return a.result.ok == b.result.ok && a.result.outOfRange == b.result.outOfRange &&
           a.result.total == b.result.total && a.result.fault == b.result.fault &&
           a.image == b.image;
}

// Reads the lines with the reader and checks every step against the oracle.
// The images start empty and grow to the last byte written, which the
// readers allow; the loaders start them blank at the window's size.
template <typename Reader, typename Oracle>
ReadOutcome readChecked(const QStringList& lines, RomImageStream& image) {
    empty(image);
    Reader reader(image, kWindow);
    Oracle oracle;
    Shadow& shadow = images().shadow;
    shadow.clear();
    int lineNumber = 0;
    for (const QString& line : lines) {
        ++lineNumber;
        const std::uint64_t totalBefore = reader.result().total;
        const bool goOn = reader.takeLine(line);
        const RecordParseResult& result = reader.result();
        FUZZ_CHECK(goOn == result.ok);
        if (!goOn) {
            FUZZ_CHECK(
                result.fault.startsWith(QString::number(lineNumber) + QStringLiteral("行目: ")));
            FUZZ_CHECK(result.total == totalBefore);
            FUZZ_CHECK(!reader.takeLine(QString()));  // nothing more is read
            break;
        }
        FUZZ_CHECK(result.fault.isEmpty() && !result.outOfRange);
        const DecodedRecord record = oracle.accepted(line);
        const std::uint64_t stored = result.total - totalBefore;
        if (!record.data || record.bytes.empty()) {
            FUZZ_CHECK(stored == 0);
            continue;
        }
        if (stored == 0) {
            // Dropped: only outside the window with the skipped bits set.
            FUZZ_CHECK(!inWindow(record.address) && skippedAddress(record.address));
            continue;
        }
        FUZZ_CHECK(inWindow(record.address));
        FUZZ_CHECK(stored == record.bytes.size());
        const std::size_t from = record.address - kWindow.start;
        const std::size_t to = from + record.bytes.size();
        FUZZ_CHECK(image.position() == to && image.size() >= to);
        FUZZ_CHECK(std::equal(record.bytes.begin(), record.bytes.end(),
                              image.bytes().begin() + static_cast<std::ptrdiff_t>(from)));
        shadow.store(image, from, to);
    }
    const RecordParseResult& result = reader.result();
    FUZZ_CHECK(result.ok ? result.fault.isEmpty() && !result.outOfRange : !result.fault.isEmpty());
    // Nothing was written but the records' data, and one record at most
    // reaches past the window.
    FUZZ_CHECK(image.size() <= kWindowBytes - 1 + kMostRecordData);
    FUZZ_CHECK(image.bytes() == shadow.image);
    return {result, image.bytes()};
}

// The file loaders' own path: the contents streamed from a file.
template <typename Reader>
ReadOutcome readStreamed(const QString& path, RomImageStream& image) {
    empty(image);
    Reader reader(image, kWindow);
    QString error;
    FUZZ_CHECK(nv7::readTextLines(
        path, [&reader](const QString& line) { return reader.takeLine(line); }, error));
    return {reader.result(), image.bytes()};
}

void writeFile(const QString& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

const QTemporaryDir& scratch() {
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/nv7fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    return dir;
}

// The image the controller holds before the load: recognisably not blank,
// so a load that leaves it in place is seen.
const QByteArray& previousImage() {
    static const QByteArray image = [] {
        QByteArray bytes(static_cast<int>(kWindowBytes), '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + 1);
        return bytes;
    }();
    return image;
}

// LoadRomData on the file, against what the in-memory reading found.
void checkControllerLoad(nv7fuzz::FuzzedController& k, const QString& path,
                         const ReadOutcome& expected) {
    nv7::TFlashWrRXCont& cont = *k.cont;
    cont.InitRomImage();
    cont.CopyRomImage(previousImage());
    k.memo.clear();
    const bool loaded = cont.LoadRomData(path);
    FUZZ_CHECK(cont.LastRomFileError == nv7::TFlashWrRXCont::RomFileError::None);
    const Bytes& image = cont.RomImage.bytes();
    static const Bytes blank(kWindowBytes, 0xFF);
    if (!expected.result.ok) {
        FUZZ_CHECK(!loaded && !cont.RomDataLoaded);
        FUZZ_CHECK(image == blank);
        FUZZ_CHECK(k.memo.lines.contains(expected.result.fault));
    } else if (expected.result.total == 0) {
        // A file without ROM data fails like any other: nothing of the image
        // held before may be written by the next update.
        FUZZ_CHECK(!loaded && !cont.RomDataLoaded);
        FUZZ_CHECK(image == blank);
    } else {
        // The file's bytes, then blank up to the window's end.
        const Bytes& read = expected.image;
        FUZZ_CHECK(loaded && cont.RomDataLoaded);
        FUZZ_CHECK(image.size() == std::max(read.size(), kWindowBytes));
        FUZZ_CHECK(std::equal(read.begin(), read.end(), image.begin()));
        FUZZ_CHECK(std::all_of(image.begin() + static_cast<std::ptrdiff_t>(read.size()),
                               image.end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
    // The check value ends the log (RomImageCrc has unit tests of its own).
    static const QRegularExpression crcLine(QStringLiteral("^CRC: [0-9A-F]{4}$"));
    FUZZ_CHECK(!k.memo.lines.isEmpty() && crcLine.match(k.memo.lines.last()).hasMatch());
}

// A file that starts with an S is given the S-record name, any other the
// Intel HEX one, as a person would name them.
bool looksLikeSRecords(const QStringList& lines) {
    for (const QString& line : lines) {
        if (!isBlank(line))
            return line.startsWith(QLatin1Char('S'));
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QStringList lines = nv7::splitTextLines(contents);
    Images& kept = images();
    const ReadOutcome intel = readChecked<IntelHexRecordReader, IntelOracle>(lines, kept.intel);
    const ReadOutcome motorola =
        readChecked<MotorolaRecordReader, MotorolaOracle>(lines, kept.motorola);

    const bool sRecords = looksLikeSRecords(lines);
    const QString path = scratch().filePath(sRecords ? QStringLiteral("records.MOT")
                                                     : QStringLiteral("records.HEX"));
    writeFile(path, data, size);
    FUZZ_CHECK(sameOutcome(readStreamed<IntelHexRecordReader>(path, kept.intelStreamed), intel));
    FUZZ_CHECK(
        sameOutcome(readStreamed<MotorolaRecordReader>(path, kept.motorolaStreamed), motorola));

    static nv7fuzz::FuzzedController controller({}, {});
    checkControllerLoad(controller, path, sRecords ? motorola : intel);
    return 0;
}
