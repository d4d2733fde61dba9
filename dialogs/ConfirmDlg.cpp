/*
 * Shows an update's status and verdict in a modeless window, holds the caller until the user
 * confirms, and works out where the window goes beside its owner. WaitConfirm carries the state: 1
 * from each showing, 0 once the button or an accepted close has answered. EnableConfirm makes both
 * answers possible, since a close is refused while the button is disabled. The placement functions
 * are plain arithmetic on rectangles; they move no window and only return positions.
 */
#include "dialogs/ConfirmDlg.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/Fonts.h"

namespace nv7 {

namespace {

const QColor kMaroon(0x80, 0, 0);

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// The colour of enabled text only. Disabled text keeps the system's grey, so
// that a 確認 that cannot be pressed yet does not look pressable.
void setEnabledTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

}  // namespace

TConfirm1Dlg::TConfirm1Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Confirm1Dlg"));
    setWindowTitle(tr("マイコンへの書き込み"));
    // Set on the dialog so that children without a colour of their own, such as OKBtn, inherit it;
    // the four labels below override it.
    setEnabledTextColour(this, Qt::blue);

    Label1 = new QLabel(QStringLiteral("OK"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFixedSize(420, 110);
    QFont big(kGothicFamily);
    big.setPointSize(72);
    Label1->setFont(big);
    setTextColour(Label1, Qt::blue);

    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    QFont note = Label2->font();
    note.setPointSize(12);
    Label2->setFont(note);
    setTextColour(Label2, kMaroon);

    ImageLabel = new QLabel(this);
    ImageLabel->setObjectName(QStringLiteral("ImageLabel"));
    ImageLabel->setAlignment(Qt::AlignCenter);
    ImageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColour(ImageLabel, Qt::black);
    ImageLabel->hide();

    // As wide as the verdict, so that a long line of advice wraps instead of
    // widening the window past the screen.
    AdviceLabel = new QLabel(this);
    AdviceLabel->setObjectName(QStringLiteral("AdviceLabel"));
    AdviceLabel->setWordWrap(true);
    AdviceLabel->setFixedWidth(Label1->width());
    AdviceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont advice = AdviceLabel->font();
    advice.setPointSize(11);
    AdviceLabel->setFont(advice);
    setTextColour(AdviceLabel, Qt::black);
    AdviceLabel->hide();

    OKBtn = new QPushButton(tr("確認"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TConfirm1Dlg::OKBtnClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(Label2);
    layout->addWidget(AdviceLabel, 0, Qt::AlignHCenter);
    layout->addWidget(ImageLabel);
    layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
    setModal(false);
    WaitConfirm = 1;
}

void TConfirm1Dlg::SetImage(const QString& text) {
    ImageLabel->setText(text);
    ImageLabel->setVisible(!text.isEmpty());
}

void TConfirm1Dlg::SetAdvice(const QStringList& lines) {
    AdviceLabel->setText(lines.join(QLatin1Char('\n')));
    AdviceLabel->setVisible(!lines.isEmpty());
    // The wrapped height of the advice changes with its text, so the window is fitted to it again.
    adjustSize();
}

void TConfirm1Dlg::SetStatusFontSize(int points) {
    QFont font = Label1->font();
    font.setPointSize(points);
    Label1->setFont(font);
}

void TConfirm1Dlg::SetStatusColour(const QColor& colour) {
    setTextColour(Label1, colour);
}

void TConfirm1Dlg::ShowVerdict(bool ok) {
    // Goes back to the large size, because an earlier status text may have been given a smaller
    // one through SetStatusFontSize.
    SetStatusFontSize(72);
    SetStatus(ok ? QStringLiteral("OK") : QStringLiteral("NG"));
    SetStatusColour(ok ? QColor(Qt::blue) : QColor(Qt::red));
}

void TConfirm1Dlg::EnableConfirm() {
    raise();
    activateWindow();
    // A child counts as enabled only while its parents are, so the dialog has to be enabled as
    // well as the button; closeEvent tests that same state.
    setEnabled(true);
    OKBtn->setEnabled(true);
}

// Blocks the caller but not the program: a local event loop keeps handling events until the
// confirmation, and an answer already given returns at once. The loop also ends when the dialog is
// destroyed, so no member may be touched after exec().
void TConfirm1Dlg::WaitForConfirm() {
    if (WaitConfirm == 0)
        return;
    QEventLoop loop;
    connect(this, &TConfirm1Dlg::confirmed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TConfirm1Dlg::showEvent(QShowEvent* event) {
    // A window shown again needs a fresh answer; a 0 left from the last one would make
    // WaitForConfirm return at once.
    WaitConfirm = 1;
    QDialog::showEvent(event);
}

void TConfirm1Dlg::closeEvent(QCloseEvent* event) {
    // Until 確認 is offered the update is running: without this window it
    // would go on with no power warning and end with no verdict.
    if (!OKBtn->isEnabled()) {
        event->ignore();
        return;
    }
    ClearWait();
    event->accept();
}

void TConfirm1Dlg::OKBtnClick() {
    ClearWait();
}

void TConfirm1Dlg::ClearWait() {
    // Cleared before the signal, so that a slot run by it already sees the confirmed state.
    WaitConfirm = 0;
    emit confirmed();
}

namespace {

// x or y moved into [low, high - extent], or low when extent does not fit.
int clampInto(int value, int extent, int low, int high) {
    // The + 1 is there because QRect's right() and bottom() are the last pixel inside. With low 0,
    // high 99 and extent 30 the largest start is 70, so 90 becomes 70; an extent of 120 gives −20
    // and ends at 0.
    return std::max(low, std::min(value, high - extent + 1));
}

}  // namespace

// Tries below, right, left and above the owner, and takes the first side with room. An owner at
// 100,100 sized 600 by 400 ends at row 499, so a window 300 high would fill rows 500 to 799 and
// fits below in an area 1040 high. With no room on any side it goes to the bottom of the area,
// where it may cover the owner.
QPoint ResultWindowPosition(const QRect& owner, const QSize& size, const QRect& available) {
    const int w = size.width();
    const int h = size.height();
    const int x = clampInto(owner.left(), w, available.left(), available.right());
    const int y = clampInto(owner.top(), h, available.top(), available.bottom());
    if (owner.bottom() + 1 + h - 1 <= available.bottom())
        return {x, owner.bottom() + 1};
    if (owner.right() + 1 + w - 1 <= available.right())
        return {owner.right() + 1, y};
    if (owner.left() - w >= available.left())
        return {owner.left() - w, y};
    if (owner.top() - h >= available.top())
        return {x, owner.top() - h};
    return {x, clampInto(available.bottom(), h, available.top(), available.bottom())};
}

// Returns the owner's position first and the window's second; the owner is moved only if the
// window would otherwise overlap it and both fit together.
ResultWindowPlace ResultWindowPlacement(const QRect& owner, const QSize& size,
                                        const QRect& available) {
    const QPoint alone = ResultWindowPosition(owner, size, available);
    if (!QRect(alone, size).intersects(owner))
        return {owner.topLeft(), alone};
    const int ownerX = clampInto(owner.left(), owner.width(), available.left(), available.right());
    const int ownerY = clampInto(owner.top(), owner.height(), available.top(), available.bottom());
    if (owner.height() + size.height() <= available.height()) {
        // Owner and window are placed as one block of their combined height. In an area of 1000 by
        // 700, an owner at 100,200 sized 600 by 350 and a window of 500 by 300 make a block of
        // 650, which can start at row 50 at most: the owner goes to 100,50 and the window to
        // 100,400.
        const int top =
            clampInto(ownerY, owner.height() + size.height(), available.top(), available.bottom());
        const int x = clampInto(ownerX, size.width(), available.left(), available.right());
        return {{ownerX, top}, {x, top + owner.height()}};
    }
    // Too little height for a stack, so the same is done side by side with the combined width.
    if (owner.width() + size.width() <= available.width()) {
        const int left =
            clampInto(ownerX, owner.width() + size.width(), available.left(), available.right());
        const int y = clampInto(ownerY, size.height(), available.top(), available.bottom());
        return {{left, ownerY}, {left + owner.width(), y}};
    }
    // Neither arrangement fits, so the owner stays where it is and the overlap is accepted.
    return {owner.topLeft(), alone};
}

}  // namespace nv7
