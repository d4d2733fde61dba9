#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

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

// The file of "--capture FILE" or "--capture=FILE"; empty when not given.
// Other arguments are Qt's own and are left to it.
std::optional<QString> captureArgument(const QStringList& arguments, QString& error) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QLatin1String("--capture="))) {
            return argument.mid(10);
        }
        if (argument == QLatin1String("--capture")) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("--capture needs a file name");
                return std::nullopt;
            }
            return arguments[i + 1];
        }
    }
    return QString();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NV7Update"));
    QApplication::setApplicationVersion(nv7::GetProductVersion());
    // Ties the window to nv7update.desktop, so the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nv7update"));
    nv7::InstallFontSubstitutions();
    nv7::InstallQtJapaneseTexts();

    // The capture outlives the window, whose closing port it records.
    QString error;
    std::optional<QString> capturePath = captureArgument(QCoreApplication::arguments(), error);
    std::unique_ptr<nv7::WireCapture> capture;
    if (capturePath && !capturePath->isEmpty()) {
        capture = std::make_unique<nv7::WireCapture>();
        if (!capture->openFile(*capturePath, QStringLiteral("nv7update"), &error))
            capturePath.reset();
    }
    if (!capturePath) {
        std::fprintf(stderr, "nv7update: --capture: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    nv7::WindowServices services;
    services.capture = capture.get();
    nv7::TRXProgAppForm form(std::move(services));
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
