#include "report.h"

#include <limits>
#include <ostream>

state_total_list state_totals(const production_table& table)
{
    state_total_list totals{};
    for (int state = 0; state < state_count; ++state) {
        double total = 0.0;
        for (const year_figures& year : table) {
            total += year[state];
        }
        totals[state] = total;
    }
    return totals;
}

void write_table_listing(const production_table& table, std::ostream& out)
{
    for (const year_figures& year : table) {
        for (const double figure : year) {
            out << figure << '\t';
        }
        out << std::endl;
    }
}

void write_year_totals(const production_table& table, std::ostream& out)
{
    out << "------ mizane tolid gandom keshvar dar har sal ---" << std::endl;
    for (int year = 0; year < year_count; ++year) {
        double total = 0.0;
        for (const double figure : table[year]) {
            total += figure;
        }
        out << std::endl;
        out << "product of year" << '\t' << year + 1 << "  : " << total << std::endl;
    }
}

void write_state_totals(const production_table& table, std::ostream& out)
{
    out << std::endl;
    out << "------ total product of each state ---" << std::endl;
    const state_total_list totals = state_totals(table);
    for (int state = 0; state < state_count; ++state) {
        out << std::endl;
        out << std::endl;
        out << " total product of state" << '\t' << state + 1 << "  : " << totals[state]
            << std::endl;
    }
}

void write_growth_rates(const production_table& table, std::ostream& out)
{
    out << std::endl;
    out << "------ Annual growth rate of each state ---" << std::endl;
    for (int state = 0; state < state_count; ++state) {
        out << std::endl;
        out << "Annual growth rate of  state " << state << std::endl;
        for (int earlier_year = 1; earlier_year < year_count - 1; ++earlier_year) {
            const double earlier = table[earlier_year - 1][state];
            const double later = table[earlier_year][state];
            out << "in year-" << earlier_year << "= " << (later - earlier) / earlier << '\n';
        }
        out << std::endl;
        out << "-------" << std::endl;
    }
}

void write_best_and_weakest(const production_table& table, std::ostream& out)
{
    const state_total_list totals = state_totals(table);
    // The search for the best starts below every total, so that it names a
    // state even when no total is positive.
    int best = 0;
    double highest = -std::numeric_limits<double>::infinity();
    int weakest = 0;
    double lowest = totals[0];
    for (int state = 0; state < state_count; ++state) {
        if (totals[state] > highest) {
            best = state;
            highest = totals[state];
        }
        if (lowest > totals[state]) {
            weakest = state;
            lowest = totals[state];
        }
    }
    out << std::endl;
    out << std::endl;
    out << "best state is " << best + 1 << "\n\n";
    out << "  weakest state is " << weakest + 1 << std::endl;
}
