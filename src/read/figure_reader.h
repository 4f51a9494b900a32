#ifndef FIGURE_READER_H
#define FIGURE_READER_H

#include <array>
#include <cstddef>
#include <string_view>

// Whether `c` is one of the ASCII digits 0 to 9.
constexpr bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// How a word reads as a figure.
enum class figure_reading { figure, not_a_number, out_of_range };

// Reads `word` as the standard extraction of a double reads it in the
// classic locale, when it takes the whole word: an optional sign, digits
// with at most one decimal point and at least one digit, then optionally
// `e` or `E`, an optional sign and at least one digit. Stores the value
// that the extraction gives, bit for bit, in `value`, and returns figure; a
// magnitude too small for a double reads as the extraction reads it (zero of
// the word's sign). Returns out_of_range for a magnitude too large for a
// double and not_a_number for any other word, leaving `value` alone.
figure_reading read_figure(std::string_view word, double& value);

// Whether `word` has the form of a figure, as read_figure() checks it,
// whatever its size.
bool has_figure_form(std::string_view word);

// The longest cell text that is read as a figure, in bytes.
constexpr std::size_t longest_figure_text = 1000;

// A cell of a sheet read as a figure both ways that sheets write figures:
// with a decimal point (and, between groups of three digits, commas) and
// with a decimal comma (and full stops). Commas may also group as India's
// lakh and crore do: the last group of three, the ones before it of two
// (21,51,300.00). Either way a group may also be
// set off by a space, a no-break space (U+00A0, U+202F), an apostrophe
// (U+0027, U+2019) or the Arabic thousands separator U+066C, one kind in
// one figure; the Arabic decimal separator U+066B is a decimal mark in
// both readings. Digits may be those of any script, every decimal digit of
// Unicode (general category Nd: ASCII, Arabic-Indic, Persian, Devanagari,
// Bengali, Thai, fullwidth and the rest), all of a figure's digits from the
// one script; the minus may be U+2212, and a figure
// in parentheses, `(12.50)`, is negative. The exponent, if any, is read as
// read_figure() reads it.
struct cell_figure {
    double with_point = 0.0;
    double with_comma = 0.0;
    figure_reading point = figure_reading::not_a_number;
    figure_reading comma = figure_reading::not_a_number;
    // The digits after the decimal mark in each reading.
    int point_decimals = 0;
    int comma_decimals = 0;
    // Digits alone, perhaps after a sign, that read as a figure: a whole
    // number that no mark can change, such as a year; and how many digits.
    bool whole = false;
    int digits = 0;
    // A percent sign made it no figure.
    bool percent = false;
    // Digits of two scripts made it no figure: the names of the two, as
    // "ASCII" and "Devanagari"; else null.
    std::array<const char*, 2> mixed_scripts{};

    bool point_reads() const { return point == figure_reading::figure; }
    bool comma_reads() const { return comma == figure_reading::figure; }
};

// The figure of `text` without the minus after it, as accounting programs
// write a negative figure (`12.5-`, also with the minus sign U+2212), where
// that part reads as a figure with either decimal mark and has no sign of
// its own (nor parentheses); or an empty text.
std::string_view figure_before_a_minus(std::string_view text);

// Reads `text`, which has no white space at either end, as a cell_figure.
cell_figure read_cell_figure(std::string_view text);

// Reads `text` as read_cell_figure() does, without its shortcuts for the
// commonest cells: the measure that they are checked against.
cell_figure read_cell_figure_in_full(std::string_view text);

#endif
