#ifndef HTML_WRITER_H
#define HTML_WRITER_H

#include "results/results.h"
#include "write/output_sink.h"

// The results as one self-contained HTML page (UTF-8): inline CSS and inline
// SVG, no script, nothing fetched, light and dark colour schemes and print
// styles for A4. In this order it holds a title and a summary (the best and
// the weakest state with their totals, the grand total, the years), a line
// chart of the year totals, a bar chart of the state totals with the best and
// the weakest marked, a heat map of the growth rates (states by year pairs)
// on a diverging scale centred at 0, with the rates that are not finite
// hatched, and the tables of the figures with their totals and of the growth
// rates. Figures and totals show with six significant digits, as the text
// report writes them, and in the tooltips with up to 15; growth rates in
// percent with one decimal. Years and states are named by their labels, or
// "Year 1" and "State 1" where the input gave none; every label is escaped
// and isolated (see html_markup.h). It is laid out for a phone's width and a
// desk's (see html_style.css).
void write_html(const report_results& results, output_sink& out);

#endif
