/*
 * Works out from the form what a conversion would come to, and either reports it in a box or
 * writes the video bitrate back into the form. The helpers that can fail show their own error box
 * and return nothing, so a caller just returns and the user sees one message per attempt. The
 * input is checked before it is probed, and the duration from the probe feeds the bitrate and size
 * arithmetic.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <exception>

#include "core/number_text.h"
#include "core/size_math.h"
#include "ui/app.h"
#include "ui/constants.h"
#include "ui/conversion_rules.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace tarvo {

// The title is read as Latin-1, while the text is UTF-8 and may hold a tool's message.
void App::_error_box(const char* title, const std::string& text) {
    _dialogs->error_box(this, QString::fromLatin1(title), to_qstring(text));
}

std::optional<std::string> App::_existing_input(const char* missing) {
    std::string input = _path_field_text(input_var);
    if (!names_something(input)) {
        _error_box("Error", missing);
        return std::nullopt;
    }
    return input;
}

std::optional<ProbeResult> App::_probe_input(const std::string& input) {
    try {
        return ffprobe_get_duration_and_resolution(input);
    } catch (const std::exception& e) {
        _error_box("Error", std::string("ffprobe failed: ") + e.what());
        return std::nullopt;
    }
}

// Text that is no whole number counts as 192 without a message, so this step cannot stop a caller.
std::int64_t App::_audio_kbps() const {
    return parse_whole(to_utf8(abit_entry->text())).value_or(192);
}

std::optional<double> App::_target_mb() {
    const std::optional<double> target_mb = parse_decimal(to_utf8(target_entry->text()));
    if (!target_mb) _error_box("Error", "Invalid target MB");
    return target_mb;
}

// Probes first, so with a bad file and a bad target only the probe's error appears. The target is
// returned with the bitrate for the caller's log line.
std::optional<App::TargetBitrate> App::_bitrate_for_target(const std::string& input,
                                                           std::int64_t audio_kbps) {
    const std::optional<ProbeResult> probe = _probe_input(input);
    if (!probe) return std::nullopt;
    const std::optional<double> target_mb = _target_mb();
    if (!target_mb) return std::nullopt;
    return TargetBitrate{*target_mb, compute_video_bitrate_kbps_from_target_mb(
                                         *target_mb, probe->duration, audio_kbps)};
}

void App::_preview() {
    const std::optional<std::string> input = _existing_input("Please select a valid input file");
    if (!input) return;
    const std::optional<ProbeResult> probe = _probe_input(*input);
    if (!probe) return;
    const std::int64_t audio_k = _audio_kbps();

    // The source size stands unless Keep is neither ticked nor chosen and the label's row has a
    // size; an unknown label therefore previews as unchanged.
    FrameSize out{probe->width, probe->height};
    const std::string label = to_utf8(res_combo->currentText());
    if (!keep_res_var->isChecked() && label != "Keep") {
        const ResolutionChoice* row = find_resolution(label);
        if (row && row->size) out = *row->size;
    }

    std::string message = "Input: " + whole_text(probe->width) + "x" + whole_text(probe->height) +
                          ", " + fixed_text(probe->duration, 2) +
                          "s\nOutput: " + whole_text(out.width) + "x" + whole_text(out.height) +
                          "\n";
    std::int64_t video_k = 0;
    if (use_target_var->isChecked()) {
        // Unlike _target_mb, an unreadable target is taken as 30.0 here, so the preview still
        // opens.
        const double target_mb = parse_decimal(to_utf8(target_entry->text())).value_or(30.0);
        video_k = compute_video_bitrate_kbps_from_target_mb(target_mb, probe->duration, audio_k);
        message += "Target: " + float_text(target_mb) +
                   " MB\nCalculated video bitrate: " + whole_text(video_k) + " kb/s\n";
    } else {
        video_k = parse_whole(to_utf8(vbit_entry->text())).value_or(8200);
        message += "Video bitrate: " + whole_text(video_k) +
                   " kb/s\nAudio bitrate: " + whole_text(audio_k) + " kb/s\n";
    }
    // In target mode this uses the calculated bitrate, not the target itself, so the two sizes in
    // the message can differ.
    const double estimate = estimate_output_size_mb(probe->duration, video_k, audio_k);
    message += "Estimated size: ~" + fixed_text(estimate, 1) + " MB";
    _dialogs->info_box(this, QStringLiteral("Preview"), to_qstring(message));
}

// Fills only the video bitrate field; the target switch stays as it was.
void App::_calculate_bitrate() {
    const std::optional<std::string> input =
        _existing_input("Please select a valid input file first");
    if (!input) return;
    const std::optional<TargetBitrate> bitrate = _bitrate_for_target(*input, _audio_kbps());
    if (!bitrate) return;
    vbit_entry->setText(to_qstring(whole_text(bitrate->video_kbps)));
    _log("Calculated video bitrate: " + whole_text(bitrate->video_kbps) + " kb/s for target " +
         float_text(bitrate->target_mb) + " MB");
}

}  // namespace tarvo
