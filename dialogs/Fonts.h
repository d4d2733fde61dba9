#pragma once

#include <QFont>
#include <QString>

namespace nv7 {

// The font names the windows are designed with. Linux has none of them, so
// InstallFontSubstitutions maps them to the IPA fonts of the same style.
inline const QString kMinchoFamily = QStringLiteral("ＭＳ 明朝");
inline const QString kGothicFamily = QStringLiteral("ＭＳ ゴシック");
inline const QString kPGothicFamily = QStringLiteral("ＭＳ Ｐゴシック");

void InstallFontSubstitutions();

// Loads Qt's own Japanese texts (the file dialog's buttons, the standard
// context menus), so the window is Japanese throughout whatever the locale.
// False when they are not installed; Qt's English ones stay then.
bool InstallQtJapaneseTexts();

// A font of the given design family and pixel size.
QFont DesignFont(const QString& family, int pixelSize);

}  // namespace nv7
