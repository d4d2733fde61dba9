#include "sim/ReplayPlayer.h"

#include <cstdio>

namespace nv7sim {

namespace {

// A capture stamps received bytes when the tool read them, which may be at
// the end of a pause that does not read (the 50 ms between the bit-rate
// matching's 0x00 bytes): played back at that very time, they would come
// just after the tool looked. So a reply goes out this much earlier, never
// before its request is whole; the margin covers a loaded machine.
constexpr std::uint64_t kReadLagMicros = 20'000;

std::string hexByte(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string atSpeed(std::uint32_t speed) {
    return speed == 0 ? std::string() : " at " + std::to_string(speed) + " bit/s";
}

}  // namespace

ReplayPlayer::ReplayPlayer(const std::vector<nv7::CaptureEvent>& events, std::string captureName)
    : name_(std::move(captureName)) {
    using Kind = nv7::CaptureEvent::Kind;
    std::uint32_t speed = 0;
    std::optional<std::size_t> lastTx;
    std::uint64_t lastTxMicros = 0;
    for (const nv7::CaptureEvent& event : events) {
        switch (event.kind) {
            case Kind::Open:
            case Kind::Speed:
                speed = static_cast<std::uint32_t>(event.baudRate);
                break;
            case Kind::Tx: {
                if (event.bytes.empty())
                    break;
                const std::size_t index = eventEnd_.size();
                for (std::size_t i = 0; i < event.bytes.size(); ++i) {
                    sent_.push_back(
                        {event.bytes[i], event.masked[i], event.lineNumber, i, speed, index});
                }
                eventEnd_.push_back(sent_.size());
                lastTx = index;
                lastTxMicros = event.micros;
                break;
            }
            case Kind::Rx: {
                Reply reply;
                reply.bytes = event.bytes;
                reply.masked = event.masked;
                reply.lineNumber = event.lineNumber;
                reply.speed = speed;
                reply.sentBefore = sent_.size();
                reply.after = lastTx;
                const std::uint64_t delay =
                    event.micros >= lastTxMicros ? event.micros - lastTxMicros : 0;
                reply.delayMicros = delay > kReadLagMicros ? delay - kReadLagMicros : 0;
                replies_.push_back(std::move(reply));
                break;
            }
            default:
                break;
        }
    }
    eventHeardAt_.resize(eventEnd_.size());
}

void ReplayPlayer::hear(const std::uint8_t* bytes, std::size_t count, std::uint32_t hostSpeed,
                        std::uint64_t nowMicros) {
    for (std::size_t i = 0; i < count && !differed_; ++i) {
        if (heard_ >= sent_.size()) {
            differ(nullptr, bytes[i], hostSpeed);
            break;
        }
        const SentByte& expected = sent_[heard_];
        const bool speedOk = expected.speed == 0 || hostSpeed == 0 || hostSpeed == expected.speed;
        if (!speedOk || (!expected.masked && bytes[i] != expected.value)) {
            differ(&expected, bytes[i], hostSpeed);
            break;
        }
        if (expected.masked) {
            currentRun_.push_back(bytes[i]);
        } else if (!currentRun_.empty()) {
            // A lone masked byte is a SUM; a run is the code itself.
            if (currentRun_.size() > 1) {
                lastSecret_ = currentRun_;
                secretFill_ = 0;
            }
            std::fill(currentRun_.begin(), currentRun_.end(), 0);
            currentRun_.clear();
        }
        ++heard_;
        if (heard_ == eventEnd_[expected.event])
            eventHeardAt_[expected.event] = nowMicros;
    }
}

std::optional<std::uint64_t> ReplayPlayer::dueAt(const Reply& reply) const {
    if (heard_ < reply.sentBefore)
        return std::nullopt;
    if (!reply.after)
        return reply.delayMicros;
    const auto& heardAt = eventHeardAt_[*reply.after];
    if (!heardAt)
        return std::nullopt;
    return *heardAt + reply.delayMicros;
}

std::optional<std::uint64_t> ReplayPlayer::nextDueMicros() const {
    if (differed_ || nextReply_ >= replies_.size())
        return std::nullopt;
    return dueAt(replies_[nextReply_]);
}

std::vector<std::uint8_t> ReplayPlayer::due(std::uint32_t hostSpeed, std::uint64_t nowMicros) {
    std::vector<std::uint8_t> out;
    while (!differed_ && nextReply_ < replies_.size()) {
        const Reply& reply = replies_[nextReply_];
        const auto at = dueAt(reply);
        if (!at || *at > nowMicros)
            break;
        ++nextReply_;
        if (reply.speed != 0 && hostSpeed != 0 && hostSpeed != reply.speed) {
            reports_.push_back("replay: the reply of line " + std::to_string(reply.lineNumber) +
                               " is lost: the host listens at " + std::to_string(hostSpeed) +
                               " bit/s, the capture answered at " + std::to_string(reply.speed));
            continue;
        }
        for (std::size_t i = 0; i < reply.bytes.size(); ++i) {
            std::uint8_t byte = reply.bytes[i];
            if (reply.masked[i])
                byte = lastSecret_.empty() ? 0 : lastSecret_[secretFill_++ % lastSecret_.size()];
            out.push_back(byte);
        }
    }
    if (!endReported_ && finished()) {
        endReported_ = true;
        reports_.push_back("replay: end of " + name_ + " reached, every request as recorded");
    }
    return out;
}

bool ReplayPlayer::finished() const {
    return !differed_ && heard_ == sent_.size() && nextReply_ == replies_.size();
}

void ReplayPlayer::differ(const SentByte* expected, std::uint8_t got, std::uint32_t hostSpeed) {
    differed_ = true;
    if (!expected) {
        reports_.push_back("replay: first difference after the end of " + name_ +
                           ": the capture sends nothing more, got " + hexByte(got) +
                           atSpeed(hostSpeed));
        return;
    }
    const std::string wanted = expected->masked ? "**" : hexByte(expected->value);
    reports_.push_back("replay: first difference at line " + std::to_string(expected->lineNumber) +
                       " of " + name_ + ", offset " + std::to_string(expected->offset) +
                       ": expected " + wanted + atSpeed(expected->speed) + ", got " +
                       (expected->masked ? std::string("a byte") : hexByte(got)) +
                       atSpeed(hostSpeed));
    reports_.push_back("replay: no more answers");
}

std::vector<std::string> ReplayPlayer::takeReports() {
    std::vector<std::string> taken;
    taken.swap(reports_);
    return taken;
}

std::string ReplayPlayer::summary() const {
    if (differed_)
        return "replay: stopped at the first difference";
    if (finished())
        return "replay: the whole capture was played";
    // The earlier of the request not yet heard and the reply not yet sent.
    int line = heard_ < sent_.size() ? sent_[heard_].lineNumber : 0;
    if (nextReply_ < replies_.size() && (line == 0 || replies_[nextReply_].lineNumber < line))
        line = replies_[nextReply_].lineNumber;
    return "replay: stopped before the end of " + name_ + ", at line " + std::to_string(line);
}

}  // namespace nv7sim
