/*
 * Turns a finished or overdue child into what callers get: capture_output collects the output and
 * line ends are normalized here, while run_discarding drives a ChildProcess itself.
 */
#include "core/child_process.h"

#include "core/child_process_capture.h"
#include "core/line_splitter.h"
#include "core/number_text.h"

namespace tarvo {

// 10000 ms gives "10"; only a limit that is not whole seconds goes through fixed_text.
std::string no_answer_text(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    const std::string seconds = ms % 1000 == 0 ? whole_text(ms / 1000) : fixed_text(ms / 1000.0, 1);
    return "no answer within " + seconds + " s";
}

CapturedRun run_captured(const std::vector<std::string>& argv, RunLimit limit) {
    // An empty stop token can never be requested, so there is always a result to dereference.
    CapturedRun run = *capture_output(argv, limit, {});
    return {run.status, normalize_line_ends(run.out), normalize_line_ends(run.err)};
}

std::optional<CapturedRun> run_captured_bytes(const std::vector<std::string>& argv, RunLimit limit,
                                              std::stop_token stop) {
    std::optional<CapturedRun> run = capture_output(argv, limit, stop);
    if (run) run->err = normalize_line_ends(run->err);
    return run;
}

ExitStatus run_discarding(const std::vector<std::string>& argv, RunLimit limit) {
    ChildProcess child(argv, ChildProcess::Output::discard);
    if (limit && !child.wait_for(std::chrono::duration<double>(*limit).count())) {
        child.terminate(true);
        // Reaps the killed child before the throw.
        child.wait();
        throw ProcessTimeoutError(no_answer_text(*limit));
    }
    return child.wait();
}

}  // namespace tarvo
