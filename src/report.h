#ifndef REPORT_H
#define REPORT_H

#include <array>
#include <iosfwd>

#include "production_table.h"

// Writes `value` as the stream's default formatting writes a double in the
// classic locale (printf's %g: six significant digits, the shorter of fixed
// and scientific notation, trailing zeros dropped), with std::to_chars; an
// infinity as "inf" or "-inf" and a NaN as "nan" or "-nan" by its sign bit,
// on every platform. Every real number of the report is written by it.
void write_number(std::ostream& out, double value);

// The total of each state over all years, state index 0 first.
using state_total_list = std::array<double, state_count>;

// Sums each state's figures one at a time in year order, starting from 0.0.
// Every part of the report that shows or ranks state totals uses these
// values, so they agree to the last bit.
state_total_list state_totals(const production_table& table);

// The report's sections, in the order the report writes them. Each writes
// its numbers with write_number() and ends its last line; none flushes
// `out`, so the report reaches the output in as few writes as its buffer
// allows.

// The table as entered: one line per year, each figure followed by a tab.
void write_table_listing(const production_table& table, std::ostream& out);

// A heading, then each year's total over all states, numbered from 1.
void write_year_totals(const production_table& table, std::ostream& out);

// A heading, then each state's total over all years, numbered from 1.
void write_state_totals(const production_table& table, std::ostream& out);

// A heading, then for each state the growth rate of its figure from each
// year to the next: (later - earlier) / earlier, a plain ratio. A state is
// labelled by its index, counted from 0, and a rate by the number of the
// earlier year, counted from 1; the change into the last year is not written.
// A zero earlier figure gives an infinity or a NaN, written as such.
void write_growth_rates(const production_table& table, std::ostream& out);

// The numbers, counted from 1, of the state with the largest total and of
// the state with the smallest, after two empty lines. Totals are compared as
// full doubles; of equal totals the lowest-numbered state wins, and a NaN
// total never replaces another.
void write_best_and_weakest(const production_table& table, std::ostream& out);

#endif
