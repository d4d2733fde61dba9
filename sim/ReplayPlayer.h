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
    // captureName: how the reports name the file.
    ReplayPlayer(const std::vector<nv7::CaptureEvent>& events, std::string captureName);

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
    struct SentByte {
        std::uint8_t value;
        bool masked;
        int lineNumber;
        std::size_t offset;  // in its line
        std::uint32_t speed;
        std::size_t event;  // index of its TX event
    };
    struct Reply {
        std::vector<std::uint8_t> bytes;
        std::vector<bool> masked;
        int lineNumber;
        std::uint32_t speed;
        std::size_t sentBefore;            // bytes of the host that come before it
        std::optional<std::size_t> after;  // the TX event it answers
        std::uint64_t delayMicros;  // after that event was heard (else the start), read lag off
    };

    void differ(const SentByte* expected, std::uint8_t got, std::uint32_t hostSpeed);
    std::optional<std::uint64_t> dueAt(const Reply& reply) const;

    std::string name_;
    std::vector<SentByte> sent_;
    std::vector<Reply> replies_;
    std::vector<std::optional<std::uint64_t>> eventHeardAt_;  // per TX event
    std::vector<std::size_t> eventEnd_;                       // per TX event: stream end
    std::size_t heard_ = 0;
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
