#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <initializer_list>

#include "ui/app.h"
#include "ui/queue_page.h"
#include "ui/speed_spin_box.h"

namespace tarvo {
namespace {

// A shortcut of the whole window that presses `button`, which does nothing while the button
// is disabled.
void press_on(App* app, const QKeySequence& keys, QPushButton* button) {
    auto* shortcut = new QShortcut(keys, app);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
}

void chain_tab_order(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

}  // namespace

void App::_build_keyboard() {
    press_on(this, QKeySequence(Qt::CTRL | Qt::Key_O), browse_input_btn);
    press_on(this, QKeySequence(Qt::CTRL | Qt::Key_Return), start_btn);
    // The Enter of the number block is another key to the toolkit.
    press_on(this, QKeySequence(Qt::CTRL | Qt::Key_Enter), start_btn);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // At most one of them is enabled: a queue and a single conversion never run together.
        if (tab_queue->stop_btn->isEnabled()) {
            tab_queue->stop_btn->click();
        } else {
            stop_btn->click();
        }
    });
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &App::close);
    auto* remove = new QShortcut(QKeySequence(QKeySequence::Delete), tab_queue->view);
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, tab_queue->remove_btn, &QPushButton::click);

    const struct {
        QPushButton* button;
        const char* tip;
    } tips[] = {
        {browse_input_btn, "Choose the clip to convert (Ctrl+O)"},
        {browse_folder_btn, "Choose the folder the WebM file goes into"},
        {preview_btn, "Show the frame sizes, bitrates and estimated output size"},
        {calculate_btn, "Write the bitrate that meets the target size into its field"},
        {start_btn, "Convert the clip with these settings (Ctrl+Return)"},
        {stop_btn, "Stop the running conversion (Escape)"},
        {apply_preset_btn, "Fill the Converter form with this preset"},
        {tab_queue->add_btn, "Add clips to the queue"},
        {tab_queue->remove_btn, "Remove the selected clips (Delete)"},
        {tab_queue->clear_btn, "Remove every clip that is not converting"},
        {tab_queue->start_btn, "Convert every waiting clip with the Converter form's settings"},
        {tab_queue->stop_btn, "Stop the clip that is converting; the others keep waiting (Escape)"},
    };
    for (const auto& tip : tips) tip.button->setToolTip(QString::fromUtf8(tip.tip));

    // The form's reading order: row by row, left to right, then the log.
    chain_tab_order({input_var, browse_input_btn, output_var, folder_var, browse_folder_btn,
                     keep_res_var, res_combo, speed_spin, use_target_var, target_entry, preview_btn,
                     vbit_entry, abit_entry, twopass_var, rowmt_var, calculate_btn, start_btn,
                     stop_btn, log_text});
    // Tab leaves the log and the preset's description instead of typing into them.
    log_text->setTabChangesFocus(true);
    preset_info->setTabChangesFocus(true);
    chain_tab_order({preset_combo, apply_preset_btn, preset_info});
    // The arrows move through the list; Tab goes on to its buttons, as everywhere else.
    tab_queue->view->setTabKeyNavigation(false);
    chain_tab_order({tab_queue->view, tab_queue->add_btn, tab_queue->remove_btn,
                     tab_queue->clear_btn, tab_queue->start_btn, tab_queue->stop_btn});
}

}  // namespace tarvo
