#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QComboBox;
class QGridLayout;
class QPushButton;
class QWidget;

namespace tarvo {

struct GridCell {
    int row;
    int column;
    int row_span = 1;
    int column_span = 1;
};

// Puts `widget` into `cell` with `above` and `below` pixels of room inside the cell, the way
// a row's own spacing is given per widget rather than per grid.
void grid_place(QGridLayout* grid, QWidget* widget, GridCell cell, Qt::Alignment alignment,
                int above = 0, int below = 0);

// Fills `page` with one inner frame in style Main, padded by `padding` on every side, and
// returns the grid that lays out the frame's widgets.
QGridLayout* inner_frame_grid(QWidget* page, int padding);

// The width at which `widget` shows `chars` average characters of its font, given the text
// that its current size hint was made for.
int width_for_chars(const QWidget* widget, const QString& hinted_text, int chars);

// A read-only drop-down named `name` that lists `items` in order, `chars` average characters
// wide, the first item chosen.
QComboBox* make_choice_list(const char* name, const QStringList& items, int chars, QWidget* parent);

// A push button named `name` that reads `text`.
QPushButton* make_button(const char* name, const QString& text, QWidget* parent);

}  // namespace tarvo
