#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/SDIMAIN.h"
#include "app/Sounds.h"
#include "app/WindowOptions.h"
#include "dialogs/ABOUT.h"
#include "dialogs/Fonts.h"
#include "platform/LostOutput.h"
#include "platform/PortNames.h"
#include "platform/Signals.h"
#include "station/StationWindow.h"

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

// Prints what --help or --version asks for; false when the window is to run.
bool printInformation(const nv7::WindowOptions& options) {
    if (options.action == nv7::WindowOptions::Action::Help) {
        std::printf("%s\n", nv7::WindowUsage().toLocal8Bit().constData());
        return true;
    }
    if (options.action == nv7::WindowOptions::Action::Version) {
        std::printf("%s\n", nv7::WindowVersionLine().toLocal8Bit().constData());
        return true;
    }
    return false;
}

// What is wrong, the synopsis, and where the rest is: status 2.
int usageError(const nv7::WindowOptions& options) {
    const QString synopsis = nv7::WindowUsage().section(QLatin1Char('\n'), 0, 2);
    std::fprintf(stderr, "nv7update: %s\n%s\n(see nv7update --help)\n",
                 options.error.toLocal8Bit().constData(), synopsis.toLocal8Bit().constData());
    return 2;
}

// The station window alone: its workers do the updates.
int runStation(const nv7::WindowOptions& options) {
    nv7::SoundEffects sounds;
    sounds.Open();
    nv7::StationServices services;
    services.language = options.language;
    services.playResultSound = [&sounds](bool ok) {
        sounds.Play(ok ? nv7::Sound_ring5 : nv7::Sound_alarm1);
    };
    nv7::TStationForm station(std::move(services));
    nv7::TAboutBox about(&station);
    nv7::AboutBox = &about;
    // A station screen shows nothing else.
    station.showMaximized();
    if (options.startAll)
        station.StartAll();
    const int result = QApplication::exec();
    nv7::AboutBox = nullptr;
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A capture into a pipe whose reader goes away must not end the window
    // in the middle of an update: the write fails and the capture stops.
    nv7::IgnoreBrokenPipe();
    // --help and --version answer before Qt starts: no display is needed, and
    // no window shows.
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (printInformation(nv7::ParseWindowOptions(rawArguments, true)))
        return 0;
    // A usage error too: without a display QApplication would abort first.
    const nv7::WindowOptions early = nv7::ParseWindowOptions(nv7::WithoutQtOptions(rawArguments));
    if (early.action == nv7::WindowOptions::Action::UsageError)
        return usageError(early);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NV7Update"));
    QApplication::setApplicationVersion(nv7::GetProductVersion());
    // Ties the window to nv7update.desktop, so the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nv7update"));
    // The Japanese fonts stay in English too: the protocol log stays Japanese.
    nv7::InstallFontSubstitutions();

    // The capture outlives the window, whose closing port it records.
    // QApplication has taken Qt's own options out of the arguments by now.
    const nv7::WindowOptions options =
        nv7::ParseWindowOptions(QCoreApplication::arguments().mid(1));
    if (options.action == nv7::WindowOptions::Action::UsageError)
        return usageError(options);
    const nv7::Language language = options.language.value_or(nv7::SystemLanguage());
    if (language == nv7::Language::English)
        nv7::InstallLanguage(language);
    else
        nv7::InstallQtJapaneseTexts();
    if (options.station)
        return runStation(options);
    std::unique_ptr<nv7::WireCapture> capture;
    if (!options.capturePath.isEmpty()) {
        // The port is chosen later, in the window: a capture file that is the
        // device of any serial port present could go down the R/W's line,
        // its first lines before any port is chosen.
        for (const nv7::PortEntry& port : nv7::PortRegistry::instance().presentPorts()) {
            const QString name = nv7::PortNameOf(port.number);
            if (!nv7::IsDeviceOfPort(options.capturePath, name))
                continue;
            std::fprintf(stderr,
                         "nv7update: --capture %s: is %s, a serial port; the capture would go "
                         "down the R/W's line\n",
                         options.capturePath.toLocal8Bit().constData(),
                         name.toLocal8Bit().constData());
            return 2;
        }
        QString error;
        capture = std::make_unique<nv7::WireCapture>();
        if (!capture->openFile(options.capturePath, QStringLiteral("nv7update"), &error)) {
            std::fprintf(stderr, "nv7update: --capture: %s\n", error.toLocal8Bit().constData());
            return 2;
        }
    }
    int result = 0;
    {
        nv7::WindowServices services;
        services.capture = capture.get();
        services.engineerMenus = options.engineer;
        nv7::TRXProgAppForm form(std::move(services));
        nv7::TAboutBox about(&form);
        nv7::AboutBox = &about;
        ExitOnFirstPaint exitOnFirstPaint;
        if (qEnvironmentVariableIsSet("NV7UPDATE_EXIT_ON_FIRST_PAINT"))
            form.installEventFilter(&exitOnFirstPaint);
        form.show();
        result = QApplication::exec();
        nv7::AboutBox = nullptr;
    }
    // Its last lines may still be on their way to a slow reader.
    capture.reset();
    // 3: the capture stopped on a failed write (told on standard error).
    return result == 0 && nv7::LostOutput::Any() ? 3 : result;
}
