/*
 * Keeps the queued clips as rows of a table model and remembers which one is being converted. A
 * clip's state is its status text: take_next turns the first waiting row into the running one,
 * show_running updates that row, and finish_running writes its last status and lets go of it. The
 * running clip is held by id rather than by row, because rows above it may be removed meanwhile.
 * Remove and Clear are handled here; the other buttons are only built and switched on or off.
 */
#include "ui/queue_page.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

#include "core/path_text.h"
#include "core/size_math.h"
#include "ui/grid_place.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace tarvo {
namespace {

// The clip column's item carries two hidden values: the full path under Qt::UserRole and the
// clip's id under this role. Lookups must therefore read that column, not the status or output
// cell.
constexpr int kIdRole = Qt::UserRole + 1;
const QString kDot = QStringLiteral(" \u00b7 ");

// The tooltip repeats the text because a narrow column cuts it in the middle.
QStandardItem* fixed_item(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setToolTip(literal_tip(text));
    return item;
}

}  // namespace

// Also the mark by which take_next and has_waiting find their rows, so no other status may read
// the same.
QString waiting_status() { return QStringLiteral("Waiting"); }

QString converting_status(const QString& progress) {
    const QString converting = QStringLiteral("Converting");
    return progress.isEmpty() ? converting : converting + kDot + progress;
}

// Only a known false adds "opaque"; an empty value compares unequal to false, so an unknown
// transparency is left unsaid, just like true.
QString done_status(std::int64_t bytes, std::optional<bool> transparent) {
    QString text = QStringLiteral("Done") + kDot + to_qstring(human_size_bytes(bytes));
    if (transparent == false) text += kDot + QStringLiteral("opaque");
    return text;
}

QString failed_status() { return QStringLiteral("Failed"); }

QString stopped_status() { return QStringLiteral("Stopped"); }

QueuePage::QueuePage(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("tab_queue"));
    set_style_name(this, STYLE_MAIN);
    QGridLayout* grid = inner_frame_grid(this, 14);
    QWidget* frame = grid->parentWidget();
    constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    auto* caption = new QLabel(
        QStringLiteral("Clips converted one after another with the Converter tab's settings."),
        frame);
    set_style_name(caption, STYLE_SUB);
    grid_place(grid, caption, {0, 0}, left, 0, 10);

    // The page is the model's parent, since a view does not take ownership of the model it is
    // given.
    model = new QStandardItemModel(0, 3, this);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("Clip"), QStringLiteral("Status"), QStringLiteral("Output")});
    view = new QTableView(frame);
    view->setObjectName(QStringLiteral("queue_view"));
    view->setModel(model);
    view->setAccessibleName(QStringLiteral("Queued clips"));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideMiddle);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->setColumnWidth(clip_column, 240);
    view->setColumnWidth(status_column, 280);
    grid_place(grid, view, {1, 0}, {}, 0, 10);

    auto* buttons = new QWidget(frame);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    add_btn = make_button("queue_add_btn", QStringLiteral("Add clips\u2026"), buttons);
    remove_btn = make_button("queue_remove_btn", QStringLiteral("Remove"), buttons);
    clear_btn = make_button("queue_clear_btn", QStringLiteral("Clear"), buttons);
    start_btn = make_button("queue_start_btn", QStringLiteral("Convert all"), buttons);
    stop_btn = make_button("queue_stop_btn", QStringLiteral("Stop"), buttons);
    // Nothing runs yet; set_busy switches this on once a queue does.
    stop_btn->setEnabled(false);
    row->addWidget(add_btn);
    row->addWidget(remove_btn);
    row->addWidget(clear_btn);
    row->addStretch(1);
    row->addWidget(start_btn);
    row->addWidget(stop_btn);
    grid_place(grid, buttons, {2, 0}, {});

    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    connect(remove_btn, &QPushButton::clicked, this, &QueuePage::remove_selected);
    connect(clear_btn, &QPushButton::clicked, this, &QueuePage::clear);
}

// The same file may be added twice: each row gets an id of its own, counted up from 1 and not
// reused after a removal.
void QueuePage::add_clips(const QStringList& paths) {
    for (const QString& path : paths) {
        QStandardItem* clip = fixed_item(QFileInfo(path).fileName());
        // Replaces the tip fixed_item set, as the cell shows the file name without its folder.
        clip->setToolTip(literal_tip(path));
        clip->setData(QVariant::fromValue<quint64>(next_id_++), kIdRole);
        clip->setData(path, Qt::UserRole);
        model->appendRow({clip, fixed_item(waiting_status()), fixed_item(QString())});
    }
}

void QueuePage::remove_selected() {
    QList<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows << index.row();
    // Highest row first, as each removal moves the rows below it up: with 1 and 3 selected,
    // removing 1 first would turn 3 into 2 and the wrong clip would go.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        if (!is_running_row(row)) model->removeRow(row);
    }
}

void QueuePage::clear() {
    // Runs from the bottom so that a removal does not shift the rows still to be visited.
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        if (!is_running_row(row)) model->removeRow(row);
    }
}

// The previous clip must have been ended with finish_running, since this overwrites the running id
// without looking at it.
std::optional<QueuePage::Clip> QueuePage::take_next() {
    for (int row = 0; row < model->rowCount(); ++row) {
        if (status_item(row)->text() != waiting_status()) continue;
        const QStandardItem* clip = model->item(row, clip_column);
        const std::uint64_t id = clip->data(kIdRole).value<quint64>();
        running_ = id;
        // The new text also takes the row out of the waiting ones, so the next call moves on to a
        // later clip.
        status_item(row)->setText(converting_status(QString()));
        return Clip{id, clip->data(Qt::UserRole).toString()};
    }
    return std::nullopt;
}

bool QueuePage::has_waiting() const {
    for (int row = 0; row < model->rowCount(); ++row) {
        if (status_item(row)->text() == waiting_status()) return true;
    }
    return false;
}

std::vector<std::filesystem::path> QueuePage::listed_files() const {
    std::vector<std::filesystem::path> files;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString path = model->item(row, clip_column)->data(Qt::UserRole).toString();
        files.push_back(path_from_utf8(path_bytes(path)));
    }
    return files;
}

// Does nothing when no clip runs or its row is not found. An empty output leaves the output cell
// alone, so progress updates keep the name shown earlier.
void QueuePage::show_running(const QString& status, const QString& output) {
    if (!running_) return;
    const int row = row_of(*running_);
    if (row < 0) return;
    QStandardItem* shown = status_item(row);
    // Progress may report the same text repeatedly; the cell is only touched when it changes.
    if (shown->text() != status) {
        shown->setText(status);
        shown->setToolTip(literal_tip(status));
    }
    if (!output.isEmpty()) {
        QStandardItem* out = model->item(row, output_column);
        out->setText(output);
        out->setToolTip(literal_tip(output));
    }
}

void QueuePage::finish_running(const QString& status, const QString& output) {
    // Must come before the reset, because show_running finds the row through the running id.
    show_running(status, output);
    running_.reset();
}

// A single conversion started from the form gives false and true: Convert all is blocked, and Stop
// stays off because there is no queue to stop.
void QueuePage::set_busy(bool queue_running, bool any_conversion) {
    start_btn->setEnabled(!any_conversion);
    stop_btn->setEnabled(queue_running);
}

// Searches afresh on each call, as a row number holds only until the next removal; -1 means the
// clip is not listed.
int QueuePage::row_of(std::uint64_t id) const {
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row, clip_column)->data(kIdRole).value<quint64>() == id) return row;
    }
    return -1;
}

// False for every row while nothing runs. The row must exist, since its item is read unchecked.
bool QueuePage::is_running_row(int row) const {
    return running_ && model->item(row, clip_column)->data(kIdRole).value<quint64>() == *running_;
}

QStandardItem* QueuePage::status_item(int row) const { return model->item(row, status_column); }

}  // namespace tarvo
