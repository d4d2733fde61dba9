#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/WireCapture.h"

namespace nv7sim {

// The device side of a wire capture, played back: the host's bytes are
// compared, as one stream, with the bytes the capture says it sent (however
// the host splits them into writes now and however it did then); each
// received run of the capture goes out when the bytes sent before it have
// been heard, at its recorded delay after the last of them (less 20 ms, as
// the capture stamps bytes when the tool read them). A byte that
// differs, or comes at another speed, is the first difference: it is
// reported and nothing is answered any more.
class ReplayPlayer {
  public:
    // captureName: how the reports name the file. The events come with add().
    explicit ReplayPlayer(std::string captureName);
    ReplayPlayer(const std::vector<nv7::CaptureEvent>& events, std::string captureName);

    // The capture's next event, in the file's order, before the replay begins.
    void add(const nv7::CaptureEvent& event);
    // Neither a request nor a reply: nothing to play.
    bool empty() const { return sentBytes_.empty() && replies_.empty(); }

    // Bytes the host wrote, heard at its port speed (0: unknown) at nowMicros
    // since the replay began.
    void hear(const std::uint8_t* bytes, std::size_t count, std::uint32_t hostSpeed,
              std::uint64_t nowMicros);
    // The recorded replies that are due by nowMicros; a reply due while the
    // host's port runs at another speed than recorded is lost, as on a line.
    std::vector<std::uint8_t> due(std::uint32_t hostSpeed, std::uint64_t nowMicros);
    // When the next reply falls due, if one waits for nothing but time.
    std::optional<std::uint64_t> nextDueMicros() const;

    bool differed() const { return differed_; }
    // Every request heard and every reply sent.
    bool finished() const;
    // Lines for the engineer: the first difference, lost replies, the end.
    std::vector<std::string> takeReports();
    // Where the replay stands, for its last report.
    std::string summary() const;

  private:
    // The host's bytes are kept as one stream, a byte (and a bit) each, with
    // a record per TX line: a capture's traffic is nearly all requests.
    struct SentRun {
        int lineNumber;
        std::uint32_t speed;
        std::size_t end;  // in the stream
    };
    struct Reply {
        std::size_t begin, end;  // in the replies' stream
        int lineNumber;
        std::uint32_t speed;
        std::size_t sentBefore;     // bytes of the host that come before it
        std::size_t after;          // the TX line it answers; kNone before any
        std::uint64_t delayMicros;  // after that line was heard (else the start), read lag off
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void differ(bool expected, std::uint8_t got, std::uint32_t hostSpeed);
    std::optional<std::uint64_t> dueAt(const Reply& reply) const;
    std::size_t runStart(std::size_t run) const { return run == 0 ? 0 : sentRuns_[run - 1].end; }

    std::string name_;
    std::vector<std::uint8_t> sentBytes_;
    std::vector<bool> sentMasked_;
    std::vector<SentRun> sentRuns_;
    std::vector<std::optional<std::uint64_t>> runHeardAt_;  // per TX line
    std::vector<std::uint8_t> replyBytes_;
    std::vector<bool> replyMasked_;
    std::vector<Reply> replies_;
    // While the events come in: the speed, and the last TX line and its time.
    std::uint32_t speed_ = 0;
    std::size_t lastRun_ = kNone;
    std::uint64_t lastRunMicros_ = 0;
    std::size_t heard_ = 0;
    std::size_t heardRun_ = 0;  // the TX line the next byte heard belongs to
    std::size_t nextReply_ = 0;
    bool differed_ = false;
    bool endReported_ = false;
    // The code bytes the host sent in its last masked run, to fill a masked
    // echo with.
    std::vector<std::uint8_t> lastSecret_;
    std::size_t secretFill_ = 0;
    std::vector<std::uint8_t> currentRun_;
    std::vector<std::string> reports_;
};

}  // namespace nv7sim
