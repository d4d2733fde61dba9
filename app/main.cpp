#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>

#include "app/SDIMAIN.h"
#include "dialogs/ABOUT.h"
#include "dialogs/Fonts.h"

namespace {

// For the start-up benchmark (NV7UPDATE_EXIT_ON_FIRST_PAINT set): the program
// ends as soon as the main window has been painted once, before any port is
// searched. It ends at once rather than through the event loop, since by then
// the port dialog may be running a loop of its own.
class ExitOnFirstPaint final : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            std::fputs("first window painted\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NV7Update"));
    QApplication::setApplicationVersion(nv7::GetProductVersion());
    // Ties the window to nv7update.desktop, so the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nv7update"));
    nv7::InstallFontSubstitutions();
    nv7::InstallQtJapaneseTexts();

    nv7::TRXProgAppForm form;
    nv7::TAboutBox about(&form);
    nv7::AboutBox = &about;
    ExitOnFirstPaint exitOnFirstPaint;
    if (qEnvironmentVariableIsSet("NV7UPDATE_EXIT_ON_FIRST_PAINT"))
        form.installEventFilter(&exitOnFirstPaint);
    form.show();
    const int result = QApplication::exec();
    nv7::AboutBox = nullptr;
    return result;
}
