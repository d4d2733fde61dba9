#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QStringList>

namespace nv7 {

// The result window of an update: a big status ("OK" / "NG", or the step in
// hand) and a note, confirmed with "確認". It is shown modeless; the caller
// waits for the operator with WaitForConfirm and then closes it.
class TConfirm1Dlg : public QDialog {
    Q_OBJECT
  public:
    explicit TConfirm1Dlg(QWidget* parent = nullptr);

    void SetStatus(const QString& text) { Label1->setText(text); }
    void SetNote(const QString& text) { Label2->setText(text); }
    // The image being written; hidden when empty.
    void SetImage(const QString& text);
    // What the operator does after an NG, a line each, under the verdict;
    // hidden when empty.
    void SetAdvice(const QStringList& lines);
    void SetStatusFontSize(int points);
    void SetStatusColour(const QColor& colour);
    // "OK" in blue or "NG" in red at 72 points.
    void ShowVerdict(bool ok);
    // Brings the window to the front and lets the operator confirm.
    void EnableConfirm();
    // Runs the event loop until 確認 is pressed or the window is closed;
    // returns at once when that has already happened.
    void WaitForConfirm();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* ImageLabel;
    QLabel* AdviceLabel;
    QPushButton* OKBtn;
    int WaitConfirm = 1;

  signals:
    void confirmed();

  protected:
    void showEvent(QShowEvent* event) override;
    // Ignored until 確認 is enabled; then it confirms and closes.
    void closeEvent(QCloseEvent* event) override;
    // Escape must not hide the window behind the caller's back.
    void reject() override {}

  private:
    void OKBtnClick();
    void ClearWait();
};

// Where the result window of size goes, frame included, so that it leaves the
// owner window visible: below it, else right of it, else left, else above;
// when none fits, at the bottom of the available area, overlapping the
// owner's lower part. Always inside available as far as the size allows.
QPoint ResultWindowPosition(const QRect& owner, const QSize& size, const QRect& available);

// Where the owner and the result window go so that neither covers the other:
// the owner stays and the result window goes beside it when that fits (see
// ResultWindowPosition); otherwise the owner moves up, or left, just far
// enough for the result window below, or right of it. Only when the two do
// not fit the available area side by side either do they overlap.
struct ResultWindowPlace {
    QPoint owner;
    QPoint result;
};
ResultWindowPlace ResultWindowPlacement(const QRect& owner, const QSize& size,
                                        const QRect& available);

}  // namespace nv7
