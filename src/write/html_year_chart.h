#ifndef HTML_YEAR_CHART_H
#define HTML_YEAR_CHART_H

#include "results/results.h"
#include "write/output_sink.h"

// The line chart of the year totals, with the highest and the lowest named
// in its description and each total exact in its tooltip.
void write_year_chart(const report_results& results, output_sink& out);

#endif
