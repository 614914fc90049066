/*
 * Keeps the text of the field as the user typed it while still giving the arrows a number to step
 * from. Validation accepts any text and fixup changes none, and event() puts the text back after
 * the base class has handled an event that may rewrite it. Stepping, the state of the arrows and
 * the value all read the text through read_speed, falling back on value() when it holds no number.
 */
#include "ui/speed_spin_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>

#include "ui/conversion_rules.h"

namespace tarvo {
namespace {

// The test comes before the sum because signed overflow is undefined: with a at the maximum and b
// = 1, a > max - 1 holds and the maximum is returned.
std::int64_t saturating_add(std::int64_t a, int b) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if (b > 0 && a > max - b) return max;
    if (b < 0 && a < min - b) return min;
    return a + b;
}

bool rewrites_text(const QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusOut:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LocaleChange:
        case QEvent::StyleChange:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            // Other keys must pass, since putting the old text back would undo the typing.
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        default:
            return false;
    }
}

}  // namespace

SpeedSpinBox::SpeedSpinBox(QWidget* parent) : QSpinBox(parent) { setWrapping(false); }

QValidator::State SpeedSpinBox::validate(QString&, int&) const { return QValidator::Acceptable; }

void SpeedSpinBox::fixup(QString&) const {}

bool SpeedSpinBox::event(QEvent* event) {
    if (!rewrites_text(event)) return QSpinBox::event(event);
    const QString typed = lineEdit()->text();
    const bool handled = QSpinBox::event(event);
    // Set only on a difference, because setText moves the cursor to the end and clears the undo
    // history.
    if (lineEdit()->text() != typed) lineEdit()->setText(typed);
    return handled;
}

std::optional<std::int64_t> SpeedSpinBox::typed_number() const {
    return read_speed(lineEdit()->text().toStdString());
}

int SpeedSpinBox::valueFromText(const QString& text) const {
    const auto number = read_speed(text.toStdString());
    if (!number) return value();
    // Clamped while still 64 bits wide, so the cast to int cannot cut a large number.
    return static_cast<int>(std::clamp<std::int64_t>(*number, minimum(), maximum()));
}

QString SpeedSpinBox::textFromValue(int value) const { return QString::number(value); }

void SpeedSpinBox::stepBy(int steps) {
    const std::int64_t from = typed_number().value_or(value());
    const std::int64_t to =
        std::clamp<std::int64_t>(saturating_add(from, steps), minimum(), maximum());
    setValue(static_cast<int>(to));
}

QAbstractSpinBox::StepEnabled SpeedSpinBox::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    // Compares the typed number, not the stored value: with a maximum of 10, a typed 50 leaves
    // only the down arrow enabled.
    const std::int64_t now = typed_number().value_or(value());
    StepEnabled enabled = StepNone;
    if (now < maximum()) enabled |= StepUpEnabled;
    if (now > minimum()) enabled |= StepDownEnabled;
    return enabled;
}

}  // namespace tarvo
