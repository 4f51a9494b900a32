/*
 * Fills in the computed part of a report_results in place, from the figures and labels it already
 * holds. The state totals must be complete before the search for the best and the weakest state,
 * which ranks them. The growth rates need the figures alone, and the numbering of labels depends
 * on no figure.
 */
#include "results/results.h"

#include <charconv>
#include <limits>

namespace {

// Gives every label the input left empty the number `index + 1`.
template <std::size_t count>
void number_labels(std::array<table_label, count>& labels, bool given)
{
    if (given) {
        return;
    }
    for (std::size_t index = 0; index < count; ++index) {
        table_label& label = labels[index];
        char* const first = label.bytes.data();
        // std::to_chars writes no terminating null, so the length alone marks the end: index 9
        // gives "10" and length 2.
        const std::to_chars_result end =
            std::to_chars(first, first + label.bytes.size(), index + 1);
        label.length = static_cast<std::size_t>(end.ptr - first);
    }
}

}  // namespace

void compute_results(report_results& results)
{
    const production_table& table = results.figures;
    for (int year = 0; year < year_count; ++year) {
        double total = 0.0;
        for (const double figure : table[year]) {
            total += figure;
        }
        results.year_totals[year] = total;
    }
    for (int state = 0; state < state_count; ++state) {
        double total = 0.0;
        for (const year_figures& year : table) {
            total += year[state];
        }
        results.state_totals[state] = total;
    }
    for (int pair = 0; pair < year_pair_count; ++pair) {
        for (int state = 0; state < state_count; ++state) {
            const double earlier = table[pair][state];
            const double later = table[pair + 1][state];
            // Figures of 100 and then 150 give 0.5. The last pair, index 13, takes its later
            // figure from year index 14, the last row.
            results.growth_rates[pair][state] = (later - earlier) / earlier;
        }
    }

    // The search for the best starts below every total, so that it names a
    // state even when no total is positive.
    int best = 0;
    double highest = -std::numeric_limits<double>::infinity();
    int weakest = 0;
    double lowest = results.state_totals[0];
    for (int state = 0; state < state_count; ++state) {
        const double total = results.state_totals[state];
        // Strict comparisons keep the first of equal totals: 5, 9, 9 gives index 1. A NaN compares
        // false, so it is passed over.
        if (total > highest) {
            best = state;
            highest = total;
        }
        if (lowest > total) {
            weakest = state;
            lowest = total;
        }
    }
    results.best_state = best;
    results.weakest_state = weakest;

    number_labels(results.labels.years, results.labels.years_given);
    number_labels(results.labels.states, results.labels.states_given);
}
