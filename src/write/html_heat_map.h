#ifndef HTML_HEAT_MAP_H
#define HTML_HEAT_MAP_H

#include "results/results.h"
#include "write/output_sink.h"

// The heat map of the growth rates, states by year pairs, on a diverging
// scale centred at 0, with its legend; the rates that are not finite hatched.
void write_heat_map(const report_results& results, output_sink& out);

#endif
