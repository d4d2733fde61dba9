/*
 * Draws one port's tile and turns the operator's clicks into signals. The setters fill the labels
 * and the bar, while the running and waiting flags go through ShowState, which sets the buttons
 * and asks for a repaint in the colours of BorderColour and FaceColour. A verdict lives from
 * ShowVerdict until ClearVerdict or MarkVerdictPrevious; its short form in lastVerdict_ outlasts
 * the clearing, so that it can be shown in grey while the next unit runs. The tile changes no
 * state on a click: the receiver of the signal calls the setters.
 */
#include "station/StationTile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/Fonts.h"

namespace nv7 {

namespace {

// Sizes in points: the port, the activity and the verdict are read from two
// metres, the rest from the operator's seat.
constexpr int kPortPoints = 14;
constexpr int kCountsPoints = 12;
constexpr int kActivityPoints = 12;
constexpr int kVerdictPoints = 30;
constexpr int kSmallPoints = 9;
constexpr int kBorderWidth = 3;

const QColor kMaroon(0x80, 0, 0);
const QColor kIdleBorder(0xa0, 0xa0, 0xa0);
const QColor kRunningBorder(0x2e, 0x7d, 0x32);
const QColor kRunningFace(0xe8, 0xf5, 0xe9);
const QColor kWaitingBorder(0xe6, 0x8a, 0x00);
const QColor kWaitingFace(0xff, 0xf0, 0xc0);

QFont sized(const QFont& base, int points, bool bold = false) {
    QFont font = base;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A label that shows as much of its text as its width allows, cut in the
// middle: by-id names differ from each other at both ends. It takes the room
// the others leave rather than asking for its whole text, so that a long
// text never widens the tile past its half of the screen.
class ElidingLabel : public QLabel {
  public:
    explicit ElidingLabel(QWidget* parent) : QLabel(parent) {
        // Ignored makes the layout disregard the width of the text. That also keeps Elide() from
        // feeding back into the layout: a new cut text does not change the width the label gets.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // The whole text stays in the tooltip.
    void SetFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        Elide();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cut anew from full_, not from the text on show, so a label that grows wider gets its
        // lost middle back.
        Elide();
    }

    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The cut depends on the font's metrics. The constructor of StationTile needs this, as it
        // sets the alias text first and the small font after it.
        if (event->type() == QEvent::FontChange)
            Elide();
    }

  private:
    void Elide() {
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width()));
    }

    QString full_;
};

QPushButton* tileButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Reached with the Tab key but not focused by a click, so clicking a tile's button leaves the
    // keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

// Cuts fixed pieces off both ends of a by-id link: "/dev/serial/by-id/usb-Adapter_A1-if01-port0"
// loses the folder, then "usb-" (4 characters), then "-port0" (6), and becomes "Adapter_A1-if01".
// A name ending in "-port1" keeps its ending, so the ports of one interface stay distinct. A path
// outside the folder, such as "/dev/ttyUSB0", and an empty text come back unchanged.
QString StationTile::ShortAlias(const QString& alias) {
    static const QString folder = QStringLiteral("/dev/serial/by-id/");
    if (!alias.startsWith(folder))
        return alias;
    QString name = alias.mid(folder.size());
    if (name.startsWith(QStringLiteral("usb-")))
        name.remove(0, 4);
    // The system numbers an adapter's ports by interface ("-if01"); the port
    // within it is nearly always 0 and says nothing.
    if (name.endsWith(QStringLiteral("-port0")))
        name.chop(6);
    return name;
}

StationTile::StationTile(const QString& portName, const QString& alias, QWidget* parent)
    : QFrame(parent), portName_(portName) {
    setObjectName(QStringLiteral("StationTile"));
    // paintEvent draws the border itself, so the frame must not add one.
    setFrameShape(QFrame::NoFrame);
    // Leaves 6 pixels at the sides and 5 at top and bottom, more than the 3 of the border, so that
    // no child widget covers it.
    setContentsMargins(kBorderWidth + 3, kBorderWidth + 2, kBorderWidth + 3, kBorderWidth + 2);
    setToolTip(tr("クリックするとこのポートのログを表示します"));
    const QFont base = font();

    PortLabel = new QLabel(portName, this);
    PortLabel->setObjectName(QStringLiteral("PortLabel"));
    PortLabel->setFont(sized(base, kPortPoints, true));
    auto* aliasLabel = new ElidingLabel(this);
    aliasLabel->SetFullText(ShortAlias(alias));
    AliasLabel = aliasLabel;
    AliasLabel->setObjectName(QStringLiteral("AliasLabel"));
    AliasLabel->setFont(sized(base, kSmallPoints));
    AliasLabel->setVisible(!alias.isEmpty());
    CountsLabel = new QLabel(this);
    CountsLabel->setObjectName(QStringLiteral("CountsLabel"));
    CountsLabel->setFont(sized(base, kCountsPoints, true));

    // SetActivity casts this pointer back to ElidingLabel, so the label has to be made as one
    // although the member is a plain QLabel.
    ActivityLabel = new ElidingLabel(this);
    ActivityLabel->setObjectName(QStringLiteral("ActivityLabel"));
    ActivityLabel->setFont(sized(base, kActivityPoints));

    ProgressBar = new GaugeBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFont(sized(base, kSmallPoints + 1));
    ProgressBar->setFixedHeight(QFontMetrics(ProgressBar->font()).height() + 6);
    QSizePolicy keepRoom = ProgressBar->sizePolicy();
    // A hidden widget normally gives up its place in the layout; this keeps the row's height while
    // ClearProgress has the bar hidden.
    keepRoom.setRetainSizeWhenHidden(true);
    ProgressBar->setSizePolicy(keepRoom);

    FailureLabel = new QLabel(this);
    FailureLabel->setObjectName(QStringLiteral("FailureLabel"));
    FailureLabel->setFont(sized(base, kSmallPoints + 1, true));
    setTextColour(FailureLabel, kMaroon);

    // The same big verdict as the result window, in its family and colours.
    VerdictLabel = new QLabel(this);
    VerdictLabel->setObjectName(QStringLiteral("VerdictLabel"));
    VerdictLabel->setAlignment(Qt::AlignCenter);
    QFont verdict(kGothicFamily);
    verdict.setPointSize(kVerdictPoints);
    verdict.setBold(true);
    VerdictLabel->setFont(verdict);
    // Reserves the width of the big "NG" even while the verdict is cleared, so the column does not
    // collapse between units.
    VerdictLabel->setMinimumWidth(QFontMetrics(verdict).horizontalAdvance(QStringLiteral("NG")) +
                                  8);
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setAlignment(Qt::AlignCenter);
    VersionLabel->setFont(sized(base, kSmallPoints));

    AdviceLabel = new QLabel(this);
    AdviceLabel->setObjectName(QStringLiteral("AdviceLabel"));
    AdviceLabel->setWordWrap(true);
    AdviceLabel->setFont(sized(base, kSmallPoints));

    // Made without a text: ShowState at the end of the constructor writes the one that fits
    // running_.
    StartStopBtn = tileButton(QString(), QStringLiteral("StartStopBtn"), this);
    connect(StartStopBtn, &QPushButton::clicked, this, &StationTile::StartStopRequested);
    PowerCycleBtn = tileButton(tr("電源再投入完了"), QStringLiteral("PowerCycleBtn"), this);
    connect(PowerCycleBtn, &QPushButton::clicked, this, &StationTile::PowerCycleConfirmed);
    LogBtn = tileButton(tr("ログ"), QStringLiteral("LogBtn"), this);
    connect(LogBtn, &QPushButton::clicked, this, &StationTile::LogRequested);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(PortLabel);
    header->addWidget(AliasLabel, 1);
    header->addWidget(CountsLabel);

    auto* verdictColumn = new QVBoxLayout;
    verdictColumn->setSpacing(0);
    verdictColumn->addWidget(VerdictLabel, 1);
    verdictColumn->addWidget(VersionLabel);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(3);
    buttons->addWidget(StartStopBtn);
    buttons->addWidget(PowerCycleBtn);
    buttons->addWidget(LogBtn);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    // Row 0 is the header and row 4 the advice, both across all three columns. Between them column
    // 0 holds activity, bar and failure, and the verdict and the buttons each span rows 1 to 3.
    // Column 0 takes the spare width and row 4 the spare height.
    grid->addLayout(header, 0, 0, 1, 3);
    grid->addWidget(ActivityLabel, 1, 0);
    grid->addWidget(ProgressBar, 2, 0);
    grid->addWidget(FailureLabel, 3, 0);
    grid->addLayout(verdictColumn, 1, 1, 3, 1);
    grid->addLayout(buttons, 1, 2, 3, 1);
    grid->addWidget(AdviceLabel, 4, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(4, 1);

    SetCounts(0, 0);
    ClearProgress();
    ClearVerdict();
    PowerCycleBtn->hide();
    ShowState();
}

void StationTile::SetActivity(const QString& text) {
    static_cast<ElidingLabel*>(ActivityLabel)->SetFullText(text);
}

void StationTile::SetProgress(int doneBlocks, int totalBlocks, const QString& timeLeftText) {
    // Keeps the range from being empty when no total is known: 0 of 0 gives the range 0 to 1 with
    // the value 0. The text shows the numbers as given, so 12 of 10 fills the bar to 10 but reads
    // "12/10".
    const int total = std::max(totalBlocks, 1);
    ProgressBar->setRange(0, total);
    ProgressBar->setValue(std::clamp(doneBlocks, 0, total));
    QString text = tr("%1/%2 ブロック").arg(doneBlocks).arg(totalBlocks);
    if (!timeLeftText.isEmpty())
        text += QStringLiteral("  ") + timeLeftText;
    ProgressBar->setFormat(text);
    ProgressBar->show();
}

void StationTile::ClearProgress() {
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ProgressBar->setFormat(QString());
    ProgressBar->hide();
}

void StationTile::ShowVerdict(bool ok, const QString& failureText, const QStringList& advice,
                              const QString& versionBefore, const QString& versionAfter) {
    VerdictLabel->setText(ok ? QStringLiteral("OK") : QStringLiteral("NG"));
    setTextColour(VerdictLabel, ok ? QColor(Qt::blue) : QColor(Qt::red));
    // Kept for MarkVerdictPrevious: "OK", a bare "NG" when no failure text came, or "NG" followed
    // by that text.
    lastVerdict_ =
        ok || failureText.isEmpty() ? VerdictLabel->text() : QStringLiteral("NG  ") + failureText;
    // MarkVerdictPrevious may have turned this label grey for the unit before.
    setTextColour(FailureLabel, kMaroon);
    FailureLabel->setText(ok ? QString() : failureText);
    FailureLabel->setVisible(!ok && !failureText.isEmpty());
    AdviceLabel->setText(ok ? QString() : advice.join(QLatin1Char(' ')));
    AdviceLabel->setVisible(!ok && !advice.isEmpty());
    // Two lines, so that the column stays as narrow as the verdict.
    const QString before = versionBefore.isEmpty() ? QStringLiteral("?") : versionBefore;
    const QString after = versionAfter.isEmpty() ? QStringLiteral("?") : versionAfter;
    // One known version is enough to show the label, with "?" for the other: an empty before and
    // an after of "1.20" give "?" above "→ 1.20". With neither known the label is hidden.
    const bool anyVersion = !versionBefore.isEmpty() || !versionAfter.isEmpty();
    VersionLabel->setText(anyVersion ? before + QStringLiteral("\n→ ") + after : QString());
    VersionLabel->setVisible(anyVersion);
}

void StationTile::ClearVerdict() {
    VerdictLabel->clear();
    FailureLabel->clear();
    FailureLabel->hide();
    AdviceLabel->clear();
    AdviceLabel->hide();
    VersionLabel->clear();
    VersionLabel->hide();
}

void StationTile::MarkVerdictPrevious() {
    // ClearVerdict leaves lastVerdict_ alone, so a unit that ends without a verdict does not erase
    // the one before it.
    const QString last = lastVerdict_;
    ClearVerdict();
    // Before the first verdict there is nothing to recall, and the tile just stays cleared.
    if (last.isEmpty())
        return;
    setTextColour(FailureLabel, QColor(Qt::darkGray));
    FailureLabel->setText(tr("前回: %1").arg(last));
    FailureLabel->show();
}

void StationTile::SetCounts(int ok, int ng) {
    CountsLabel->setText(tr("OK %1 / NG %2").arg(ok).arg(ng));
}

void StationTile::SetRunning(bool running) {
    running_ = running;
    ShowState();
}

void StationTile::SetPowerCyclePrompt(bool waiting) {
    waiting_ = waiting;
    ShowState();
}

QColor StationTile::BorderColour() const {
    // Waiting is tested before running, here and in FaceColour, so that a port which needs the
    // operator stands out even while its worker runs.
    if (waiting_)
        return kWaitingBorder;
    return running_ ? kRunningBorder : kIdleBorder;
}

QColor StationTile::FaceColour() const {
    if (waiting_)
        return kWaitingFace;
    return running_ ? kRunningFace : palette().color(QPalette::Window);
}

// Brings the buttons in line with both flags. The colours are not stored: update() schedules a
// paintEvent, which asks for them again.
void StationTile::ShowState() {
    StartStopBtn->setText(running_ ? tr("停止") : tr("開始"));
    PowerCycleBtn->setVisible(waiting_);
    update();
}

void StationTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FaceColour());
    QPen pen(BorderColour());
    pen.setWidth(kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The pen is centred on the line, so the rectangle moves in by 3 / 2 = 1 pixel, and by one
    // more at right and bottom because drawRect draws one pixel past the width. On a tile 100
    // pixels wide the lines lie at 1 and 98 and cover pixels 0 to 2 and 97 to 99.
    const int inset = kBorderWidth / 2;
    painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

// The labels pass their clicks on; the buttons keep theirs.
void StationTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the tile before the release opens no log, and the right button
    // stays free for the context menu.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit LogRequested();
    QFrame::mouseReleaseEvent(event);
}

}  // namespace nv7
