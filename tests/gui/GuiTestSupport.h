#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/SDIMAIN.h"
#include "support/FakeServices.h"

namespace nv7test {

// Runs action on the next modal dialog of type T as soon as it is shown,
// from the event loop its exec() runs; the test never sleeps.
template <typename T>
void OnNextModal(std::function<void(T*)> action) {
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start();
}

// A main window on a scripted port, with recording message boxes and
// without the start-up search.
struct TestWindow {
    // engineerMenus: started as with --engineer.
    explicit TestWindow(bool engineerMenus = false);
    ~TestWindow();

    nv7::SimulatedClock clock;
    std::unique_ptr<nv7::ScopedProcessClock> scopedClock;
    ScriptedPort* port = nullptr;  // owned by the controller
    RecordingMessageBox messages;
    std::unique_ptr<nv7::TRXProgAppForm> form;
    // The log file chooser answers with logPath; an empty one is a cancel.
    QString logPath;
    QString suggestedLogPath;  // what the window suggested last
    int logChoices = 0;

    QStringList MemoLines() const;
};

}  // namespace nv7test
