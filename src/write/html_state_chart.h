#ifndef HTML_STATE_CHART_H
#define HTML_STATE_CHART_H

#include "results/results.h"
#include "write/output_sink.h"

// The bar chart of the state totals, the best and the weakest marked.
void write_state_chart(const report_results& results, output_sink& out);

#endif
