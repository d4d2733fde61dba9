#include "dialogs/Fonts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace nv7 {

void InstallFontSubstitutions() {
    // Both the Latin and the Japanese family names, since fontconfig reports
    // either depending on the locale.
    QFont::insertSubstitutions(
        kMinchoFamily, QStringList() << QStringLiteral("IPAMincho") << QStringLiteral("IPA明朝"));
    QFont::insertSubstitutions(kGothicFamily, QStringList() << QStringLiteral("IPAGothic")
                                                            << QStringLiteral("IPAゴシック"));
    QFont::insertSubstitutions(kPGothicFamily, QStringList() << QStringLiteral("IPAPGothic")
                                                             << QStringLiteral("IPA Pゴシック"));
}

QFont DesignFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

bool InstallQtJapaneseTexts() {
    // One for the life of the application: the translator must outlive every
    // window that uses it.
    static QTranslator* translator = nullptr;
    if (translator != nullptr)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

}  // namespace nv7
