/*
 * Small builders for laying out a form: placing a widget in a grid cell, framing a page, and
 * making drop-downs and buttons of a given name. What they create is handed to a Qt parent or
 * layout, so callers do not delete it.
 */
#include "ui/grid_place.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/theme.h"

namespace tarvo {

void grid_place(QGridLayout* grid, QWidget* widget, GridCell cell, Qt::Alignment alignment,
                int above, int below) {
    if (above == 0 && below == 0) {
        grid->addWidget(widget, cell.row, cell.column, cell.row_span, cell.column_span, alignment);
        return;
    }
    // The box layout fills the cell and its margins make the room, so the alignment applies inside
    // the box and not to the cell.
    auto* room = new QVBoxLayout;
    room->setContentsMargins(0, above, 0, below);
    room->setSpacing(0);
    room->addWidget(widget, 0, alignment);
    grid->addLayout(room, cell.row, cell.column, cell.row_span, cell.column_span);
}

QGridLayout* inner_frame_grid(QWidget* page, int padding) {
    // This becomes the page's own layout, so the page must not have one yet.
    auto* page_box = new QVBoxLayout(page);
    page_box->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QFrame(page);
    set_style_name(inner, STYLE_MAIN);
    page_box->addWidget(inner);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(padding, padding, padding, padding);
    grid->setSpacing(0);
    return grid;
}

int width_for_chars(const QWidget* widget, const QString& hinted_text, int chars) {
    const QFontMetrics metrics = widget->fontMetrics();
    // The hint less its text leaves the widget's own trimmings. A hint of 120 with a text of 80,
    // for 10 characters of 7 pixels, gives 120 - 80 + 70 = 110.
    return widget->sizeHint().width() - metrics.horizontalAdvance(hinted_text) +
           chars * metrics.averageCharWidth();
}

QComboBox* make_choice_list(const char* name, const QStringList& items, int chars,
                            QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    QString longest;
    for (const QString& item : items) {
        combo->addItem(item);
        // Longest by character count, not by pixels; the first wins a tie.
        if (item.size() > longest.size()) longest = item;
    }
    combo->setCurrentIndex(0);
    // The hint is made for the longest item.
    combo->setFixedWidth(width_for_chars(combo, longest, chars));
    return combo;
}

QPushButton* make_button(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace tarvo
