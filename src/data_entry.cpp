#include "data_entry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <system_error>

namespace {

using traits = std::streambuf::traits_type;

constexpr int figure_count = year_count * state_count;

// The longest word that is read as a figure; a longer one is an error.
constexpr std::size_t longest_word = 1000;

// How many characters of a word a message quotes.
constexpr std::size_t quote_limit = 40;

constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

// White space as the classic locale has it: space, tab, newline, vertical
// tab, form feed and carriage return separate words.
bool is_white_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_sign(char c)
{
    return c == '+' || c == '-';
}

// The words of a stream buffer, one at a time, each with the line it starts
// on. Takes one character at a time, so that nothing after a word is taken
// but the character that ends it, and none at all once the input has ended.
class word_reader {
public:
    enum class result { word, too_long, ended, failed };

    explicit word_reader(std::streambuf* source) : source_(source), ended_(source == nullptr) {}

    // Skips white space and takes the next word, at most longest_word
    // characters of it: returns word, or too_long once the character after
    // those has been taken, or ended at the end of the input, or failed when
    // the stream buffer could not read.
    result next_word()
    {
        if (ended_) {
            return failed_ ? result::failed : result::ended;
        }
        try {
            return take_word();
        } catch (const std::ios_base::failure& failure) {
            read_error_ = failure.code();
        } catch (...) {
            read_error_ = std::make_error_code(std::io_errc::stream);
        }
        ended_ = true;
        failed_ = true;
        return result::failed;
    }

    // The word last taken; for too_long, its first longest_word characters.
    std::string_view word() const { return {word_.data(), length_}; }

    // The number of the line that the word last taken starts on.
    long long word_line() const { return word_line_; }

    // The number of the last line, once the input has ended: a line break
    // that ends the input ends the last line rather than starting one.
    long long last_line() const { return line_break_last_ && line_ > 1 ? line_ - 1 : line_; }

    // Why the stream buffer could not read, after failed.
    std::error_code read_error() const { return read_error_; }

private:
    result take_word()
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
        int c = source.sbumpc();
        if (length == 0) {
            for (; is_white_space(c); c = source.sbumpc()) {
                note_white_space(c);
            }
            if (traits::eq_int_type(c, eof)) {
                ended_ = true;
                return result::ended;
            }
        }
        word_line_ = line_;
        line_break_last_ = false;
        for (; !is_white_space(c) && !traits::eq_int_type(c, eof); c = source.sbumpc()) {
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

    // Takes a byte-order mark at the very start of the input. Returns 0, or
    // the number of the mark's first bytes that were taken though the rest
    // of it did not follow: they are in word_, as the start of the first
    // word.
    std::size_t take_byte_order_mark(std::streambuf& source)
    {
        std::size_t taken = 0;
        while (taken < byte_order_mark.size()) {
            const int next = source.sgetc();
            ended_ = traits::eq_int_type(next, traits::eof());
            if (!traits::eq_int_type(next, traits::to_int_type(byte_order_mark[taken]))) {
                break;
            }
            word_[taken] = byte_order_mark[taken];
            ++taken;
            source.sbumpc();
        }
        return taken == byte_order_mark.size() ? 0 : taken;
    }

    void note_white_space(int c)
    {
        line_break_last_ = c == '\n';
        if (line_break_last_) {
            ++line_;
        }
    }

    std::streambuf* source_;
    bool ended_;
    bool failed_ = false;
    std::error_code read_error_;
    bool started_ = false;
    long long line_ = 1;
    bool line_break_last_ = true;
    long long word_line_ = 1;
    std::array<char, longest_word> word_{};
    std::size_t length_ = 0;
};

// A word taken apart as a figure.
struct figure_parts {
    // Whether the word has the form of a figure: an optional sign, digits
    // with at most one decimal point and at least one digit, then optionally
    // an exponent: `e` or `E`, an optional sign and at least one digit.
    bool well_formed = false;
    bool negative = false;
    // The digits from the first that is not 0 on: how many there are, and
    // their value while it fits.
    std::uint64_t mantissa = 0;
    std::ptrdiff_t significant_digits = 0;
    std::ptrdiff_t fraction_digits = 0;
    // The exponent's value, saturated far beyond the range of a double.
    long long exponent = 0;
    // For a number other than zero: the decimal exponent m for which its
    // magnitude lies in [10^(m-1), 10^m), saturated like the exponent.
    long long order = 0;
};

figure_parts take_apart(std::string_view word)
{
    constexpr long long far_beyond = 1'000'000;
    figure_parts parts;
    const char* p = word.data();
    const char* const end = p + word.size();
    if (p != end && is_sign(*p)) {
        parts.negative = *p == '-';
        ++p;
    }
    // Digits are counted by where they end; the mantissa wraps round past
    // 19 of them, but then it goes unused.
    std::uint64_t mantissa = 0;
    const char* const integer_start = p;
    while (p != end && *p == '0') {
        ++p;
    }
    const char* const significant_start = p;
    for (; p != end && is_digit(*p); ++p) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    const std::ptrdiff_t integer_digits = p - integer_start;
    const std::ptrdiff_t significant_integer_digits = p - significant_start;
    std::ptrdiff_t fraction_digits = 0;
    std::ptrdiff_t significant_fraction_digits = 0;
    std::ptrdiff_t leading_fraction_zeros = 0;
    if (p != end && *p == '.') {
        ++p;
        const char* const fraction_start = p;
        if (significant_integer_digits == 0) {
            while (p != end && *p == '0') {
                ++p;
            }
            leading_fraction_zeros = p - fraction_start;
        }
        const char* const significant_fraction_start = p;
        for (; p != end && is_digit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
        fraction_digits = p - fraction_start;
        significant_fraction_digits = p - significant_fraction_start;
    }
    if (integer_digits + fraction_digits == 0) {
        return parts;
    }
    if (p != end) {
        if (*p != 'e' && *p != 'E') {
            return parts;
        }
        ++p;
        const bool negative_exponent = p != end && *p == '-';
        if (p != end && is_sign(*p)) {
            ++p;
        }
        const char* const exponent_start = p;
        for (; p != end && is_digit(*p); ++p) {
            if (parts.exponent < far_beyond) {
                parts.exponent = parts.exponent * 10 + (*p - '0');
            }
        }
        if (p == exponent_start || p != end) {
            return parts;
        }
        parts.exponent = negative_exponent ? -parts.exponent : parts.exponent;
    }
    parts.well_formed = true;
    parts.mantissa = mantissa;
    parts.significant_digits = significant_integer_digits + significant_fraction_digits;
    parts.fraction_digits = fraction_digits;
    parts.order = parts.exponent + (significant_integer_digits > 0 ? significant_integer_digits
                                                                   : -leading_fraction_zeros);
    return parts;
}

bool has_figure_form(std::string_view word)
{
    return take_apart(word).well_formed;
}

// The length of the UTF-8 encoded character at the start of `text`, which
// is stored in `code_point`, or 0 when `text` does not start with one.
std::size_t utf8_character(std::string_view text, char32_t& code_point)
{
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0xc2 || lead > 0xf4) {
        return 0;
    }
    if (lead < 0xe0) {
        length = 2;
        least = 0x80;
        code_point = lead & 0x1fU;
    } else if (lead < 0xf0) {
        length = 3;
        least = 0x800;
        code_point = lead & 0x0fU;
    } else {
        length = 4;
        least = 0x10000;
        code_point = lead & 0x07U;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0U) != 0x80U) {
            return 0;
        }
        code_point = (code_point << 6U) | (next & 0x3fU);
    }
    const bool surrogate = code_point >= 0xd800 && code_point <= 0xdfff;
    return code_point < least || code_point > 0x10ffff || surrogate ? 0 : length;
}

// Characters beyond ASCII that show as nothing or as a blank: C1 controls,
// spaces, joiners, direction marks, variation selectors, the byte-order mark.
bool is_invisible(char32_t c)
{
    return c <= 0xa0 || c == 0xad || c == 0x34f || c == 0x61c || c == 0x115f || c == 0x1160 ||
           c == 0x17b4 || c == 0x17b5 || (c >= 0x180b && c <= 0x180f) ||
           (c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f) ||
           (c >= 0x205f && c <= 0x206f) || c == 0x2800 || c == 0x3000 || c == 0x3164 ||
           (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0 ||
           (c >= 0xfff0 && c <= 0xfffb) || (c >= 0xe0000 && c <= 0xe0fff);
}

}  // namespace

void write_quoted(std::ostream& out, std::string_view word, bool cut)
{
    constexpr std::string_view hex_digits = "0123456789abcdef";
    out << '\'';
    std::size_t written = 0;
    std::size_t i = 0;
    for (; i < word.size() && written < quote_limit; ++written) {
        const auto byte = static_cast<unsigned char>(word[i]);
        char32_t code_point = 0;
        std::size_t length = 0;
        if (byte >= 0x80) {
            length = utf8_character(word.substr(i), code_point);
        }
        if (byte == '\\') {
            out << "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out << word[i];
            ++i;
        } else if (length > 0 && !is_invisible(code_point)) {
            out << word.substr(i, length);
            i += length;
        } else {
            // An invisible character is escaped byte by byte.
            const std::size_t end = i + (length > 0 ? length : 1);
            for (; i < end; ++i) {
                const auto escaped = static_cast<unsigned char>(word[i]);
                out << "\\x" << hex_digits[escaped >> 4U] << hex_digits[escaped & 0x0fU];
            }
        }
    }
    if (cut || i < word.size()) {
        out << "...";
    }
    out << '\'';
}

namespace {

// What a word with a comma in it most likely meant, or an empty text.
std::string_view comma_hint(std::string_view word)
{
    const std::size_t comma = word.find(',');
    if (comma == std::string_view::npos) {
        return {};
    }
    // Digits with one comma: a decimal comma.
    if (word.find(',', comma + 1) == std::string_view::npos &&
        word.find('.') == std::string_view::npos && comma + 1 < word.size() &&
        is_digit(word[comma + 1])) {
        std::array<char, longest_word> with_point{};
        word.copy(with_point.data(), word.size());
        with_point[comma] = '.';
        if (has_figure_form({with_point.data(), word.size()})) {
            return "the decimal point is a full stop";
        }
    }
    // Figures between commas: digit groups, or figures separated by commas.
    bool any_figure = false;
    for (std::size_t start = 0; start <= word.size();) {
        const std::size_t end = std::min(word.find(',', start), word.size());
        const std::string_view piece = word.substr(start, end - start);
        if (!piece.empty() && !has_figure_form(piece)) {
            return {};
        }
        any_figure = any_figure || !piece.empty();
        start = end + 1;
    }
    if (any_figure) {
        return "figures are separated by white space and written without grouping";
    }
    return {};
}

// Writes the message about the figure of year index `year` and state index
// `state`, which could not be read from the file `file_name` (standard input
// when empty): `got` says why, and `reading` how the word read, if a word
// was taken.
void report_unreadable_figure(const word_reader& words, word_reader::result got,
                              figure_reading reading, int year, int state,
                              std::string_view file_name, std::ostream& errors)
{
    errors << "production-report: ";
    if (got == word_reader::result::failed) {
        const std::error_code error = words.read_error();
        if (file_name.empty()) {
            errors << "cannot read standard input: ";
        } else {
            errors << file_name << ": ";
        }
        errors << (error == std::io_errc::stream ? "the stream reported an error" : error.message())
               << std::endl;
        return;
    }
    // The place as compilers give it, so that editors can go to it.
    const long long line =
        got == word_reader::result::ended ? words.last_line() : words.word_line();
    if (file_name.empty()) {
        errors << "line " << line << ": ";
    } else {
        errors << file_name << ":" << line << ": ";
    }
    errors << "cannot read the figure of year " << year + 1 << ", state " << state + 1 << ": ";
    if (got == word_reader::result::ended) {
        errors << "the input ended after " << year * state_count + state << " of the "
               << figure_count << " figures";
    } else if (got == word_reader::result::too_long) {
        write_quoted(errors, words.word(), true);
        errors << " is too long to be a figure (more than " << longest_word << " characters)";
    } else if (reading == figure_reading::out_of_range) {
        write_quoted(errors, words.word(), false);
        errors << " is out of the range of a double";
    } else {
        write_quoted(errors, words.word(), false);
        errors << " is not a number";
        const std::string_view hint = comma_hint(words.word());
        if (!hint.empty()) {
            errors << " (" << hint << ")";
        }
    }
    errors << std::endl;
}

}  // namespace

figure_reading read_figure(std::string_view word, double& value)
{
    static constexpr std::array<double, 23> powers_of_ten{
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // A mantissa of up to 15 digits is below 2^53, and a power of ten up to
    // 10^22 is exact too, so the one multiplication or division of the two
    // is correctly rounded, as the extraction's value is.
    constexpr int exact_digits = 15;

    // Most figures are a few digits with a decimal point: read them in one
    // pass.
    const char* p = word.data();
    const char* const end = p + word.size();
    const bool negative = p != end && *p == '-';
    if (p != end && is_sign(*p)) {
        ++p;
    }
    const char* const digits_start = p;
    std::uint64_t mantissa = 0;
    for (; p != end && is_digit(*p); ++p) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    std::ptrdiff_t digits = p - digits_start;
    std::ptrdiff_t fraction_digits = 0;
    if (p != end && *p == '.') {
        const char* const fraction_start = ++p;
        for (; p != end && is_digit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
        fraction_digits = p - fraction_start;
        digits += fraction_digits;
    }
    if (p == end && digits > 0 && digits <= exact_digits) {
        const double magnitude = static_cast<double>(mantissa) / powers_of_ten[fraction_digits];
        value = negative ? -magnitude : magnitude;
        return figure_reading::figure;
    }

    const figure_parts parts = take_apart(word);
    if (!parts.well_formed) {
        return figure_reading::not_a_number;
    }
    // An exponent, or more digits than the first pass takes.
    const long long scale = parts.exponent - parts.fraction_digits;
    if (parts.significant_digits == 0) {
        value = parts.negative ? -0.0 : 0.0;
        return figure_reading::figure;
    }
    if (parts.significant_digits <= exact_digits && scale >= -22 && scale <= 22) {
        auto magnitude = static_cast<double>(parts.mantissa);
        if (scale >= 0) {
            magnitude *= powers_of_ten[scale];
        } else {
            magnitude /= powers_of_ten[-scale];
        }
        value = parts.negative ? -magnitude : magnitude;
        return figure_reading::figure;
    }

    // from_chars takes no plus sign.
    const char* const first = word.data() + (word.front() == '+' ? 1 : 0);
    const char* const last = word.data() + word.size();
    double read = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, read);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars says the same of an overflow and of an underflow to
        // zero; the extraction fails on the first and gives zero for the
        // second.
        if (parts.order > 0) {
            return figure_reading::out_of_range;
        }
        read = parts.negative ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != last) {
        return figure_reading::not_a_number;
    }
    value = read;
    return figure_reading::figure;
}

namespace {

// Writes `text` to every target of `prompts` and flushes it, so that it
// shows before the program waits for input. Returns false when the document
// could not take it; the screen is only a courtesy.
bool prompt(const prompt_targets& prompts, std::string_view text, int year = -1)
{
    for (std::ostream* target : {prompts.document, prompts.screen}) {
        if (target == nullptr) {
            continue;
        }
        *target << text;
        if (year >= 0) {
            *target << year + 1 << " >>> ";
        }
        target->flush();
    }
    return prompts.document == nullptr || !prompts.document->fail();
}

}  // namespace

bool enter_table(std::istream& figures, const prompt_targets& prompts, std::ostream& errors,
                 production_table& table, std::string_view file_name)
{
    word_reader words(figures.rdbuf());
    if (!prompt(prompts, "please enter the product of states in each year\n")) {
        return false;
    }
    for (int year = 0; year < year_count; ++year) {
        if (!prompt(prompts, "year ", year)) {
            return false;
        }
        for (int state = 0; state < state_count; ++state) {
            const word_reader::result got = words.next_word();
            figure_reading reading = figure_reading::not_a_number;
            if (got == word_reader::result::word) {
                reading = read_figure(words.word(), table[year][state]);
                if (reading == figure_reading::figure) {
                    continue;
                }
            }
            report_unreadable_figure(words, got, reading, year, state, file_name, errors);
            return false;
        }
    }
    return true;
}
