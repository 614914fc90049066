/*
 * Shows a frame of the chosen clip beside the frame at the same time in the WebM made from it,
 * both steered by one slider. Changes of the input field end in _set_clip and new conversions
 * arrive through show_conversion; these settle in _files which file each pane shows, then ask
 * through _request, with one fetcher per pane. Results come back later through the event loop to
 * _take, which drops a frame whose file its pane no longer shows. The clip's frames also bring the
 * duration, and the slider stays disabled until that is known.
 */
#include "ui/look_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/number_text.h"
#include "core/path_text.h"
#include "ui/conversion_rules.h"
#include "ui/frame_fetcher.h"
#include "ui/frame_pane.h"
#include "ui/grid_place.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace tarvo {
namespace fs = std::filesystem;

namespace {

// The slider moves in hundredths of a second.
constexpr int kSteps = 100;

struct BackdropChoice {
    const char* label;
    Backdrop backdrop;
};
// The combo box is filled in this order and its index picks the entry here, so the two stay in
// step by themselves.
constexpr BackdropChoice kBackdrops[] = {
    {"Checkerboard", Backdrop::checker},
    {"Black", Backdrop::black},
    {"White", Backdrop::white},
    {"Chroma green", Backdrop::green},
};

// A clip as the job names its input, so that the two compare equal.
std::string clip_key(const fs::path& clip) { return utf8_of(fs::path(clip).make_preferred()); }

QLabel* make_title(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    set_style_name(label, STYLE_SUB);
    return label;
}

}  // namespace

// Reads `input` without owning it. The widgets are built first, since the _set_clip at the end
// already writes into them.
LookPage::LookPage(QLineEdit* input, QWidget* parent) : QFrame(parent), _input(input) {
    setObjectName(QStringLiteral("tab_look"));
    set_style_name(this, STYLE_MAIN);
    _build();

    // A frame is handed over by a queued call, so _take runs in the page's own thread and touches
    // the widgets there.
    for (const Pane pane : {source_pane, output_pane}) {
        _fetchers[pane] = std::make_unique<FrameFetcher>([this, pane](FetchedFrame frame) {
            // The fetcher is shut down before the page goes, so the page is here to post to;
            // Qt drops whatever is still queued for it when it goes.
            QMetaObject::invokeMethod(
                this, [this, pane, frame] { _take(pane, frame); }, Qt::QueuedConnection);
        });
    }

    _input_pause = new QTimer(this);
    _input_pause->setSingleShot(true);
    connect(_input_pause, &QTimer::timeout, this, &LookPage::_follow_input);
    // Qt tells of a typed change before it tells of the change itself.
    connect(_input, &QLineEdit::textEdited, this, [this] { _typed = true; });
    // Typing restarts the pause, so a path typed letter by letter is followed once, after the last
    // key. Text set by the program is followed at once.
    connect(_input, &QLineEdit::textChanged, this, [this] {
        if (_typed) {
            _input_pause->start(typing_pause_ms);
        } else {
            // Drops the pause of earlier typing, which would follow the same text a second time.
            _input_pause->stop();
            _follow_input();
        }
        // Cleared after each change, or the next one made by the program would count as typed.
        _typed = false;
    });
    // The program may end without taking the window down (a job still running); no ffmpeg
    // of this page goes on after it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &LookPage::_shut_down);

    _set_clip(std::nullopt);
}

LookPage::~LookPage() { _shut_down(); }

// May run twice, at aboutToQuit and again from the destructor.
void LookPage::_shut_down() {
    for (auto& fetcher : _fetchers) {
        if (fetcher) fetcher->shut_down();
    }
}

void LookPage::_build() {
    QGridLayout* grid = inner_frame_grid(this, 10);
    QWidget* frame = grid->parentWidget();
    grid->setHorizontalSpacing(10);

    grid_place(grid, make_title("Clip", frame), {0, 0}, Qt::AlignLeft | Qt::AlignVCenter, 0, 6);
    grid_place(grid, make_title("WebM", frame), {0, 1}, Qt::AlignLeft | Qt::AlignVCenter, 0, 6);
    look_source = new FramePane(frame);
    look_source->setObjectName(QStringLiteral("look_source"));
    grid->addWidget(look_source, 1, 0);
    look_output = new FramePane(frame);
    look_output->setObjectName(QStringLiteral("look_output"));
    grid->addWidget(look_output, 1, 1);

    auto* time_row = new QHBoxLayout;
    time_row->setContentsMargins(0, 10, 0, 0);
    time_row->setSpacing(10);
    look_time = new QSlider(Qt::Horizontal, frame);
    look_time->setObjectName(QStringLiteral("look_time"));
    look_time->setRange(0, 0);
    look_time->setSingleStep(1);
    look_time->setPageStep(kSteps);
    look_time->setAccessibleName(QStringLiteral("Time in the clip"));
    time_row->addWidget(look_time, 1);
    look_time_text = new QLabel(frame);
    look_time_text->setObjectName(QStringLiteral("look_time_text"));
    look_time_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for times up to 9999.99 s, so that the slider does not change its width as the digits
    // grow.
    look_time_text->setMinimumWidth(
        look_time_text->fontMetrics().horizontalAdvance(QStringLiteral("0000.00 s / 0000.00 s")));
    time_row->addWidget(look_time_text);
    grid->addLayout(time_row, 2, 0, 1, 2);

    auto* look_row = new QHBoxLayout;
    look_row->setContentsMargins(0, 10, 0, 0);
    look_row->setSpacing(8);
    auto* background_label = new QLabel(QStringLiteral("Background:"), frame);
    look_row->addWidget(background_label);
    QStringList labels;
    for (const BackdropChoice& choice : kBackdrops) labels << QString::fromUtf8(choice.label);
    look_background = make_choice_list("look_background", labels, 14, frame);
    background_label->setBuddy(look_background);
    look_row->addWidget(look_background);
    look_row->addSpacing(16);
    look_alpha = new QCheckBox(QStringLiteral("Alpha only"), frame);
    look_alpha->setObjectName(QStringLiteral("look_alpha"));
    look_row->addWidget(look_alpha);
    look_row->addStretch(1);
    grid->addLayout(look_row, 3, 0, 1, 2);

    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    connect(look_time, &QSlider::valueChanged, this, [this] {
        _show_time();
        _request();
    });
    connect(look_background, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, which has no entry in kBackdrops.
        if (index < 0) return;
        for (FramePane* pane : {look_source, look_output}) {
            pane->set_backdrop(kBackdrops[index].backdrop);
        }
    });
    connect(look_alpha, &QCheckBox::toggled, this, [this](bool on) {
        look_source->set_alpha_only(on);
        look_output->set_alpha_only(on);
    });
}

// Remembers the output for its input, so choosing that clip again later finds it. If a.mov and
// then b.mov are written to output.webm, the entry of a.mov is erased; were a.mov on show, its
// output pane would go back to "Not converted yet".
void LookPage::show_conversion(const fs::path& input, const fs::path& output) {
    // A file holds one conversion: written over (output.webm by the next clip, as the form
    // has it), it is no longer what any other clip became.
    const std::string made = clip_key(output);
    std::erase_if(_outputs, [&](const auto& entry) { return clip_key(entry.second) == made; });
    _outputs[clip_key(input)] = output;
    if (!_clip || clip_key(*_clip) != clip_key(input)) {
        if (_files[output_pane] && clip_key(*_files[output_pane]) == made) {
            _files[output_pane].reset();
            look_output->show_text(QStringLiteral("Not converted yet"));
        }
        return;
    }
    // The pane may have shown this very path before, but the file is newly written, so its frame
    // is asked for again.
    _files[output_pane] = output;
    look_output->show_text(QStringLiteral("Loading\u2026"));
    _request();
}

void LookPage::_follow_input() {
    const std::string text = path_field_text(path_bytes(_input->text()));
    if (text.empty()) {
        _set_clip(std::nullopt);
    } else {
        _set_clip(path_from_utf8(text));
    }
}

void LookPage::_set_clip(const std::optional<fs::path>& clip) {
    // False when both are empty, so the constructor's first call still fills in the texts. The
    // same clip spelled another way keeps its duration and slider position.
    const bool same = clip && _clip && clip_key(*clip) == clip_key(*_clip);
    _clip = clip;
    if (!same) {
        _duration.reset();
        // Setting the range can move the value to 0, and valueChanged would then send a request
        // while _files still names the old clip. The calls at the end do that work once, with the
        // new files.
        const QSignalBlocker quiet(look_time);
        look_time->setRange(0, 0);
        look_time->setEnabled(false);
        _files[source_pane] = clip;
        look_source->show_text(clip ? QStringLiteral("Loading\u2026")
                                    : QStringLiteral("No clip chosen"));
        const auto converted = clip ? _outputs.find(clip_key(*clip)) : _outputs.end();
        if (converted != _outputs.end()) {
            _files[output_pane] = converted->second;
            look_output->show_text(QStringLiteral("Loading\u2026"));
        } else {
            _files[output_pane].reset();
            look_output->show_text(QStringLiteral("Not converted yet"));
        }
    }
    _show_time();
    _request();
}

void LookPage::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A wish still waiting is not taken while the page is not seen; showEvent asks again.
    for (auto& fetcher : _fetchers) fetcher->forget_wish();
}

void LookPage::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    _request();
}

// The cast comes before the division: 150 steps are 1.5 s, where whole numbers would give 1.
double LookPage::_seconds() const { return static_cast<double>(look_time->value()) / kSteps; }

void LookPage::_request() {
    // A hidden page fetches nothing; changes made meanwhile are picked up by showEvent.
    if (!isVisible()) return;
    const double seconds = _seconds();
    for (const Pane pane : {source_pane, output_pane}) {
        if (_files[pane]) _fetchers[pane]->want(*_files[pane], seconds);
    }
}

void LookPage::_take(Pane pane, const FetchedFrame& frame) {
    // The clip or output may have changed while the frame was on its way. One for the right file
    // but an earlier slider time is still shown, with its own time.
    if (!_files[pane] || *_files[pane] != frame.file) return;
    if (pane == source_pane && frame.duration && frame.duration != _duration) {
        _duration = frame.duration;
        // The slider counts in ints; a clip beyond that range is cut to it.
        // Rounded down, so that the slider's end is never a time after the clip's end.
        const double steps = std::min(std::floor(*_duration * kSteps + 1e-6), double{INT_MAX});
        // A clip of 12.345 s gets 1234 steps and ends at 12.34 s. The small addition saves a step
        // lost to rounding: 0.29 * 100 is 28.999999999999996 as a double, yet gives 29. The cut to
        // INT_MAX has to come before the cast, which is undefined for larger values.
        look_time->setRange(0, static_cast<int>(steps));
        look_time->setEnabled(true);
        _show_time();
    }
    FramePane* view = pane == source_pane ? look_source : look_output;
    if (frame.image.isNull()) {
        view->show_text(frame.error, true);
    } else {
        view->show_frame(frame.image, frame.seconds);
    }
}

void LookPage::_show_time() {
    // The total reads 0.00 s until a duration is known.
    look_time_text->setText(to_qstring(fixed_text(_seconds(), 2) + " s / " +
                                       fixed_text(_duration.value_or(0.0), 2) + " s"));
}

}  // namespace tarvo
