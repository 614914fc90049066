/*
 * Asks ffprobe for a clip's duration and frame size, and finds out whether a tool can be started.
 * The probe first reads the values of the first video stream, then runs ffprobe again for the
 * container's duration only when the stream gave none that parses. Both runs go through one
 * wrapper that turns start and time limit errors into ProbeError, so a caller has one family of
 * exceptions to catch for them.
 */
#include "core/media_probe.h"

#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/child_process.h"
#include "core/number_text.h"
#include "core/tool_path.h"

namespace tarvo {
namespace {

// Unlike a duration, a size that does not parse ends the probe at once: "width=N/A" throws with
// the message invalid literal for width: 'N/A'.
std::int64_t read_dimension(std::string_view key, std::string_view value) {
    const auto number = parse_whole(value);
    if (!number) {
        throw ProbeError("invalid literal for " + std::string(key) + ": '" + std::string(value) +
                         "'");
    }
    return *number;
}

// ProbeTimeoutError derives from ProbeError, so a caller that tells the two apart must catch it
// first.
CapturedRun run_probe(const std::vector<std::string>& argv) {
    try {
        return run_captured(argv, PROBE_TIME_LIMIT);
    } catch (const ProcessStartError& e) {
        throw ProbeError(e.what());
    } catch (const ProcessTimeoutError& e) {
        throw ProbeTimeoutError(e.what());
    }
}

}  // namespace

bool has_tool(const std::string& name) {
    try {
        run_discarding({name, "-version"}, PROBE_TIME_LIMIT);
        return true;
    } catch (const ProcessTimeoutError&) {
        // It started and was ended at the limit: slow to answer (a first start from a
        // network share, a virus scanner's look at it) is not missing.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

ProbeResult ffprobe_get_duration_and_resolution(const std::string& path) {
    // A name like "-x.mov" or "a:b.mov" would otherwise be read as an option or a protocol.
    const std::string safe_path = tool_safe_path(path);
    const auto with_path = [input = probe_input(safe_path)](std::vector<std::string> args) {
        args.insert(args.end(), input.begin(), input.end());
        return args;
    };
    const CapturedRun first = run_probe(
        with_path({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                   "stream=width,height,duration", "-of", "default=noprint_wrappers=1:nokey=0"}));
    if (first.status != 0) {
        const std::string message = trim(first.err);
        throw ProbeError(message.empty() ? "ffprobe failed" : message);
    }

    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<double> duration;
    std::istringstream lines(first.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string_view l = line;
        const std::size_t eq = l.find('=');
        const std::string_view value = eq == std::string_view::npos ? "" : l.substr(eq + 1);
        if (l.starts_with("width=")) {
            width = read_dimension("width", value);
        } else if (l.starts_with("height=")) {
            height = read_dimension("height", value);
        } else if (l.starts_with("duration=")) {
            // A value such as "N/A" leaves the duration empty instead of throwing, and that is
            // what starts the second run.
            duration = parse_decimal(value);
        }
    }

    if (!duration) {
        const CapturedRun second =
            run_probe(with_path({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                 "-of", "default=noprint_wrappers=1:nokey=1"}));
        // A failing exit status is not reported by itself: the duration stays empty and the check
        // below throws. A timeout still throws from run_probe.
        if (second.status == 0) duration = parse_decimal(second.out);
    }

    if (!duration || !width || !height) {
        throw ProbeError("Failed to read duration/resolution with ffprobe");
    }
    return {*duration, *width, *height};
}

}  // namespace tarvo
