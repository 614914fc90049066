#include "ui/ini_encoded_value.h"

#include <cstddef>
#include <cstdint>

namespace tarvo {
namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_ini_space(char c) { return is_blank(c) || is_line_end(c) || c == '\f' || c == '\v'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first two characters of one value or list element, as the reader unescapes them.
class ElementStart {
  public:
    void add(std::uint32_t unit) {
        // The reader keeps an escape's value as one UTF-16 unit, its higher bits dropped.
        unit &= 0xFFFF;
        if (count_ < 2) units_[count_] = unit;
        ++count_;
    }
    bool encoded() const {
        return count_ > 0 && units_[0] == '@' && (count_ < 2 || units_[1] != '@');
    }
    // A byte of the file's own text. The reader decodes these as UTF-8, with one decoder for
    // the whole value: a byte order mark at the start stands for nothing, and the bytes of a
    // character not yet whole are held back, so that an escape after them comes first. Before
    // an element's first unit, only a whole, well-formed character other than that mark counts
    // (as some unit that is not "@").
    void add_byte(unsigned char byte) {
        if (count_ > 0) {
            add(byte);
            return;
        }
        if (byte < 0x80) {
            pending_ = 0;
            add(byte);
            return;
        }
        if (pending_ == 0) {
            // A lead byte and how many continuation bytes it takes; any other byte is no
            // character's start and counts for nothing.
            if (byte >= 0xC2 && byte <= 0xDF) {
                need_ = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                need_ = 2;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                need_ = 3;
            } else {
                return;
            }
            bytes_[0] = byte;
            pending_ = 1;
            return;
        }
        if ((byte & 0xC0) != 0x80 || !continues(byte)) {
            pending_ = 0;
            add_byte(byte);  // may start a new character
            return;
        }
        bytes_[pending_++] = byte;
        if (pending_ == need_ + 1) {
            pending_ = 0;
            const bool bom =
                need_ == 2 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF;
            if (!bom) add(0xFFFD);  // any unit but "@"
        }
    }
    // An escape or a quote: a character left unfinished before it stays uncounted.
    void interrupt() { pending_ = 0; }
    void reset() {
        count_ = 0;
        pending_ = 0;
    }

  private:
    // The second byte's range, which excludes overlong forms, surrogates and code points
    // past U+10FFFF; later bytes are any continuation byte.
    bool continues(unsigned char byte) const {
        if (pending_ != 1) return true;
        switch (bytes_[0]) {
            case 0xE0:
                return byte >= 0xA0;
            case 0xED:
                return byte <= 0x9F;
            case 0xF0:
                return byte >= 0x90;
            case 0xF4:
                return byte <= 0x8F;
            default:
                return true;
        }
    }
    unsigned char bytes_[4] = {0, 0, 0, 0};
    std::size_t pending_ = 0;
    std::size_t need_ = 0;

    std::uint32_t units_[2] = {0, 0};
    std::size_t count_ = 0;
};

// A value's text, from after its "=" to its line's end; whether any element is encoded.
bool value_is_encoded(std::string_view v) {
    ElementStart element;
    bool quoted = false;
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < v.size() && is_blank(v[i])) ++i;
    };
    skip_blanks();
    while (i < v.size()) {
        const char c = v[i];
        if (c == '\\') {
            element.interrupt();
            if (++i >= v.size()) break;
            const char e = v[i++];
            if (e == 'x') {
                if (i < v.size() && hex_digit(v[i]) >= 0) {
                    std::uint32_t value = 0;
                    while (i < v.size() && hex_digit(v[i]) >= 0) {
                        value = (value << 4) | static_cast<std::uint32_t>(hex_digit(v[i++]));
                    }
                    element.add(value);
                }
            } else if (e >= '0' && e <= '7') {
                std::uint32_t value = static_cast<std::uint32_t>(e - '0');
                while (i < v.size() && v[i] >= '0' && v[i] <= '7') {
                    value = (value << 3) | static_cast<std::uint32_t>(v[i++] - '0');
                }
                element.add(value);
            } else if (is_line_end(e)) {
                if (i < v.size() && is_line_end(v[i]) && v[i] != e) ++i;
            } else {
                // Named escapes ("\n", "\"" and the like) stand for no "@"; others add nothing.
                static constexpr std::string_view named = "abfnrtv\"?'\\";
                if (named.find(e) != std::string_view::npos) element.add(' ');
            }
        } else if (c == '"') {
            element.interrupt();
            ++i;
            quoted = !quoted;
            if (!quoted) skip_blanks();
        } else if (c == ',' && !quoted) {
            if (element.encoded()) return true;
            element.reset();
            ++i;
            skip_blanks();
        } else {
            element.add_byte(static_cast<unsigned char>(c));
            ++i;
        }
    }
    return element.encoded();
}

}  // namespace

bool ini_holds_encoded_value(std::string_view ini) {
    std::size_t pos = 0;
    while (pos < ini.size()) {
        // One line as the reader splits them: a line end inside quotes or after a backslash
        // does not end it, a ";" at its start makes it a comment and elsewhere ends it.
        std::size_t start = pos;
        while (start < ini.size() && is_ini_space(ini[start])) ++start;
        std::size_t i = start;
        std::size_t equals = std::string_view::npos;
        bool quoted = false;
        while (i < ini.size()) {
            const char c = ini[i++];
            if (c == '=') {
                if (!quoted && equals == std::string_view::npos) equals = i - 1;
            } else if (is_line_end(c)) {
                if (!quoted) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < ini.size()) {
                    const char e = ini[i++];
                    if (i < ini.size() && is_line_end(e) && is_line_end(ini[i]) && ini[i] != e) ++i;
                }
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ';') {
                if (i == start + 1) {
                    while (i < ini.size() && !is_line_end(ini[i])) ++i;
                    while (i < ini.size() && is_ini_space(ini[i])) ++i;
                    start = i;
                } else if (!quoted) {
                    --i;
                    break;
                }
            }
        }
        if (equals != std::string_view::npos &&
            value_is_encoded(ini.substr(equals + 1, i - equals - 1))) {
            return true;
        }
        // A line cut at a ";" goes on to its end unread, as the reader skips it.
        while (i < ini.size() && !is_line_end(ini[i])) ++i;
        pos = i > pos ? i : pos + 1;
    }
    return false;
}

}  // namespace tarvo
