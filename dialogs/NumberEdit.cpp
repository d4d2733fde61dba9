#include "dialogs/NumberEdit.h"

#include <QLineEdit>
#include <QLocale>

namespace nv7 {

UpDownNumberEdit::UpDownNumberEdit(Format format, QWidget* parent)
    : QAbstractSpinBox(parent), format_(format) {
    setAlignment(Qt::AlignRight);
    setValue(0);
}

QString UpDownNumberEdit::format(double value) const {
    if (format_ == Format::FixedTwoDecimals)
        return QLocale::c().toString(value, 'f', 2);
    // Fixed notation: an operator reads 100000, never 1e+05.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

double UpDownNumberEdit::value() const {
    const QString text = lineEdit()->text();
    // An untouched field gives back exactly what it was given, not what its
    // rounded display would read as.
    if (text == format(value_))
        return value_;
    bool ok = false;
    const double typed = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        value_ = typed;
    return value_;
}

void UpDownNumberEdit::setValue(double value) {
    value_ = value;
    lineEdit()->setText(format(value));
}

void UpDownNumberEdit::stepBy(int steps) {
    const double step = format_ == Format::FixedTwoDecimals ? 0.01 : 1.0;
    setValue(value() + steps * step);
}

QValidator::State UpDownNumberEdit::validate(QString& input, int&) const {
    // Anything may stand in the field while it is being typed; value() keeps
    // the last number for text that is none.
    return input.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
}

}  // namespace nv7
