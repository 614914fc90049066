#include "job_fixture.h"
#include "core/path_text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tarvo::test {

namespace fs = std::filesystem;

// All members are constructed before this body runs, so both folders' paths can be used here.
JobTest::JobTest() : tools_({"ffmpeg"}, true) {
    tools_.set(test::temp_dir_variable(), utf8_of(tmp_.path()));
    // received() reads this same path, so the two must change together.
    tools_.set("FAKE_ARGS_FILE", utf8_of(work_ / "args"));
    tools_.set("FAKE_PASSLOG", "1");
}

EncodeSettings JobTest::settings(bool two_pass) const {
    return EncodeSettings{.input_path = work_ / "my clip.mov",
                          .output_path = work_ / "out.webm",
                          .video_kbps = 500,
                          .audio_kbps = 96,
                          .keep_resolution = true,
                          .resolution_override = std::nullopt,
                          .two_pass = two_pass,
                          .speed = 8,
                          .row_mt = true};
}

std::vector<Lines> JobTest::received() const { return recorded_runs(work_ / "args"); }

std::size_t JobTest::passlogs_left() const {
    return std::count_if(
        fs::directory_iterator(tmp_.path()), fs::directory_iterator(),
        [](const auto& e) { return utf8_of(e.path().filename()).starts_with("tarvo_pass_"); });
}

Lines JobTest::output_of(const Lines& log) {
    Lines out;
    for (const auto& l : log) {
        if (!l.starts_with("$ ")) out.push_back(l);
    }
    return out;
}

// Tests use this count to wait until a given child has been started.
std::size_t JobTest::echoes_in(const Lines& log) {
    return std::count_if(log.begin(), log.end(), [](const auto& l) { return l.starts_with("$ "); });
}

}  // namespace tarvo::test
