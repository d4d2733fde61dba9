/*
 * Builds a main window around a scripted port and a simulated clock, and reads its log back as
 * lines.
 */
#include "GuiTestSupport.h"

namespace nv7test {

TestWindow::TestWindow(bool engineerMenus) {
    scopedClock = std::make_unique<nv7::ScopedProcessClock>(clock);
    auto scripted = std::make_unique<ScriptedPort>(clock);
    port = scripted.get();
    nv7::WindowServices services;
    services.port = std::move(scripted);
    services.messageBox = &messages;
    services.pump = port;
    services.accessSettings = demoAccessSettings;
    services.startupSearch = false;
    services.engineerMenus = engineerMenus;
    services.chooseLogFile = [this](QWidget*, const QString& suggested) {
        ++logChoices;
        suggestedLogPath = suggested;
        return logPath;
    };
    form = std::make_unique<nv7::TRXProgAppForm>(std::move(services));
}

TestWindow::~TestWindow() {
    // The window goes first: its file chooser refers to logPath and the other members declared
    // after form, which would otherwise be destroyed before it.
    form.reset();
}

QStringList TestWindow::MemoLines() const {
    const QString text = form->SPTMemo->toPlainText();
    // Splitting an empty text gives one empty string, so a log without lines needs its own empty
    // list.
    return form->LogMemoOf().lineCount() == 0 ? QStringList() : text.split(QLatin1Char('\n'));
}

}  // namespace nv7test
