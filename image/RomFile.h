#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nv7 {

// Splits file contents into text lines the way the loaders expect: CR LF,
// LF and a lone CR each end a line; a last line without an end is kept and a
// final line end adds no empty line. Bytes map one to one onto characters
// (Latin-1), so a record's characters keep their 8-bit codes.
QStringList splitTextLines(const QByteArray& contents);

// Reads a ROM data file as text lines. False, with a reason naming the file,
// when it cannot be opened or read; lines is then untouched.
bool readTextLines(const QString& path, QStringList& lines, QString& error);

// The extension of a file name with its dot, in upper case; empty without one.
QString upperCaseExtension(const QString& path);

}  // namespace nv7
