#ifndef RESULTS_H
#define RESULTS_H

#include <array>

#include "production_table.h"

// The number of growth rates of each state: one for each pair of
// consecutive years.
constexpr int year_pair_count = year_count - 1;

// Everything the report says about a table, computed once; every output
// format is written from it.
struct report_results {
    production_table figures{};
    // Each year's figures summed in state order, starting from 0.0.
    std::array<double, year_count> year_totals{};
    // Each state's figures summed in year order, starting from 0.0. Every
    // output that shows or ranks state totals uses these values.
    std::array<double, state_count> state_totals{};
    // growth_rates[i][s]: (figure of year index i + 1 - figure of year index
    // i) / figure of year index i, for state index s. A zero earlier figure
    // gives an infinity or a NaN.
    std::array<std::array<double, state_count>, year_pair_count> growth_rates{};
    // The state indices (from 0) of the largest and the smallest total: of
    // equal totals the lowest index, and a NaN total never replaces another.
    int best_state = 0;
    int weakest_state = 0;
    // The labels as the input gave them; where it gave none, the numbers of
    // the years and the states, counted from 1. The flags in it say which.
    table_labels labels{};
};

// Computes the results of `table` with the names in `labels`.
void compute_results(const production_table& table, const table_labels& labels,
                     report_results& results);

#endif
