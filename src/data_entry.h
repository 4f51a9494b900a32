#ifndef DATA_ENTRY_H
#define DATA_ENTRY_H

#include <iosfwd>
#include <string_view>

#include "production_table.h"

// Where the instruction line and the prompts go: into the document, whose
// start they are in the text report, and to the screen of the person typing
// when the document is not where they look. Either may be null.
struct prompt_targets {
    std::ostream* document = nullptr;
    std::ostream* screen = nullptr;
};

// Writes the instruction line and, for each year, its prompt to `prompts`,
// and reads that year's figures from `figures` into `table`, state index 0
// first.
//
// The input is read as words: runs of characters other than white space
// (space, tab, newline, vertical tab, form feed, carriage return). A UTF-8
// byte-order mark at the very start is skipped. Each word must be a figure
// as read_figure() reads it. Nothing after the last figure's word is read
// but the one character that ends it, and nothing more once the input has
// ended.
//
// Returns true when every figure was read. At the first word that is not a
// figure, at the end of the input or at a read error it stops, writes one
// message to `errors` that names the place (the line, the year and the
// state, both counted from 1) and the cause, and returns false. The place
// is `line N:` when `file_name` is empty (the input is standard input) and
// `FILE:N:` when it names the file that `figures` reads. No exception of
// the stream buffer under `figures` leaves it. It also stops and returns
// false, without a message, as soon as writing to the document fails, so
// that the caller can report the write error.
bool enter_table(std::istream& figures, const prompt_targets& prompts, std::ostream& errors,
                 production_table& table, std::string_view file_name = {});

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

// Writes `word` in single quotes so that the user can find every character
// of it: printable ASCII as it is (a backslash doubled), visible characters
// of valid UTF-8 as they are, and every other byte as a \xHH escape:
// control characters, DEL, invisible characters such as a byte-order mark
// or a no-break space, and bytes that are not UTF-8. Writes at most 40
// characters and then "..." where the word goes on, or where `cut` says
// that it went on beyond `word`.
void write_quoted(std::ostream& out, std::string_view word, bool cut);

#endif
