#ifndef HTML_STATE_CHART_H
#define HTML_STATE_CHART_H

#include "results/results.h"
#include "write/output_sink.h"

// The bar chart of the state totals, a row for each state with its name, its
// bar and its total, the best and the weakest marked. It is a list of the
// page's text, which wraps to the window; only the bars are drawn, each in a
// small SVG whose coordinates are fractions of the row's width.
void write_state_chart(const report_results& results, output_sink& out);

#endif
