#ifndef XLSX_WRITER_H
#define XLSX_WRITER_H

#include <iosfwd>

#include "results/results.h"
#include "write/output_sink.h"

// The results as an Office Open XML workbook (.xlsx), made by libxlsxwriter
// and handed to `out` whole:
//
//   Figures   the figures under the states' labels, a year a row, each
//             year's total in the last column and each state's in the last
//             row (formulas, saved with their values);
//   Growth    each state's growth rate from year to year, a pair of years a
//             row, under a colour scale from red (the lowest) through
//             yellow to green (the highest); an infinite or undefined rate
//             is the text inf, -inf or nan;
//   Summary   the best and the weakest state with their totals, a line
//             chart of the year totals and a column chart of the state
//             totals.
//
// Numbers are stored as libxlsxwriter writes them: exactly where it is built
// with its dtoa (tools/build-static-libs), to 16 significant digits as
// Debian builds it, so a figure of at most 15 comes back exactly. Returns
// false after writing a message to `errors` when the workbook cannot be
// made.
bool write_xlsx(const report_results& results, output_sink& out, std::ostream& errors);

#endif
