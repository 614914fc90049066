#include "core/line_splitter.h"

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
        if (pending_.empty()) {
            sink(chunk.substr(start, i - start));
        } else {
            pending_.append(chunk.substr(start, i - start));
            sink(pending_);
            pending_.clear();
        }
        start = i + 1;
    }
    if (start < chunk.size()) {
        after_cr_ = false;
        pending_.append(chunk.substr(start));
        if (pending_.size() >= max_line_bytes) {
            sink(pending_);
            pending_.clear();
            cut_ = true;
        }
    }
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
