/*
 * Builds the version dialog and draws the program icon it shows. The constructor fills the labels
 * once: the product version comes from ProductVersion(), and the firmware line from reading the
 * embedded image and working out its version and check value. If the image cannot be read, the
 * error text takes that line's place and the rest of the dialog is built as usual. Later showings
 * repeat the same texts and only reset the focus.
 */
#include "dialogs/ABOUT.h"

#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QVBoxLayout>

#include "image/EmbeddedImage.h"
#include "platform/LogFile.h"

namespace nv7 {

QString GetProductVersion() {
    return ProductVersion();
}

// Draws a white downward arrow on a blue rounded square. It paints on a QPixmap, so the GUI
// application object must exist before the first call.
QIcon ProgramIconImage() {
    QPixmap pixmap(48, 48);
    // A new pixmap's contents are undefined until it is filled; transparency keeps the area around
    // the rounded square clear.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x60), 2));
    painter.setBrush(QColor(0x30, 0x60, 0xC0));
    painter.drawRoundedRect(QRectF(6, 6, 36, 36), 4, 4);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(QPointF(24, 14), QPointF(24, 32));
    painter.drawLine(QPointF(16, 24), QPointF(24, 33));
    painter.drawLine(QPointF(32, 24), QPointF(24, 33));
    return QIcon(pixmap);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(41, 41);
    ProgramIcon->setPixmap(ProgramIconImage().pixmap(41, 41));
    ProductName = new QLabel(tr("NV7ファームウェアアップデートツール"), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(QStringLiteral("NV7Update   Version ") + GetProductVersion(), panel);
    Version->setObjectName(QStringLiteral("Version"));
    Copyright = new QLabel(tr("NV7X-K505 ファームウェア更新用"), panel);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    QFont underlined = Copyright->font();
    underlined.setUnderline(true);
    Copyright->setFont(underlined);
    Comments = new QLabel(panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Which firmware this build writes, to compare with a R/W or a release.
    QByteArray image;
    QString error;
    if (readEmbeddedImage(image, error)) {
        const QString version = ImageRomVersion(image);
        const QString crc = CheckValueText(ImageCheckValue(image));
        // An empty version gets its own wording, so that the line does not show a gap before the
        // CRC.
        Comments->setText(version.isEmpty()
                              ? tr("内蔵ファームウェア  CRC: %1").arg(crc)
                              : tr("内蔵ファームウェア %1  CRC: %2").arg(version, crc));
    } else {
        Comments->setText(error);
    }

    auto* grid = new QGridLayout(panel);
    grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1);
    grid->addWidget(Version, 1, 1);
    grid->addWidget(Copyright, 2, 1);
    grid->addWidget(Comments, 3, 1);
    grid->setHorizontalSpacing(16);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
}

// The same dialog object can be shown many times, and the focus may still be where the last
// showing left it; each showing puts it back on OK.
void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OKButton->setFocus();
}

}  // namespace nv7
