#include "cli/RepeatStation.h"

#include <QCoreApplication>
#include <QTimer>

#include "cli/ConsoleServices.h"
#include "cli/EventStream.h"
#include "cli/ExitCodes.h"
#include "flows/RepeatMode.h"
#include "platform/Signals.h"

namespace nv7cli {

namespace {

QJsonObject countFields(const nv7::RepeatCounts& counts) {
    return {{QStringLiteral("ok"), counts.ok}, {QStringLiteral("ng"), counts.ng}};
}

class ConsoleRepeatFront final : public nv7::RepeatFront {
  public:
    explicit ConsoleRepeatFront(const std::function<bool()>& updateUnit)
        : updateUnit_(updateUnit) {}

    bool UpdateUnit() override {
        EventStream::Emit(QStringLiteral("unit"));
        return updateUnit_();
    }
    void ShowRepeatState(const nv7::RepeatCounts& counts, bool awaitingNext) override {
        if (EventStream::On()) {
            if (awaitingNext)
                EventStream::EmitText(QStringLiteral("waiting"), nv7::RepeatWaitingText());
            else
                EventStream::Emit(QStringLiteral("counts"), countFields(counts));
            return;
        }
        // The counts once a unit's result is in; the wait once it has left.
        printLine(awaitingNext ? nv7::RepeatWaitingText() : nv7::RepeatStatusText(counts));
    }

  private:
    std::function<bool()> updateUnit_;
};

}  // namespace

int runRepeatStation(LinkSession& session, const QString& portName, int goneAfterSeconds,
                     const std::function<bool()>& updateUnit) {
    session.cont().CommX1().setPortName(portName);
    ConsoleRepeatFront front(updateUnit);
    nv7::RepeatTiming timing;
    timing.goneAfterMs = static_cast<std::uint32_t>(goneAfterSeconds) * 1000;
    nv7::RepeatMode repeat(session.cont(), session.pump(), front, timing);
    bool interrupted = false;
    nv7::InterruptWatch watch([&] {
        if (!interrupted)
            printError(QCoreApplication::translate(
                "RepeatStation",
                "nv7update-cli: interrupted: the repeat mode ends once the "
                "running unit has finished"));
        interrupted = true;
        repeat.RequestStop();
    });
    // The stream's heartbeat runs whenever the loop pumps: between units, and
    // in every wait of an update. A worker that stops pumping falls silent.
    // A heartbeat that cannot be written means the supervisor has gone:
    // nobody sees the units any more, so the mode ends after the running one.
    QTimer heartbeat;
    if (EventStream::On()) {
        QObject::connect(&heartbeat, &QTimer::timeout, [&repeat] {
            EventStream::Emit(QStringLiteral("alive"));
            if (standardOutputIsLost())
                repeat.RequestStop();
        });
        heartbeat.start(EventStream::kHeartbeatMs);
    }
    const nv7::RepeatCounts counts = repeat.Run(false);
    if (EventStream::On()) {
        QJsonObject fields = countFields(counts);
        fields.insert(QStringLiteral("units"), counts.ok + counts.ng);
        EventStream::Emit(QStringLiteral("end"), fields);
        return counts.ng == 0 ? kExitOk : kExitFailed;
    }
    printLine(QCoreApplication::translate("RepeatStation", "units: %1, %2")
                  .arg(counts.ok + counts.ng)
                  .arg(nv7::RepeatStatusText(counts)));
    return counts.ng == 0 ? kExitOk : kExitFailed;
}

}  // namespace nv7cli
