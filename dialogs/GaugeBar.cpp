#include "dialogs/GaugeBar.h"

#include <QPainter>

namespace nv7 {

GaugeBar::GaugeBar(QWidget* parent)
    : QProgressBar(parent),
      face_(palette().color(QPalette::Button)),
      fill_(Qt::blue),
      textOverFace_(Qt::black),
      textOverFill_(Qt::white) {
    setAlignment(Qt::AlignCenter);
}

int GaugeBar::filledWidth() const {
    const qint64 span = qint64{maximum()} - minimum();
    if (span <= 0)
        return 0;
    const qint64 done = qBound<qint64>(0, qint64{value()} - minimum(), span);
    return static_cast<int>(done * width() / span);
}

// Painted here rather than by the style: a style draws the text in one
// colour, and some styles draw it beside the bar or not at all.
void GaugeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect whole = rect();
    const QRect filled(0, 0, filledWidth(), height());
    const QRect empty(filled.width(), 0, width() - filled.width(), height());
    painter.fillRect(empty, face_);
    painter.fillRect(filled, fill_);
    if (!isTextVisible())
        return;
    const QString shown = text();
    painter.setClipRect(empty);
    painter.setPen(textOverFace_);
    painter.drawText(whole, static_cast<int>(alignment()), shown);
    painter.setClipRect(filled);
    painter.setPen(textOverFill_);
    painter.drawText(whole, static_cast<int>(alignment()), shown);
}

}  // namespace nv7
