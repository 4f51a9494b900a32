#ifndef ENTRY_MESSAGES_H
#define ENTRY_MESSAGES_H

#include <iosfwd>
#include <string_view>

#include "read/figure_reader.h"
#include "read/word_reader.h"

// The messages of data entry, each one line on `errors` that starts with
// `production-report: ` and names the place: `line N: ` when `file_name` is
// empty (the input is standard input), `FILE:N: ` when it names the file.

// What a word with a comma in it most likely meant, or an empty text.
std::string_view comma_hint(std::string_view word);

// The message about the figure of year index `year` and state index `state`
// (both counted from 0), which could not be read: `got` says why, and
// `reading` how the word read, if a word was taken. When the input ended
// and the lines read hold the same number of figures but one to three of
// them, it names those lines.
void report_unreadable_figure(const word_reader& words, word_reader::result got,
                              figure_reading reading, int year, int state,
                              std::string_view file_name, std::ostream& errors);

// The message about a figure, the word last taken, that follows the whole
// table: it names the word, its line and the likely causes, and the lines
// before its own that hold a number of figures unlike the others, as
// report_unreadable_figure() does.
void report_figure_after_table(const word_reader& words, std::string_view file_name,
                               std::ostream& errors);

#endif
