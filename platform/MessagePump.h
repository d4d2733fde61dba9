#pragma once

namespace nv7 {

// "Process pending events once": runs every pending window message and
// serial event. The controller's waits call it twice per 10 ms pass.
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    virtual void processMessages() = 0;
};

// QCoreApplication::processEvents(); does nothing without an application.
class QtMessagePump final : public MessagePump {
  public:
    void processMessages() override;
};

}  // namespace nv7
