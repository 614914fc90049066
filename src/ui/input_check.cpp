#include <QLabel>
#include <QStyle>
#include <optional>

#include "core/stream_info.h"
#include "ui/app.h"
#include "ui/input_alpha.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace tarvo {

std::string App::_check_input_alpha(const std::string& input) {
    return _show_input_alpha(ffprobe_get_video_stream_info(input));
}

std::string App::_show_input_alpha(const std::optional<VideoStreamInfo>& info) {
    // A clip ffprobe cannot tell about gets no note at all: nothing is known either way.
    const std::optional<AlphaNote> note =
        info ? std::optional<AlphaNote>(alpha_note(*info)) : std::nullopt;
    alpha_info->setText(note ? to_qstring(note->label) : QString());
    // A narrow window cuts the note off; the whole of it stays at hand.
    alpha_info->setToolTip(literal_tip(alpha_info->text()));
    alpha_info->setVisible(note.has_value());
    set_style_name(alpha_info, note && !note->has_alpha ? STYLE_WARN : "");
    // The theme reads the style name as it polishes a widget.
    alpha_info->style()->unpolish(alpha_info);
    alpha_info->style()->polish(alpha_info);
    return note ? note->warning : std::string();
}

}  // namespace tarvo
