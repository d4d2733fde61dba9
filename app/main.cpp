#include <QApplication>

#include "app/SDIMAIN.h"
#include "dialogs/ABOUT.h"
#include "dialogs/Fonts.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NV7Update"));
    QApplication::setApplicationVersion(nv7::GetProductVersion());
    nv7::InstallFontSubstitutions();

    nv7::TRXProgAppForm form;
    nv7::TAboutBox about(&form);
    nv7::AboutBox = &about;
    form.show();
    const int result = QApplication::exec();
    nv7::AboutBox = nullptr;
    return result;
}
