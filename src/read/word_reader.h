#ifndef WORD_READER_H
#define WORD_READER_H

#include <array>
#include <cstddef>
#include <streambuf>
#include <string_view>
#include <system_error>

#include "read/figure_reader.h"

// The longest word that is read as a figure; a longer one is an error.
constexpr std::size_t longest_word = longest_figure_text;

// How many lines a word_reader counts the words of; the lines beyond go
// uncounted.
constexpr std::size_t counted_lines = 64;

// The words of a stream buffer, one at a time, each with the line it starts
// on. Words are runs of characters other than white space as the classic
// locale has it (space, tab, newline, vertical tab, form feed, carriage
// return); a line ends with LF, CR LF or a lone CR. A UTF-8 byte-order mark at the very start is
// skipped. Takes one character at a time, so that nothing after a word is taken but the character
// that ends it, and none at all once the input has ended; the white space that the stream buffer
// holds already is taken in bulk, which waits for nothing.
class word_reader {
public:
    enum class result { word, too_long, ended, failed };

    explicit word_reader(std::streambuf* source) : source_(source), ended_(source == nullptr) {}

    // Skips white space and takes the next word, at most longest_word
    // characters of it: returns word, or too_long once the character after
    // those has been taken, or ended at the end of the input, or failed when
    // the stream buffer could not read. No exception of the stream buffer
    // leaves it.
    result next_word();

    // The word last taken; for too_long, its first longest_word characters.
    std::string_view word() const { return {word_.data(), length_}; }

    // The number of the line that the word last taken starts on.
    long long word_line() const { return word_line_; }

    // The number of the last line, once the input has ended: a line break
    // that ends the input ends the last line rather than starting one.
    long long last_line() const { return line_break_last_ && line_ > 1 ? line_ - 1 : line_; }

    // Whether a word follows on the line of the word last taken, among the
    // characters that the stream buffer holds already; takes the white space
    // before it, but nothing that the buffer would have to wait for.
    bool word_follows_on_line();

    // The number of the line that the next character taken is on.
    long long line() const { return line_; }

    // Whether the input has ended (or failed).
    bool ended() const { return ended_; }

    // Whether the last character taken ended a line (or none was taken).
    bool at_line_start() const { return line_break_last_; }

    // How many characters have been taken from the stream buffer so far.
    unsigned long long taken() const { return taken_; }

    // Why the stream buffer could not read, after failed.
    std::error_code read_error() const { return read_error_; }

    // Drops what the stream buffer holds already read from its source but
    // not yet taken, such as the rest of a typed line. The line count goes
    // on after it, and the word counts of lines end: lines_counted() is
    // false from then on.
    void drop_buffered();

    // How many words each line holds that has any, in the order of the
    // lines, the first `lines` of them; only while lines_counted().
    struct line_counts {
        std::array<int, counted_lines> words{};
        std::array<long long, counted_lines> line{};
        std::size_t lines = 0;
    };
    const line_counts& counts() const { return counts_; }

    // Whether counts() holds every line with words so far: false after more
    // than counted_lines of them, or after drop_buffered().
    bool lines_counted() const { return lines_counted_; }

private:
    result take_word();
    std::size_t take_byte_order_mark(std::streambuf& source);
    void note_white_space(int c);
    void skip_held_white_space();
    void count_word();
    int take_character();

    std::streambuf* source_;
    bool ended_;
    bool failed_ = false;
    std::error_code read_error_;
    bool started_ = false;
    long long line_ = 1;
    bool line_break_last_ = true;
    // The count of characters taken when a carriage return was last taken.
    unsigned long long carriage_return_at_ = ~0ULL;
    long long word_line_ = 1;
    std::array<char, longest_word> word_{};
    std::size_t length_ = 0;
    line_counts counts_;
    bool lines_counted_ = true;
    unsigned long long taken_ = 0;
};

#endif
