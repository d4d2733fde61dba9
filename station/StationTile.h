#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "dialogs/GaugeBar.h"

namespace nv7 {

// One port of the station window: what the port is doing, how far the
// update has come, the last unit's verdict and the buttons for this port.
// Eight of them share a 1024x768 screen and are read from a distance, so the
// port, the activity and the verdict are large and the rest is small.
// The caller drives it through the setters; it knows no process or protocol.
class StationTile : public QFrame {
    Q_OBJECT
  public:
    explicit StationTile(const QString& portName, const QString& alias, QWidget* parent = nullptr);

    QString PortName() const { return portName_; }

    // One line; a text longer than the room is cut in the middle and shown
    // whole in the tooltip.
    void SetActivity(const QString& text);
    // Shows the bar with "done/total ブロック  timeLeftText".
    void SetProgress(int doneBlocks, int totalBlocks, const QString& timeLeftText);
    // Hides the bar; it keeps its room so the tile does not jump.
    void ClearProgress();
    // The big OK or NG; for an NG also the failure and the advice.
    void ShowVerdict(bool ok, const QString& failureText, const QStringList& advice,
                     const QString& versionBefore, const QString& versionAfter);
    void ClearVerdict();
    // The next unit has started: the big verdict gives way (no OK may stand
    // beside a unit being written), and a small grey line keeps the last one.
    void MarkVerdictPrevious();
    void SetCounts(int ok, int ng);
    void SetRunning(bool running);
    // While the port waits for the operator to switch the R/W off and on:
    // the button that confirms it, and the tile stands out.
    void SetPowerCyclePrompt(bool waiting);

    bool IsRunning() const { return running_; }
    bool IsWaitingForPowerCycle() const { return waiting_; }
    // The colour of the tile's border and face for its state.
    QColor BorderColour() const;
    QColor FaceColour() const;

    // What a /dev/serial/by-id link is shown as: the link's own name without
    // the folder, the "usb-" every USB adapter's name starts with and the
    // "-port0" most end with. Any other text is shown as it is.
    static QString ShortAlias(const QString& alias);

    QLabel* PortLabel;
    QLabel* AliasLabel;
    QLabel* CountsLabel;
    QLabel* ActivityLabel;
    GaugeBar* ProgressBar;
    QLabel* VerdictLabel;
    QLabel* VersionLabel;
    QLabel* FailureLabel;
    QLabel* AdviceLabel;
    QPushButton* StartStopBtn;
    QPushButton* PowerCycleBtn;
    QPushButton* LogBtn;

  signals:
    void StartStopRequested();
    void PowerCycleConfirmed();
    void LogRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void ShowState();

    QString portName_;
    bool running_ = false;
    QString lastVerdict_;  // "OK", or "NG" with its failure, of the last unit
    bool waiting_ = false;
};

}  // namespace nv7
