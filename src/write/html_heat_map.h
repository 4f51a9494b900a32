#ifndef HTML_HEAT_MAP_H
#define HTML_HEAT_MAP_H

#include "results/results.h"
#include "write/output_sink.h"

// The heat map of the growth rates, a table of coloured cells with a row for
// each state and a column for each year pair, on a diverging scale centred
// at 0, with its legend; the rates that are not finite hatched. On a narrow
// window it scrolls sideways in a box of its own, the state names held.
void write_heat_map(const report_results& results, output_sink& out);

#endif
