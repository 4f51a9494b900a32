#ifndef DATA_ENTRY_H
#define DATA_ENTRY_H

#include <iosfwd>

#include "production_table.h"

// Writes the instruction line and, for each year, its prompt to `prompts`,
// and reads that year's figures from `figures` into `table`, state index 0
// first. Each figure is read with the standard extraction of a double in the
// classic locale, so white space, line breaks included, only separates
// figures, and a figure ends where the text stops forming a number. Nothing
// after the last figure is read.
//
// Returns true when every figure was read. At the first figure that cannot be
// read it stops and writes one message to `errors` that names the input line,
// the year and the state (both counted from 1) and the cause, and returns
// false. It also stops and returns false, without a message, as soon as
// writing to `prompts` fails, so that the caller can report the write error.
bool enter_table(std::istream& figures, std::ostream& prompts, std::ostream& errors,
                 production_table& table);

#endif
