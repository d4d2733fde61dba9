#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "cli/ConsoleOperator.h"
#include "flows/UpdateSequence.h"
#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"
#include "platform/MessagePump.h"

namespace nv7cli {

// Thrown when nobody can answer the power-cycle prompt: going on would
// restore the link of a R/W that may never have been switched off and on.
// The update's error guard turns it into NG.
class PowerCycleUnanswered : public std::runtime_error {
  public:
    PowerCycleUnanswered() : std::runtime_error("power-cycle prompt unanswered") {}
};

// The session's message pump, which can break off what runs on it: after
// breakOff() the next return from the pump throws nv7::UpdateBrokenOff, once
// for each breakOff(), so a second interrupt breaks off the restore that
// follows the first. The throw comes after the events have run, so it never
// crosses Qt's event loop.
class BreakablePump final : public nv7::MessagePump {
  public:
    explicit BreakablePump(nv7::MessagePump& inner) : inner_(inner) {}

    void processMessages() override;
    void waitForMessages(std::uint32_t ms) override;
    void wake() override { inner_.wake(); }
    bool pauseEndsOnBytes() const override { return inner_.pauseEndsOnBytes(); }

    // Also ends a pause under way.
    void breakOff();

  private:
    void throwIfBrokenOff();

    nv7::MessagePump& inner_;
    bool asked_ = false;
};

// The operator's interrupt during an update: says so, and breaks off what
// runs on the pump (the search, a part of the update sequence).
void breakOffUpdate(BreakablePump& pump);

// The windows around the update, on a console: the result window's texts as
// step lines, the verdict as a line of its own, the power-cycle prompt on
// standard input. Nothing waits for 確認 and nothing plays.
class ConsoleUpdateUi final : public nv7::UpdateUi {
  public:
    // Reads one answer line; nothing at end of input.
    using LineReader = std::function<std::optional<QString>()>;

    ConsoleUpdateUi(ConsoleOperator& console, nv7::MessagePump& pump, bool assumeYes,
                    LineReader reader);

    void ProcessMessages() override { pump_.processMessages(); }
    void OpenResultWindow() override;
    void SetResultStatus(const QString& text) override { ShowChanged(status_, text); }
    void SetResultNote(const QString& text) override { ShowChanged(note_, text); }
    void ShowVerdict(bool ok) override;
    void WaitForConfirm() override {}
    void CloseResultWindow() override {}
    void AskPowerCycle() override;
    void PlayResultSound(bool) override {}
    // The advice goes to the log already; the event stream also gives it on
    // its own, for a supervisor's tile.
    void ShowResultAdvice(nv7::FailureClass failClass, const QStringList& lines) override;

  private:
    void ShowChanged(QString& shown, const QString& text);

    ConsoleOperator& console_;
    nv7::MessagePump& pump_;
    bool assumeYes_;
    LineReader reader_;
    QString status_;
    QString note_;
};

// Reads a line from standard input, without its line end.
std::optional<QString> readStandardInputLine();

}  // namespace nv7cli
