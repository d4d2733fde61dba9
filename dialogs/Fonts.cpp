#include "dialogs/Fonts.h"

#include <QStringList>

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

}  // namespace nv7
