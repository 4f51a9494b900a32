#ifndef RESULTS_H
#define RESULTS_H

#include <array>

#include "results/production_table.h"

// The number of growth rates of each state: one for each pair of
// consecutive years.
constexpr int year_pair_count = year_count - 1;

// Everything the report says about a table, computed once; every output
// format is written from it.
// The figures are left uninitialised until a reader fills every one.
struct report_results {  // NOLINT(cppcoreguidelines-pro-type-member-init)
    // The figures and the labels as read; compute_results() computes the
    // rest from them.
    production_table figures;
    // The labels as the input gave them; where it gave none, the numbers of
    // the years and the states, counted from 1. The flags in it say which.
    table_labels labels;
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
};

// Computes the totals, the growth rates, the best and the weakest state
// from the figures, and numbers the labels that the input did not give.
void compute_results(report_results& results);

#endif
