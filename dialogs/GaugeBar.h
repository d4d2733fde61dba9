#pragma once

#include <QColor>
#include <QProgressBar>

namespace nv7 {

// The main window's gauge: a bar that fills from the left, with its
// percentage drawn so that it reads over both parts. The text is drawn
// twice, each time clipped to one part: dark over the empty face, light over
// the filled one. A single colour is lost on one part or the other.
class GaugeBar : public QProgressBar {
  public:
    explicit GaugeBar(QWidget* parent = nullptr);

    QColor faceColor() const { return face_; }
    QColor fillColor() const { return fill_; }
    QColor textOverFace() const { return textOverFace_; }
    QColor textOverFill() const { return textOverFill_; }

    // The width of the filled part, in pixels from the left edge.
    int filledWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor face_;
    QColor fill_;
    QColor textOverFace_;
    QColor textOverFill_;
};

}  // namespace nv7
