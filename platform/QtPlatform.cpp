#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/Clock.h"
#include "platform/MessagePump.h"

namespace nv7 {

void MessagePump::waitForMessages(std::uint32_t ms) {
    processClock().sleep(ms);
}

void QtMessagePump::processMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// A reply's bytes end the pause at once instead of at the next 10 ms mark:
// at 19200 bit/s that wait would cost a programming block several percent of
// its wire time.
void QtMessagePump::waitForMessages(std::uint32_t ms) {
    if (!QCoreApplication::instance()) {
        processClock().sleep(ms);
        return;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(static_cast<int>(ms));
    QEventLoop* outer = waiting_;
    waiting_ = &loop;
    // Bytes handed in since the last pause, or waiting in the serial layer
    // now, make this pause end at once.
    QCoreApplication::processEvents();
    if (!woken_)
        loop.exec();
    woken_ = false;
    waiting_ = outer;
}

bool QtMessagePump::pauseEndsOnBytes() const {
    return QCoreApplication::instance() != nullptr;
}

void QtMessagePump::wake() {
    woken_ = true;
    if (waiting_)
        waiting_->quit();
}

}  // namespace nv7
