#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace nv7 {

// The largest ROM data file the loaders read. A full 256 KiB image in Intel
// HEX takes well under 1 MiB; the bound leaves room for any real file while a
// runaway one (a log, a disk image) is refused before it is read.
constexpr qint64 kRomFileMaxBytes = 64 * 1024 * 1024;

// A line longer than this is kept only up to here: no record is as long (an
// S-record or Intel HEX line holds at most about 520 characters), and the
// readers ignore what follows a record, so the cut changes no result while
// memory stays bounded whatever the file holds. The Intel HEX reader does
// look at the whole line to tell a blank one, so when every kept character is
// blank, the first one after the cut that is not is kept too: a line that is
// not blank never becomes blank by the cut.
constexpr int kRomFileKeptLineLength = 1024;

// Splits file contents into text lines the way the loaders expect: CR LF,
// LF and a lone CR each end a line; a last line without an end is kept and a
// final line end adds no empty line. Bytes map one to one onto characters
// (Latin-1), so a record's characters keep their 8-bit codes.
QStringList splitTextLines(const QByteArray& contents);

// Takes one line; false stops the reading.
using TextLineSink = std::function<bool(const QString& line)>;

// Reads a ROM data file a chunk at a time and hands its lines, split as
// splitTextLines does, to take; lines are cut at kRomFileKeptLineLength (see
// there for the one character kept after the cut).
// Only a regular file of at most kRomFileMaxBytes is read. False, with a
// reason naming the file, when it is refused or cannot be opened or read.
bool readTextLines(const QString& path, const TextLineSink& take, QString& error);

// The extension of a file name with its dot, in upper case; empty without one.
QString upperCaseExtension(const QString& path);

}  // namespace nv7
