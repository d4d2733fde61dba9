/*
 * Looks up host-link speeds and boot bit rates in the two constant tables and turns those tables
 * into captions, number lists and sentences. Lookups return pointers into the tables themselves,
 * so callers never free them, and a value without a row gives nullptr or -1. Nothing here keeps
 * state, so calls may come in any order.
 */
#include "link/LinkSpeeds.h"

#include <algorithm>

namespace nv7 {

namespace {

// A template because the two tables differ in row type and length; a row needs only a
// bitsPerSecond field.
template <typename Rows>
std::vector<std::int32_t> valuesOf(const Rows& rows) {
    std::vector<std::int32_t> speeds;
    for (const auto& row : rows)
        speeds.push_back(row.bitsPerSecond);
    return speeds;
}

template <typename Rows>
QStringList captions(const Rows& rows) {
    QStringList items;
    for (const auto& row : rows)
        items << QLatin1String(row.caption);
    return items;
}

}  // namespace

const LinkSpeed* FindLinkSpeed(std::int32_t bitsPerSecond) {
    const int index = LinkSpeedIndexOf(bitsPerSecond);
    return index < 0 ? nullptr : &kLinkSpeeds[static_cast<std::size_t>(index)];
}

const LinkSpeed* LinkSpeedOfIndex(int index) {
    // The sign is tested first: cast to size_t, -1 would become a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= kLinkSpeeds.size())
        return nullptr;
    return &kLinkSpeeds[static_cast<std::size_t>(index)];
}

int LinkSpeedIndexOf(std::int32_t bitsPerSecond) {
    for (std::size_t i = 0; i < kLinkSpeeds.size(); ++i) {
        if (kLinkSpeeds[i].bitsPerSecond == bitsPerSecond)
            return static_cast<int>(i);
    }
    return -1;
}

const BootBitRate* FindBootBitRate(std::int32_t bitsPerSecond) {
    for (const BootBitRate& rate : kBootBitRates) {
        if (rate.bitsPerSecond == bitsPerSecond)
            return &rate;
    }
    return nullptr;
}

// Sorts pointers to the rows, since the table is constant and its own order is the dialog's.
// OnePort gives 19200, 115200, 38400, 9600; AllPorts gives 9600, 19200, 38400, 115200.
std::vector<std::int32_t> ProbeOrder(SpeedSearch search) {
    std::vector<const LinkSpeed*> rows;
    for (const LinkSpeed& speed : kLinkSpeeds)
        rows.push_back(&speed);
    auto place = [search](const LinkSpeed* speed) {
        return search == SpeedSearch::OnePort ? speed->onePortProbe : speed->allPortsProbe;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const LinkSpeed* a, const LinkSpeed* b) { return place(a) < place(b); });
    std::vector<std::int32_t> speeds;
    for (const LinkSpeed* speed : rows)
        speeds.push_back(speed->bitsPerSecond);
    return speeds;
}

QStringList LinkSpeedCaptions() {
    return captions(kLinkSpeeds);
}

QStringList BootBitRateCaptions() {
    return captions(kBootBitRates);
}

std::vector<std::int32_t> LinkSpeedValues() {
    return valuesOf(kLinkSpeeds);
}

std::vector<std::int32_t> BootBitRateValues() {
    return valuesOf(kBootBitRates);
}

QString SpeedSentence(const std::vector<std::int32_t>& speeds, const QString& lastSeparator,
                      std::int32_t defaultSpeed) {
    QString text;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        // The last separator replaces the comma, so two speeds read "9600 or 19200" and a single
        // speed gets no separator. An empty list gives an empty text.
        if (i > 0)
            text += i + 1 == speeds.size() ? lastSeparator : QStringLiteral(", ");
        text += QString::number(speeds[i]);
        // The declared default of 0 equals no speed in either table, so their lists come out
        // unmarked.
        if (speeds[i] == defaultSpeed)
            text += QStringLiteral(" (default)");
    }
    return text;
}

QString LinkSpeedList() {
    return SpeedSentence(LinkSpeedValues(), QStringLiteral(" or "));
}

QString BootBitRateList() {
    return SpeedSentence(BootBitRateValues(), QStringLiteral(" or "));
}

}  // namespace nv7
