#pragma once

#include <cstdint>

class QEventLoop;

namespace nv7 {

// "Process pending events once": runs every pending window message and
// serial event. The controller's waits call it twice per pass.
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    virtual void processMessages() = 0;
    // The pause of a reply wait's pass: up to ms, running events meanwhile,
    // over as soon as received bytes have been handed in (wake). A pump
    // without an event loop of its own sleeps ms on the process clock.
    virtual void waitForMessages(std::uint32_t ms);
    // Called when received bytes have reached the controller.
    virtual void wake() {}
    // Whether received bytes end a pause early; only then may a reply wait
    // pause longer than its 10 ms pass without answering late.
    virtual bool pauseEndsOnBytes() const { return false; }
};

// QCoreApplication::processEvents(); does nothing without an application.
class QtMessagePump final : public MessagePump {
  public:
    void processMessages() override;
    void waitForMessages(std::uint32_t ms) override;
    void wake() override;
    bool pauseEndsOnBytes() const override;

  private:
    QEventLoop* waiting_ = nullptr;
    bool woken_ = false;
};

}  // namespace nv7
