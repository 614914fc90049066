/*
 * Turns the line ends counted in each name into a countdown that marks the output lines following
 * its banner line.
 */
#include "core/banner_names.h"

namespace tarvo {

BannerNames::BannerNames(std::string_view input, std::string_view output)
    : input_breaks_(line_ends_in(input)), output_breaks_(line_ends_in(output)) {}

bool BannerNames::continues_a_name(std::string_view line) {
    // Comes before the prefix checks, so a name's own line reading "Output #0, " cannot restart
    // the count.
    if (left_ > 0) {
        --left_;
        return true;
    }
    if (line.starts_with("Input #0, ")) {
        left_ = input_breaks_;
    } else if (line.starts_with("Output #0, ")) {
        left_ = output_breaks_;
    }
    return false;
}

std::size_t line_ends_in(std::string_view text) {
    std::size_t ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "a\r\nb" only the "\n" counts, giving 1.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++ends;
        }
    }
    return ends;
}

}  // namespace tarvo
