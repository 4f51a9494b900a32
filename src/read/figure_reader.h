#ifndef FIGURE_READER_H
#define FIGURE_READER_H

#include <string_view>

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

#endif
