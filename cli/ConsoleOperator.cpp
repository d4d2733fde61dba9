#include "cli/ConsoleOperator.h"

#include <algorithm>
#include <cstdio>

#include "platform/Terminal.h"

namespace nv7cli {

namespace {

constexpr int kBarWidth = 30;
// Back to the start of the line and clear it (ECMA-48 EL).
const char kEraseLine[] = "\r\x1b[K";

void writeStandardOutput(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

QString progressLine(const QString& title, int percent, const QString& address, int blocks) {
    const int clamped = std::clamp(percent, 0, 100);
    const int filled = clamped * kBarWidth / 100;
    QString line = title.isEmpty() ? QString() : title + QLatin1Char(' ');
    line += QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
            QString(kBarWidth - filled, QLatin1Char('.')) + QLatin1Char(']');
    line += QStringLiteral(" %1%").arg(clamped, 3);
    if (!address.isEmpty())
        line += QStringLiteral("  %1  block %2").arg(address).arg(blocks);
    return line;
}

ConsoleOperator::ConsoleOperator()
    : ConsoleOperator(writeStandardOutput, nv7::StandardOutputIsTerminal()) {}

ConsoleOperator::ConsoleOperator(Writer writer, bool terminal)
    : writer_(std::move(writer)), terminal_(terminal) {}

void ConsoleOperator::appendLine(const QString& line) {
    printLine(line);
    logged_ << line;
    ++lines_;
}

void ConsoleOperator::printStep(const QString& text) {
    if (!text.isEmpty())
        printLine(QStringLiteral("> ") + text);
}

void ConsoleOperator::printLine(const QString& text) {
    eraseBar();
    write(text + QLatin1Char('\n'));
}

// A new step starts its own block count.
void ConsoleOperator::setStepTitle(const QString& text) {
    if (text == title_)
        return;
    eraseBar();
    title_ = text;
    address_.clear();
    blocks_ = 0;
}

void ConsoleOperator::setAddressText(const QString& text) {
    if (text == address_)
        return;
    address_ = text;
    if (!text.isEmpty())
        ++blocks_;
    drawBar();
}

void ConsoleOperator::setGauge(int percent) {
    if (percent == percent_ && barShown_)
        return;
    percent_ = percent;
    drawBar();
}

void ConsoleOperator::write(const QString& text) {
    writer_(text.toUtf8());
}

void ConsoleOperator::eraseBar() {
    if (!barShown_)
        return;
    writer_(QByteArray(kEraseLine));
    barShown_ = false;
}

// Only a titled step (erase, write) has a bar; the closing gauge reset
// after the verdict must not leave one behind.
void ConsoleOperator::drawBar() {
    if (!terminal_ || title_.isEmpty())
        return;
    writer_(QByteArray(kEraseLine) + progressLine(title_, percent_, address_, blocks_).toUtf8());
    barShown_ = true;
}

}  // namespace nv7cli
