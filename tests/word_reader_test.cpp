#include "read/word_reader.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using traits = std::streambuf::traits_type;

// Hands out its text in pieces of `piece` bytes, as a pipe or a terminal
// gives a reader what has arrived so far; with `piece` 0 it holds nothing
// at all and gives one character a call, as an unbuffered source does.
class piecewise_text : public std::streambuf {
public:
    piecewise_text(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}

protected:
    int_type underflow() override
    {
        if (piece_ == 0) {
            return next_ < text_.size() ? traits::to_int_type(text_[next_]) : traits::eof();
        }
        if (gptr() != egptr()) {
            return traits::to_int_type(*gptr());
        }
        if (next_ == text_.size()) {
            return traits::eof();
        }
        const std::size_t size = std::min(piece_, text_.size() - next_);
        char* const start = &text_[next_];
        setg(start, start, start + size);
        next_ += size;
        return traits::to_int_type(*start);
    }

    int_type uflow() override
    {
        if (piece_ != 0) {
            return std::streambuf::uflow();
        }
        return next_ < text_.size() ? traits::to_int_type(text_[next_++]) : traits::eof();
    }

private:
    std::string text_;
    std::size_t piece_;
    std::size_t next_ = 0;
};

struct word_seen {
    std::string word;
    long long line;
    bool operator==(const word_seen& other) const
    {
        return word == other.word && line == other.line;
    }
};

// The words of `text` and the line each starts on, by the rule alone: a
// line ends with LF, CR LF or a lone CR.
std::vector<word_seen> words_by_rule(const std::string& text, long long& last_line)
{
    std::vector<word_seen> words;
    long long line = 1;
    bool line_break_last = true;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\r' || c == '\n') {
            at += c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            ++line;
            line_break_last = true;
            continue;
        }
        line_break_last = false;
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            ++at;
            continue;
        }
        const std::size_t end = text.find_first_of(" \t\n\v\f\r", at);
        words.push_back({text.substr(at, end - at), line});
        at = end == std::string::npos ? text.size() : end;
    }
    last_line = line_break_last && line > 1 ? line - 1 : line;
    return words;
}

TEST(word_reader, counts_lines_alike_however_much_the_source_holds_at_once)
{
    const std::uint64_t seed = 20270102;
    std::mt19937_64 random(seed);
    const auto below = [&random](std::uint64_t n) { return random() % n; };
    const std::vector<std::string> blanks = {" ",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "\r\n",
                                             "\v",
                                             "\f",
                                             "\n\n\n\n\n\n\n\n\n\n\n\n",
                                             "\r\r\r\r\r\r\r\r\r",
                                             "\r\n\r\n\r\n\r\n\r\n",
                                             "                  "};
    const std::vector<std::string> words = {"12", "3.5", "-0", "x"};
    for (int sample = 0; sample < 2000; ++sample) {
        std::string text;
        for (std::uint64_t parts = below(40); parts > 0; --parts) {
            text += below(3) == 0 ? words[below(words.size())] : blanks[below(blanks.size())];
        }
        long long last_line = 0;
        const std::vector<word_seen> expected = words_by_rule(text, last_line);
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7},
                                        std::size_t{1 + below(30)}, text.size() + 1}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", sample " + std::to_string(sample) +
                         ", pieces of " + std::to_string(piece));
            piecewise_text source(text, piece);
            word_reader reader(&source);
            std::vector<word_seen> seen;
            while (reader.next_word() == word_reader::result::word) {
                seen.push_back({std::string(reader.word()), reader.word_line()});
            }
            ASSERT_EQ(seen, expected);
            EXPECT_EQ(reader.last_line(), last_line);
            EXPECT_EQ(reader.taken(), text.size());
            ASSERT_TRUE(reader.lines_counted());
            std::size_t line_index = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (i > 0 && expected[i].line != expected[i - 1].line) {
                    ++line_index;
                }
                EXPECT_EQ(reader.counts().line[line_index], expected[i].line);
            }
            EXPECT_EQ(reader.counts().lines, expected.empty() ? 0 : line_index + 1);
        }
    }
}

TEST(word_reader, takes_no_more_than_the_character_after_a_word)
{
    // What follows the word's ending character stays in the source for
    // whoever reads on, however much white space the source holds.
    std::istringstream input("7\n\n\n\n\n\n\n\n\n\n   \t 8 rest");
    word_reader reader(input.rdbuf());
    ASSERT_EQ(reader.next_word(), word_reader::result::word);
    EXPECT_EQ(static_cast<char>(input.rdbuf()->sgetc()), '\n');
    ASSERT_EQ(reader.next_word(), word_reader::result::word);
    EXPECT_EQ(reader.word(), "8");
    EXPECT_EQ(reader.word_line(), 11);
    EXPECT_EQ(static_cast<char>(input.rdbuf()->sgetc()), 'r');
}

}  // namespace
