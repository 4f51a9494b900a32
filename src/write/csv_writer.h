#ifndef CSV_WRITER_H
#define CSV_WRITER_H

#include "results/results.h"
#include "write/output_sink.h"

// The results as one CSV table (RFC 4180: CRLF line ends, a field quoted
// only where it holds a comma, a quote or a line break), in long form: the
// header `measure,year,state,value`, then one row per value:
//
//   figure         year, state, the figure          450 rows, year by year
//   year_total     year, empty state                 15 rows
//   state_total    empty year, state                 30 rows
//   growth_rate    the later year of the pair, state 14 x 30 rows, by pair
//   best_state     empty year, the state, its total
//   weakest_state  empty year, the state, its total
//
// Years and states are given by their labels. A number is the shortest text
// that reads back as the same double; an infinity is `inf` or `-inf` and a
// NaN `nan`, as pandas and numpy read them.
void write_csv(const report_results& results, output_sink& out);

#endif
