#include <QCoreApplication>

#include "platform/MessagePump.h"

namespace nv7 {

void QtMessagePump::processMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace nv7
