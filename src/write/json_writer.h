#ifndef JSON_WRITER_H
#define JSON_WRITER_H

#include "results/results.h"
#include "write/output_sink.h"

// The results as one JSON object (UTF-8, ending with a newline; its schema
// is doc/results.schema.json), with exactly these members:
//
//   year_labels    15 strings      state_labels   30 strings
//   figures        15 arrays of 30 numbers, year by year, as read
//   year_totals    15 numbers      state_totals   30 numbers
//   growth_rates   14 arrays of 30: growth_rates[i][s] is the growth of
//                  state s + 1 from year i + 1 into year i + 2 (from 0: i)
//   best_state, weakest_state: the states' numbers, counted from 1
//
// A number is the shortest text that reads back as the same double; an
// infinity or a NaN, which JSON cannot hold, is null.
void write_json(const report_results& results, output_sink& out);

#endif
