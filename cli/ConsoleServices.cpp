#include "cli/ConsoleServices.h"

#include <cstdio>

namespace nv7cli {

namespace {

void writeLine(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void printLine(const QString& line) {
    writeLine(stdout, line);
}

void printError(const QString& line) {
    writeLine(stderr, line);
}

void ConsoleMemo::appendLine(const QString& line) {
    printLine(line);
    ++lines_;
}

}  // namespace nv7cli
