#pragma once

#include <QFrame>
#include <QString>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTimer;

namespace tarvo {

class FrameFetcher;
class FramePane;
struct FetchedFrame;

// The Look page: a frame of the clip named in the input field beside the same frame of the
// WebM that its last conversion made, each over a backdrop that shows their transparency,
// and one time slider for both.
class LookPage : public QFrame {
    Q_OBJECT

  public:
    // Follows `input`, the Converter's input field.
    explicit LookPage(QLineEdit* input, QWidget* parent = nullptr);
    ~LookPage() override;

    // A conversion of `input` has put `output` in place; the WebM pane shows it whenever
    // `input` is the clip.
    void show_conversion(const std::filesystem::path& input, const std::filesystem::path& output);

    FramePane* look_source = nullptr;
    FramePane* look_output = nullptr;
    QSlider* look_time = nullptr;
    // "1.20 s / 5.50 s" beside the slider.
    QLabel* look_time_text = nullptr;
    QComboBox* look_background = nullptr;
    QCheckBox* look_alpha = nullptr;

    // How long typing in the input field must pause before the clip pane follows it.
    static constexpr int typing_pause_ms = 400;

  protected:
    // Frames are only fetched while the page is seen, so that no ffmpeg runs for it meanwhile
    // (beside a conversion, say); shown again, it catches up with the input field.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    enum Pane { source_pane = 0, output_pane = 1 };

    void _build();
    void _follow_input();
    // Makes `clip` the clip shown, with the output of its last conversion beside it.
    void _set_clip(const std::optional<std::filesystem::path>& clip);
    // Asks both panes for the frame at the slider's time.
    void _request();
    void _take(Pane pane, const FetchedFrame& frame);
    void _show_time();
    double _seconds() const;
    void _shut_down();

    QLineEdit* _input;
    QTimer* _input_pause = nullptr;
    // Whether the input field's latest change was typed, not put there by the window.
    bool _typed = false;

    std::optional<std::filesystem::path> _clip;
    std::optional<double> _duration;
    // Each pane's file; nothing while it shows none.
    std::optional<std::filesystem::path> _files[2];
    // The output of the last successful conversion of each clip, by the clip's path.
    std::map<std::string, std::filesystem::path> _outputs;
    std::unique_ptr<FrameFetcher> _fetchers[2];
};

}  // namespace tarvo
