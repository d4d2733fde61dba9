#include "cli/ConsoleServices.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>

#include "cli/ExitCodes.h"
#include "platform/LostOutput.h"

namespace nv7cli {

namespace {

bool standardOutputLost = false;

}  // namespace

int statusWithLostOutput(int status) {
    return status == kExitOk && nv7::LostOutput::Any() ? kExitOutputLost : status;
}

void writeStandardOutput(const QByteArray& bytes) {
    if (standardOutputLost)
        return;
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0)
        return;
    const int error = errno;
    standardOutputLost = true;
    nv7::LostOutput::Report(QCoreApplication::translate("ConsoleServices", "標準出力"),
                            nv7::SystemErrorText(error));
}

void printLine(const QString& line) {
    writeStandardOutput(line.toUtf8() + '\n');
}

void printError(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void ConsoleMemo::appendLine(const QString& line) {
    printLine(line);
    ++lines_;
}

}  // namespace nv7cli
