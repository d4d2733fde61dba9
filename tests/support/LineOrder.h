#pragma once

#include <QStringList>

namespace nv7test {

// The lines of expected in lines, in that order, others between them allowed.
inline bool showsInOrder(const QStringList& lines, const QStringList& expected) {
    qsizetype at = 0;
    for (const QString& line : expected) {
        at = lines.indexOf(line, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

}  // namespace nv7test
