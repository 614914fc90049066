#include "core/line_splitter.h"

#include <algorithm>

namespace tarvo {

void LineSplitter::feed(std::string_view chunk, const Sink& sink) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r') continue;
        if (c == '\n' && after_cr_ && i == start && pending_.empty()) {
            // Second half of a "\r\n" whose "\r" already ended the line.
            after_cr_ = false;
            start = i + 1;
            continue;
        }
        after_cr_ = c == '\r';
        if (cut_ && i == start && pending_.empty()) {
            // The end of a line whose every byte went on in pieces.
            cut_ = false;
            start = i + 1;
            continue;
        }
        cut_ = false;
        end_line(chunk.substr(start, i - start), sink);
        start = i + 1;
    }
    if (start < chunk.size()) {
        after_cr_ = false;
        hold(chunk.substr(start), sink);
    }
}

void LineSplitter::end_line(std::string_view rest, const Sink& sink) {
    if (!pending_.empty()) {
        // Held lines are always shorter than a piece.
        const std::size_t fill = std::min(rest.size(), max_line_bytes - pending_.size());
        pending_.append(rest.substr(0, fill));
        rest.remove_prefix(fill);
        sink(pending_);
        pending_.clear();
        if (rest.empty()) return;
    }
    // An empty line is handed on too.
    do {
        sink(rest.substr(0, max_line_bytes));
        rest.remove_prefix(std::min(rest.size(), max_line_bytes));
    } while (!rest.empty());
}

void LineSplitter::hold(std::string_view part, const Sink& sink) {
    pending_.append(part);
    if (pending_.size() < max_line_bytes) return;
    const std::string_view all(pending_);
    std::size_t handed = 0;
    for (; all.size() - handed >= max_line_bytes; handed += max_line_bytes) {
        sink(all.substr(handed, max_line_bytes));
    }
    pending_.erase(0, handed);
    cut_ = true;
}

void LineSplitter::finish(const Sink& sink) {
    if (!pending_.empty()) sink(pending_);
    pending_.clear();
    after_cr_ = false;
    cut_ = false;
}

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tarvo
