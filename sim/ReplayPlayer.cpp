/*
 * Keeps a capture as two byte streams, what the host sent and what the device replied, and
 * releases the second as the first is heard again. add fills the streams and notes for each reply
 * how many host bytes come before it and which TX line it follows. hear moves heard_ through the
 * host stream and stamps each TX line when its last byte arrives; due works out from those stamps
 * which replies go out, in capture order. The first difference sets differed_, after which hear
 * compares nothing and due releases nothing.
 */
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

ReplayPlayer::ReplayPlayer(std::string captureName) : name_(std::move(captureName)) {}

ReplayPlayer::ReplayPlayer(const std::vector<nv7::CaptureEvent>& events, std::string captureName)
    : name_(std::move(captureName)) {
    for (const nv7::CaptureEvent& event : events)
        add(event);
}

void ReplayPlayer::add(const nv7::CaptureEvent& event) {
    using Kind = nv7::CaptureEvent::Kind;
    switch (event.kind) {
        case Kind::Open:
        case Kind::Speed:
            // Holds for the TX and RX lines that follow, until the next such event. The initial 0
            // switches the speed checks off.
            speed_ = static_cast<std::uint32_t>(event.baudRate);
            break;
        case Kind::Tx:
            // hear leaves a run when heard_ reaches its end, one run at a time; it would stick at
            // a run without bytes.
            if (event.bytes.empty())
                break;
            sentBytes_.insert(sentBytes_.end(), event.bytes.begin(), event.bytes.end());
            sentMasked_.insert(sentMasked_.end(), event.masked.begin(), event.masked.end());
            lastRun_ = sentRuns_.size();
            // The end is taken after the insert, one past the run's last byte: runs of 5 and 3
            // bytes end at 5 and 8, and the second starts at 5.
            sentRuns_.push_back({event.lineNumber, speed_, sentBytes_.size()});
            runHeardAt_.emplace_back();
            lastRunMicros_ = event.micros;
            break;
        case Kind::Rx: {
            Reply reply;
            reply.begin = replyBytes_.size();
            replyBytes_.insert(replyBytes_.end(), event.bytes.begin(), event.bytes.end());
            replyMasked_.insert(replyMasked_.end(), event.masked.begin(), event.masked.end());
            reply.end = replyBytes_.size();
            reply.lineNumber = event.lineNumber;
            reply.speed = speed_;
            reply.sentBefore = sentBytes_.size();
            reply.after = lastRun_;
            // A reply stamped 50 000 microseconds after its TX line goes out 30 000 after that
            // line is heard, one stamped 12 000 after it at once. A stamp older than the TX line
            // counts as no delay, where the unsigned difference would wrap.
            const std::uint64_t delay =
                event.micros >= lastRunMicros_ ? event.micros - lastRunMicros_ : 0;
            reply.delayMicros = delay > kReadLagMicros ? delay - kReadLagMicros : 0;
            replies_.push_back(reply);
            break;
        }
        default:
            break;
    }
}

void ReplayPlayer::hear(const std::uint8_t* bytes, std::size_t count, std::uint32_t hostSpeed,
                        std::uint64_t nowMicros) {
    for (std::size_t i = 0; i < count && !differed_; ++i) {
        if (heard_ >= sentBytes_.size()) {
            differ(false, bytes[i], hostSpeed);
            break;
        }
        const std::uint32_t speed = sentRuns_[heardRun_].speed;
        const bool masked = sentMasked_[heard_];
        // An unknown speed on either side passes; two known ones must be equal.
        const bool speedOk = speed == 0 || hostSpeed == 0 || hostSpeed == speed;
        if (!speedOk || (!masked && bytes[i] != sentBytes_[heard_])) {
            differ(true, bytes[i], hostSpeed);
            break;
        }
        // A masked byte matches whatever its value. It is gathered here until an unmasked byte
        // closes the run.
        if (masked) {
            currentRun_.push_back(bytes[i]);
        } else if (!currentRun_.empty()) {
            // A lone masked byte is a SUM; a run is the code itself.
            if (currentRun_.size() > 1) {
                lastSecret_ = currentRun_;
                secretFill_ = 0;
            }
            // Overwritten first, because clear alone leaves the code bytes in the vector's
            // storage.
            std::fill(currentRun_.begin(), currentRun_.end(), 0);
            currentRun_.clear();
        }
        ++heard_;
        // Replies are timed from the last byte of the line. Bytes handed over in one call share
        // one time.
        if (heard_ == sentRuns_[heardRun_].end)
            runHeardAt_[heardRun_++] = nowMicros;
    }
}

// No value means that host bytes must still be heard, so the passing of time alone does not make
// the reply due.
std::optional<std::uint64_t> ReplayPlayer::dueAt(const Reply& reply) const {
    if (heard_ < reply.sentBefore)
        return std::nullopt;
    if (reply.after == kNone)
        return reply.delayMicros;
    const auto& heardAt = runHeardAt_[reply.after];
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
        // The first reply that is not due holds back those behind it, so replies keep their order.
        if (!at || *at > nowMicros)
            break;
        // Advanced before the speed check, so a lost reply is reported once and does not block the
        // next.
        ++nextReply_;
        if (reply.speed != 0 && hostSpeed != 0 && hostSpeed != reply.speed) {
            reports_.push_back("replay: the reply of line " + std::to_string(reply.lineNumber) +
                               " is lost: the host listens at " + std::to_string(hostSpeed) +
                               " bit/s, the capture answered at " + std::to_string(reply.speed));
            continue;
        }
        for (std::size_t i = reply.begin; i < reply.end; ++i) {
            std::uint8_t byte = replyBytes_[i];
            // Masked positions are filled from the code the host sent last, going round it: a
            // 3-byte code gives its bytes 0, 1, 2, 0 and so on. Before any code was heard they go
            // out as 0.
            if (replyMasked_[i])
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
    return !differed_ && heard_ == sentBytes_.size() && nextReply_ == replies_.size();
}

void ReplayPlayer::differ(bool expected, std::uint8_t got, std::uint32_t hostSpeed) {
    differed_ = true;
    // Here the stream is used up, so heard_ and heardRun_ lie past the end and must not serve as
    // indexes.
    if (!expected) {
        reports_.push_back("replay: first difference after the end of " + name_ +
                           ": the capture sends nothing more, got " + hexByte(got) +
                           atSpeed(hostSpeed));
        return;
    }
    const SentRun& run = sentRuns_[heardRun_];
    const bool masked = sentMasked_[heard_];
    const std::string wanted = masked ? "**" : hexByte(sentBytes_[heard_]);
    // The offset counts from the start of the TX line: heard_ 12 in a run that starts at 10 is
    // offset 2. For a masked byte the value received stays out of the report.
    reports_.push_back("replay: first difference at line " + std::to_string(run.lineNumber) +
                       " of " + name_ + ", offset " + std::to_string(heard_ - runStart(heardRun_)) +
                       ": expected " + wanted + atSpeed(run.speed) + ", got " +
                       (masked ? std::string("a byte") : hexByte(got)) + atSpeed(hostSpeed));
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
    int line = heard_ < sentBytes_.size() ? sentRuns_[heardRun_].lineNumber : 0;
    if (nextReply_ < replies_.size() && (line == 0 || replies_[nextReply_].lineNumber < line))
        line = replies_[nextReply_].lineNumber;
    return "replay: stopped before the end of " + name_ + ", at line " + std::to_string(line);
}

}  // namespace nv7sim
