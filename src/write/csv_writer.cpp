/*
 * Streams the report's results to a sink as CSV rows, straight from the result arrays and without
 * building the table in memory. write_csv fixes the order of the rows and hands each to write_row,
 * which quotes labels through write_field and spells numbers through write_value. The measure
 * names are written raw, so they must stay free of commas, quotes and line breaks.
 */
#include "write/csv_writer.h"

#include <cmath>
#include <string_view>

namespace {

// Whether a field must be quoted. A plain loop: find_first_of() looks each
// character up in the set with a call of its own.
bool needs_quotes(std::string_view field)
{
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            return true;
        }
    }
    return false;
}

void write_field(output_sink& out, std::string_view field)
{
    if (!needs_quotes(field)) {
        out.write(field);
        return;
    }
    // A quote inside the field is doubled, so a"b becomes "a""b"; commas and line breaks stand as
    // they are between the outer quotes.
    out.put('"');
    for (const char c : field) {
        if (c == '"') {
            out.put('"');
        }
        out.put(c);
    }
    out.put('"');
}

void write_value(output_sink& out, double value)
{
    // NaN and the infinities are spelled out here, so that write_shortest gets finite values only.
    if (std::isnan(value)) {
        out.write("nan");
    } else if (std::isinf(value)) {
        out.write(value < 0 ? "-inf" : "inf");
    } else {
        out.write_shortest(value);
    }
}

// One row: the measure, the year's and the state's label (either may be
// empty), the value.
void write_row(output_sink& out, std::string_view measure, std::string_view year,
               std::string_view state, double value)
{
    out.write(measure);
    out.put(',');
    write_field(out, year);
    out.put(',');
    write_field(out, state);
    out.put(',');
    write_value(out, value);
    out.write("\r\n");
}

}  // namespace

void write_csv(const report_results& results, output_sink& out)
{
    // Labels go out as stored: an empty one gives an empty field, not the numbered name that
    // write_label puts on the page.
    const table_labels& labels = results.labels;
    out.write("measure,year,state,value\r\n");
    for (int year = 0; year < year_count; ++year) {
        for (int state = 0; state < state_count; ++state) {
            write_row(out, "figure", labels.years[year].text(), labels.states[state].text(),
                      results.figures[year][state]);
        }
    }
    for (int year = 0; year < year_count; ++year) {
        // The empty state still gets its comma, which keeps four fields in every row.
        write_row(out, "year_total", labels.years[year].text(), {}, results.year_totals[year]);
    }
    for (int state = 0; state < state_count; ++state) {
        write_row(out, "state_total", {}, labels.states[state].text(), results.state_totals[state]);
    }
    for (int pair = 0; pair < year_pair_count; ++pair) {
        for (int state = 0; state < state_count; ++state) {
            // Pair 0 compares years 0 and 1 and is filed under year 1, hence pair + 1.
            write_row(out, "growth_rate", labels.years[pair + 1].text(),
                      labels.states[state].text(), results.growth_rates[pair][state]);
        }
    }
    write_row(out, "best_state", {}, labels.states[results.best_state].text(),
              results.state_totals[results.best_state]);
    write_row(out, "weakest_state", {}, labels.states[results.weakest_state].text(),
              results.state_totals[results.weakest_state]);
}
