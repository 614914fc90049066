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
        end_line(chunk.substr(start, i - start), sink);
        start = i + 1;
    }
    if (start < chunk.size()) {
        after_cr_ = false;
        hold(chunk.substr(start), sink);
    }
}

namespace {

// Where the first piece of `line` ends: at the longest size, or before it where a character
// of several bytes would be cut (UTF-8's continuation bytes are 10xxxxxx).
std::size_t piece_length(std::string_view line) {
    if (line.size() <= LineSplitter::max_line_bytes) return line.size();
    std::size_t end = LineSplitter::max_line_bytes;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80; ++back) {
        --end;
    }
    // Not UTF-8 at all: cut where it falls.
    return (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80 ? LineSplitter::max_line_bytes
                                                                  : end;
}

// An empty line is handed on too.
void hand_on_ended(std::string_view line, const LineSplitter::Sink& sink) {
    do {
        const std::size_t piece = piece_length(line);
        sink(line.substr(0, piece));
        line.remove_prefix(piece);
    } while (!line.empty());
}

}  // namespace

void LineSplitter::end_line(std::string_view rest, const Sink& sink) {
    if (pending_.empty()) {
        hand_on_ended(rest, sink);
        return;
    }
    pending_.append(rest);
    hand_on_ended(pending_, sink);
    pending_.clear();
}

// Held until more than a piece is there, so that the byte after a cut is known.
void LineSplitter::hold(std::string_view part, const Sink& sink) {
    pending_.append(part);
    const std::string_view all(pending_);
    std::size_t handed = 0;
    while (all.size() - handed > max_line_bytes) {
        const std::size_t piece = piece_length(all.substr(handed));
        sink(all.substr(handed, piece));
        handed += piece;
    }
    // Something is always held back, so the line's end ends a piece, never an empty line.
    pending_.erase(0, handed);
}

void LineSplitter::finish(const Sink& sink) {
    if (!pending_.empty()) sink(pending_);
    pending_.clear();
    after_cr_ = false;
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
