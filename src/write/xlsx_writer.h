#ifndef XLSX_WRITER_H
#define XLSX_WRITER_H

#include <iosfwd>

#include "results/results.h"
#include "write/output_sink.h"

// The results as an Office Open XML workbook (.xlsx), made by libxlsxwriter
// and handed to `out` whole, which opens on its Summary:
//
//   Summary   a title, the best and the weakest state with their totals and
//             the total of all, a line chart of the year totals and a
//             column chart of the state totals, the best bar blue and the
//             weakest red; the best and the weakest are INDEX/MATCH
//             formulas over the state totals, so that they follow an edit,
//             unless the totals are so close (or cancel so much) that a
//             spreadsheet's sums might rank them otherwise than the
//             program's: then the cells hold the program's answer under a
//             note;
//   Figures   the figures (#,##0.0) under the states' labels, a year a row,
//             each year's total in the last column and each state's in the
//             last row, and the total of all in their corner (SUM formulas,
//             saved with their values);
//   Growth    each state's growth rate from year to year (+0.0%), a pair of
//             years a row, under a colour scale from red through white at
//             0 to blue, as the page's heat map, that ends at the page's
//             limit; an infinite or undefined rate is the text inf, -inf or
//             nan, hatched.
//
// The labels stay text, as the input gave them. Every column is as wide as
// its texts; each sheet prints landscape, one page wide, the header row and
// the label column on every page, the Summary on one page. The document's
// title and subject name the table, and the figures, the totals, the rates
// and the labels have names (Production, YearTotals, StateTotals,
// GrandTotal, GrowthRates, StateNames, YearNames).
//
// Numbers are stored as libxlsxwriter writes them: exactly where it is built
// with its dtoa (tools/build-static-libs), to 16 significant digits as
// Debian builds it, so a figure of at most 15 comes back exactly. Returns
// false after writing a message to `errors` when the workbook cannot be
// made.
bool write_xlsx(const report_results& results, output_sink& out, std::ostream& errors);

#endif
