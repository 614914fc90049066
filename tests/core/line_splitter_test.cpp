/*
 * Checks that LineSplitter hands on the same lines however a text is cut into chunks, with \n, \r
 * and \r\n each ending one line. One table of texts is run whole, cut into pieces and byte by
 * byte, through a helper that feeds the pieces and then finishes. Further tests cover when an
 * unfinished line is handed on, how a line beyond the longest size is broken up, and
 * normalize_line_ends.
 */
#include "core/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo {
namespace {

using Lines = std::vector<std::string>;

// Feeds the pieces in order, then ends the stream.
Lines split(const std::vector<std::string>& pieces) {
    Lines lines;
    LineSplitter splitter;
    // The sink is given a view, so each line is copied into a string of its own before the next
    // feed.
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    for (const auto& piece : pieces) splitter.feed(piece, sink);
    // Without this call the text after the last line end, such as "c" in "a\rb\r\nc", would be
    // missing.
    splitter.finish(sink);
    return lines;
}

struct Case {
    std::string text;
    Lines lines;
};

// "\r\n" is one line end but "\n\r" is two, so "a\n\rb" has an empty line in the middle. In
// "a\r\r\nb" the first \r ends "a" and the \r\n ends an empty line. A line end at the end of the
// text opens no further line.
const Case cases[] = {
    {"a\rb\r\nc\n", {"a", "b", "c"}},
    {"a\rb\r\nc", {"a", "b", "c"}},
    {"\r\r", {"", ""}},
    {"\n\n", {"", ""}},
    {"\r\n", {""}},
    {"\r\n\r\n", {"", ""}},
    {"\n\r", {"", ""}},
    {"a\n\rb", {"a", "", "b"}},
    {"a\r\r\nb", {"a", "", "b"}},
    {"a\r\n\nb", {"a", "", "b"}},
    {"frame=1\rframe=2\rdone\n", {"frame=1", "frame=2", "done"}},
    {"no end", {"no end"}},
    {"", {}},
};

TEST(LineSplitter, EveryCutIntoTwoOrThreePiecesGivesTheSameLines) {
    for (const auto& c : cases) {
        EXPECT_EQ(split({c.text}), c.lines) << c.text;
        const std::size_t n = c.text.size();
        for (std::size_t i = 0; i <= n; ++i) {
            // Starting at i and going up to n lets pieces be empty: "\r\n" with i = j = 1 becomes
            // "\r", "", "\n" and must still give one line.
            for (std::size_t j = i; j <= n; ++j) {
                const Lines got =
                    split({c.text.substr(0, i), c.text.substr(i, j - i), c.text.substr(j)});
                EXPECT_EQ(got, c.lines) << c.text << " cut at " << i << " and " << j;
            }
        }
    }
}

TEST(LineSplitter, ByteByByteWithEmptyChunksBetween) {
    for (const auto& c : cases) {
        std::vector<std::string> pieces;
        for (char ch : c.text) {
            pieces.emplace_back(1, ch);
            // The empty chunk falls between \r and \n too, and must not make the \n count as a
            // second line end.
            pieces.emplace_back();
        }
        EXPECT_EQ(split(pieces), c.lines) << c.text;
    }
}

TEST(LineSplitter, UnfinishedLineWaitsForFinish) {
    Lines lines;
    LineSplitter splitter;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.feed("a\nb", sink);
    splitter.feed("c", sink);
    // "b" and "c" belong to one line that is still open, so only "a" may have come out by now.
    EXPECT_EQ(lines, Lines{"a"});
    splitter.finish(sink);
    EXPECT_EQ(lines, (Lines{"a", "bc"}));
    splitter.finish(sink);  // nothing is handed on twice
    EXPECT_EQ(lines, (Lines{"a", "bc"}));
}

// A long line goes on in pieces of the longest size, wherever its chunks begin and end, and
// its end adds no empty line; the line after it is whole.
TEST(LineSplitter, ALongLineGoesOnInPiecesOfTheLongestSize) {
    const std::size_t max = LineSplitter::max_line_bytes;
    const auto line_of = [](std::size_t bytes) { return std::string(bytes, 'x'); };
    const auto repeated = [](const std::string& text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    const auto chunks_of = [](std::size_t n, const std::string& chunk, const char* tail) {
        std::vector<std::string> chunks(n, chunk);
        chunks.emplace_back(tail);
        return chunks;
    };
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        Lines want;
    };
    // The sizes lean on the value of max. 5000 + max + (max + 7) is 2 * max + 5007, so the rest
    // fits in one piece only while max is at least 5007. The last case needs an even max: its line
    // has max + 1 bytes, and the first piece stops at max - 1.
    const Case cases[] = {
        {"in one chunk",
         {line_of(2 * max + 100) + "\nnext\n"},
         {line_of(max), line_of(max), line_of(100), "next"}},
        {"across chunks that do not meet the pieces",
         {line_of(5000), line_of(max), line_of(max + 7), "\r", "\nnext\n"},
         {line_of(max), line_of(max), line_of(5007), "next"}},
        {"a whole number of pieces, ended by \\r\\n across chunks",
         [&] {
             // Four halves make exactly two full pieces, so nothing is pending when the split \r\n
             // arrives, and no empty line may follow.
             std::vector<std::string> chunks = chunks_of(4, line_of(max / 2), "\r");
             chunks.emplace_back("\ny");
             return chunks;
         }(),
         {line_of(max), line_of(max), "y"}},
        {"never ended",
         chunks_of(3, line_of(max), "tail"),
         {line_of(max), line_of(max), line_of(max), "tail"}},
        {"just the longest size", {line_of(max) + "\n\n"}, {line_of(max), ""}},
        // "\xc3\xa9" (é) would be cut in two at the longest size; the cut comes before it.
        {"a character of two bytes across the cut",
         {std::string("a") + repeated("\xc3\xa9", max / 2) + "\n"},
         {std::string("a") + repeated("\xc3\xa9", max / 2 - 1), "\xc3\xa9"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.chunks), c.want) << c.name;
}

// Only line ends change and none is added: "x" stays "x".
TEST(LineSplitter, NormalizeLineEnds) {
    const std::pair<const char*, const char*> texts[] = {
        {"a\rb\r\nc\n", "a\nb\nc\n"},
        {"\r\r", "\n\n"},
        {"\r\n\r\n", "\n\n"},
        {"\n\r", "\n\n"},
        {"x", "x"},
        {"", ""},
    };
    for (const auto& [text, normal] : texts) EXPECT_EQ(normalize_line_ends(text), normal);
}

}  // namespace
}  // namespace tarvo
