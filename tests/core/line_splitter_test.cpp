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
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    for (const auto& piece : pieces) splitter.feed(piece, sink);
    splitter.finish(sink);
    return lines;
}

struct Case {
    std::string text;
    Lines lines;
};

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
    EXPECT_EQ(lines, Lines{"a"});
    splitter.finish(sink);
    EXPECT_EQ(lines, (Lines{"a", "bc"}));
    splitter.finish(sink);  // nothing is handed on twice
    EXPECT_EQ(lines, (Lines{"a", "bc"}));
}

TEST(LineSplitter, LongLineAcrossManyChunks) {
    const std::string chunk(4096, 'x');
    std::vector<std::string> pieces(256, chunk);
    pieces.push_back("\r");
    pieces.push_back("\ny");
    const Lines lines = split(pieces);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 4096u * 256u);
    EXPECT_EQ(lines[1], "y");
}

TEST(LineSplitter, ALineThatNeverEndsGoesOnInPiecesAndItsEndAddsNoEmptyLine) {
    const std::size_t max = LineSplitter::max_line_bytes;
    const std::string chunk(64 * 1024, 'x');
    for (const std::vector<std::string>& end :
         {std::vector<std::string>{"\r", "\nnext\n"}, {"\n", "next"}, {"tail\nnext\n"}}) {
        std::vector<std::string> pieces(3 * max / chunk.size(), chunk);
        pieces.insert(pieces.end(), end.begin(), end.end());
        Lines want(3, std::string(max, 'x'));
        if (end.size() == 1) want.emplace_back("tail");
        want.emplace_back("next");
        EXPECT_EQ(split(pieces), want) << end.front();
    }
}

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
