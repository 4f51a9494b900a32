#include "read/word_reader.h"

#include <cstdint>
#include <cstring>
#include <ios>

#include "read/text_decoder.h"

namespace {

using traits = std::streambuf::traits_type;

// White space as the classic locale has it: space, tab, newline, vertical
// tab, form feed and carriage return separate words.
bool is_white_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The get area of any stream buffer: the bytes it holds already, read from
// its source but not yet taken. Taking white space from there, in bulk,
// takes nothing that one character at a time would not have taken, and
// waits for nothing.
class held_area : public std::streambuf {
public:
    static const char* next(std::streambuf& source) { return (source.*&held_area::gptr)(); }
    static const char* end(std::streambuf& source) { return (source.*&held_area::egptr)(); }
    static void take(std::streambuf& source, int count) { (source.*&held_area::gbump)(count); }
};

// Whether the eight bytes at `at` are all `byte`.
bool eight_of(const char* at, std::uint64_t byte)
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word == byte * 0x0101010101010101U;
}

}  // namespace

word_reader::result word_reader::next_word()
{
    if (ended_) {
        return failed_ ? result::failed : result::ended;
    }
    try {
        const result got = take_word();
        if (got != result::ended) {
            count_word();
        }
        return got;
    } catch (const std::ios_base::failure& failure) {
        read_error_ = failure.code();
    } catch (...) {
        read_error_ = std::make_error_code(std::io_errc::stream);
    }
    ended_ = true;
    failed_ = true;
    return result::failed;
}

void word_reader::drop_buffered()
{
    lines_counted_ = false;
    if (ended_) {
        return;
    }
    try {
        // What in_avail() counts is at hand: taking it does not wait.
        for (std::streamsize left = source_->in_avail(); left > 0; --left) {
            const int c = take_character();
            if (traits::eq_int_type(c, traits::eof())) {
                break;
            }
            note_white_space(is_white_space(c) ? c : ' ');
        }
    } catch (...) {
        // Nothing is lost: what could not be dropped is read as typed.
    }
}

int word_reader::take_character()
{
    const int c = source_->sbumpc();
    if (!traits::eq_int_type(c, traits::eof())) {
        ++taken_;
    }
    return c;
}

void word_reader::count_word()
{
    if (!lines_counted_) {
        return;
    }
    if (counts_.lines > 0 && counts_.line[counts_.lines - 1] == word_line_) {
        ++counts_.words[counts_.lines - 1];
        return;
    }
    if (counts_.lines == counted_lines) {
        lines_counted_ = false;
        return;
    }
    counts_.line[counts_.lines] = word_line_;
    counts_.words[counts_.lines] = 1;
    ++counts_.lines;
}

word_reader::result word_reader::take_word()
{
    std::streambuf& source = *source_;
    const auto eof = traits::eof();
    std::size_t length = 0;
    if (!started_) {
        started_ = true;
        length = take_byte_order_mark(source);
        if (ended_) {
            word_line_ = line_;
            length_ = length;
            return length > 0 ? result::word : result::ended;
        }
    }
    if (length == 0) {
        skip_held_white_space();
    }
    int c = take_character();
    if (length == 0) {
        for (; is_white_space(c); c = take_character()) {
            note_white_space(c);
            skip_held_white_space();
        }
        if (traits::eq_int_type(c, eof)) {
            ended_ = true;
            return result::ended;
        }
    }
    word_line_ = line_;
    line_break_last_ = false;
    for (; !is_white_space(c) && !traits::eq_int_type(c, eof); c = take_character()) {
        if (length == longest_word) {
            length_ = length;
            return result::too_long;
        }
        word_[length++] = traits::to_char_type(c);
    }
    length_ = length;
    if (traits::eq_int_type(c, eof)) {
        ended_ = true;
    } else {
        note_white_space(c);
    }
    return result::word;
}

// Takes a byte-order mark at the very start of the input. Returns 0, or the
// number of the mark's first bytes that were taken though the rest of it did
// not follow: they are in word_, as the start of the first word.
std::size_t word_reader::take_byte_order_mark(std::streambuf& source)
{
    std::size_t taken = 0;
    while (taken < utf8_byte_order_mark.size()) {
        const int next = source.sgetc();
        ended_ = traits::eq_int_type(next, traits::eof());
        if (!traits::eq_int_type(next, traits::to_int_type(utf8_byte_order_mark[taken]))) {
            break;
        }
        word_[taken] = utf8_byte_order_mark[taken];
        ++taken;
        take_character();
    }
    return taken == utf8_byte_order_mark.size() ? 0 : taken;
}

void word_reader::note_white_space(int c)
{
    // LF, CR LF and a lone CR each end a line. `c` is the character last
    // taken, the taken_-th.
    if (c == ' ') {
        line_break_last_ = false;
        return;
    }
    line_break_last_ = c == '\n';
    if (line_break_last_) {
        line_ += carriage_return_at_ + 1 == taken_ ? 0 : 1;
    } else if (c == '\r') {
        carriage_return_at_ = taken_;
        line_break_last_ = true;
        ++line_;
    }
}

void word_reader::skip_held_white_space()
{
    std::streambuf& source = *source_;
    const char* const start = held_area::next(source);
    const char* const end = held_area::end(source);
    if (start == end) {
        return;
    }
    // The line count as note_white_space() keeps it, a byte at a time, but
    // for runs of blank lines and of spaces, eight bytes at a time.
    bool after_carriage_return = carriage_return_at_ == taken_;
    bool line_break_last = line_break_last_;
    long long line = line_;
    const char* at = start;
    while (at != end) {
        if (end - at >= 8 && !after_carriage_return && eight_of(at, '\n')) {
            line += 8;
            line_break_last = true;
            at += 8;
            continue;
        }
        if (end - at >= 8 && eight_of(at, ' ')) {
            after_carriage_return = false;
            line_break_last = false;
            at += 8;
            continue;
        }
        const char c = *at;
        if (c == '\n') {
            line += after_carriage_return ? 0 : 1;
            after_carriage_return = false;
            line_break_last = true;
        } else if (c == '\r') {
            ++line;
            after_carriage_return = true;
            line_break_last = true;
        } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            after_carriage_return = false;
            line_break_last = false;
        } else {
            break;
        }
        ++at;
    }
    const auto count = at - start;
    held_area::take(source, static_cast<int>(count));
    taken_ += static_cast<unsigned long long>(count);
    if (after_carriage_return) {
        carriage_return_at_ = taken_;
    }
    line_ = line;
    line_break_last_ = line_break_last;
}

bool word_reader::word_follows_on_line()
{
    if (ended_ || line_break_last_) {
        return false;
    }
    try {
        // What in_avail() counts is at hand: looking at it does not wait.
        while (source_->in_avail() > 0) {
            const int c = source_->sgetc();
            if (!is_white_space(c)) {
                return true;
            }
            if (c == '\n' || c == '\r') {
                return false;
            }
            take_character();
            note_white_space(c);
        }
    } catch (...) {
        // A read error shows when the word would be read.
    }
    return false;
}
