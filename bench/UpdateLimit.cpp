/*
 * Turns nv7sim's device-time line into seconds and subtracts one such reading from another, so
 * that a caller can charge a single run with its own share.
 */
#include "bench/UpdateLimit.h"

#include <QRegularExpression>

namespace nv7bench {

DeviceSeconds operator-(const DeviceSeconds& after, const DeviceSeconds& before) {
    return {after.erase - before.erase, after.program - before.program, after.other - before.other};
}

std::optional<DeviceSeconds> parseDeviceTime(const QString& line) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^device time: erase (\d+(?:\.\d+)?) s, program (\d+(?:\.\d+)?) s, other (\d+(?:\.\d+)?) s$)"));
    // Trimming lets a line that still carries its newline match the anchored pattern.
    const QRegularExpressionMatch match = pattern.match(line.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return DeviceSeconds{match.captured(1).toDouble(), match.captured(2).toDouble(),
                         match.captured(3).toDouble()};
}

}  // namespace nv7bench
