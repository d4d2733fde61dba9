#pragma once

#include <QAbstractSpinBox>

namespace nv7 {

// A number field with up/down arrows that holds a floating value and sets
// no minimum or maximum; the settings dialog converts the value itself.
class UpDownNumberEdit : public QAbstractSpinBox {
    Q_OBJECT
  public:
    enum class Format { Plain, FixedTwoDecimals };

    explicit UpDownNumberEdit(Format format, QWidget* parent = nullptr);

    // The value of the text as typed; the last good value while the text is
    // not a number.
    double value() const;
    void setValue(double value);

    void stepBy(int steps) override;

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString& input, int& pos) const override;

  private:
    QString format(double value) const;

    Format format_;
    mutable double value_ = 0;
};

}  // namespace nv7
