/*
 * Writes the reports on a table of production figures, one row per year and one column per state,
 * to a stream that the caller gives. Each report stands alone and only reads the table, so they
 * can be called in any order. The totals per state come from state_totals, which two of the
 * reports share, and figures go out through write_number so that they look alike everywhere.
 */
#include "report.h"

#include <array>
#include <charconv>
#include <limits>
#include <ostream>

// Six significant digits in the shorter of fixed and exponent form: 1234567 comes out as
// 1.23457e+06 and 2.50 as 2.5. to_chars ignores the locale and the stream's own precision and
// flags.
void write_number(std::ostream& out, double value)
{
    // The longest text of six significant digits is that of a negative
    // number with an exponent of three digits: "-1.79769e+308".
    std::array<char, 16> text{};
    const std::to_chars_result end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
    // to_chars writes no terminating null, so the length is taken from the end it returns.
    out.write(text.data(), end.ptr - text.data());
}

// Adds up each column over all the years; result i belongs to state i, counted from 0.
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
            write_number(out, figure);
            // A tab follows the last figure of a row too.
            out << '\t';
        }
        out << '\n';
    }
}

void write_year_totals(const production_table& table, std::ostream& out)
{
    out << "------ mizane tolid gandom keshvar dar har sal ---\n";
    for (int year = 0; year < year_count; ++year) {
        double total = 0.0;
        for (const double figure : table[year]) {
            total += figure;
        }
        // Years are counted from 0 in the table and from 1 in the report.
        out << "\nproduct of year\t" << year + 1 << "  : ";
        write_number(out, total);
        out << '\n';
    }
}

void write_state_totals(const production_table& table, std::ostream& out)
{
    out << "\n------ total product of each state ---\n";
    const state_total_list totals = state_totals(table);
    for (int state = 0; state < state_count; ++state) {
        out << "\n\n total product of state\t" << state + 1 << "  : ";
        write_number(out, totals[state]);
        out << '\n';
    }
}

void write_growth_rates(const production_table& table, std::ostream& out)
{
    out << "\n------ Annual growth rate of each state ---\n";
    for (int state = 0; state < state_count; ++state) {
        out << "\nAnnual growth rate of  state " << state << '\n';
        for (int earlier_year = 1; earlier_year < year_count - 1; ++earlier_year) {
            const double earlier = table[earlier_year - 1][state];
            const double later = table[earlier_year][state];
            out << "in year-" << earlier_year << "= ";
            // A fraction of the earlier figure and no percentage: from 100 to 110 is 0.1, and a
            // fall to 90 is -0.1.
            write_number(out, (later - earlier) / earlier);
            out << '\n';
        }
        out << "\n-------\n";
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
    // Starts from the first state's total, so the table needs at least one state.
    double lowest = totals[0];
    for (int state = 0; state < state_count; ++state) {
        // Both comparisons are strict, so the first of equal states is named: totals of 5, 9, 9
        // and 2 give state 2 as the best and 4 as the weakest.
        if (totals[state] > highest) {
            best = state;
            highest = totals[state];
        }
        if (lowest > totals[state]) {
            weakest = state;
            lowest = totals[state];
        }
    }
    out << "\n\nbest state is " << best + 1 << "\n\n";
    out << "  weakest state is " << weakest + 1 << '\n';
}
