#pragma once

#include <QSpinBox>
#include <cstdint>
#include <optional>

namespace tarvo {

// The encoder speed field. Its text is read later by the conversion control with rules of its
// own ("3.7" is 3, an empty field is an error), so whatever is typed stays exactly as typed:
// QAbstractSpinBox would otherwise rewrite it from the value on focus-out, Enter or showing.
// The arrows step from the number the text reads as and stop at the range's ends.
class SpeedSpinBox : public QSpinBox {
    Q_OBJECT

  public:
    explicit SpeedSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;

  protected:
    bool event(QEvent* event) override;
    int valueFromText(const QString& text) const override;
    // Plain digits, as in every other field: the locale's own digits ("١" in Arabic) would
    // be read back by the conversion's rules as no number at all.
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override;

  private:
    // The typed text as a whole number: whole-number text, or a decimal cut toward zero.
    std::optional<std::int64_t> typed_number() const;
};

}  // namespace tarvo
