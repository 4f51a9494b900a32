#include "write/html_writer.h"

#include "write/html_heat_map.h"
#include "write/html_markup.h"
#include "write/html_state_chart.h"
#include "write/html_style.h"
#include "write/html_year_chart.h"

namespace {

// The total of all figures: the year totals summed in year order.
double grand_total(const report_results& results)
{
    double total = 0.0;
    for (const double year_total : results.year_totals) {
        total += year_total;
    }
    return total;
}

void write_summary(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<h1>Production report</h1>\n<p>");
    out.write_integer(year_count);
    out.write(" years, from ");
    write_label(out, labels, {true, 0}, label_place::html);
    out.write(" to ");
    write_label(out, labels, {true, year_count - 1}, label_place::html);
    out.write(", of ");
    out.write_integer(state_count);
    out.write(" states.</p>\n<dl class=\"summary\">\n<dt>Best state</dt><dd>");
    write_label(out, labels, {false, results.best_state}, label_place::html);
    out.write(", total ");
    write_number(out, results.state_totals[results.best_state]);
    out.write("</dd>\n<dt>Weakest state</dt><dd>");
    write_label(out, labels, {false, results.weakest_state}, label_place::html);
    out.write(", total ");
    write_number(out, results.state_totals[results.weakest_state]);
    out.write("</dd>\n<dt>Grand total</dt><dd>");
    write_number(out, grand_total(results));
    out.write(" (the sum of the year totals)</dd>\n<dt>Years</dt><dd>");
    for (int year = 0; year < year_count; ++year) {
        if (year > 0) {
            out.write(", ");
        }
        write_label(out, labels, {true, year}, label_place::html);
    }
    out.write("</dd>\n</dl>\n");
}

// The header cells of the year columns, `first` to year_count - 1.
void write_year_headers(output_sink& out, const table_labels& labels, int first)
{
    for (int year = first; year < year_count; ++year) {
        out.write("<th scope=\"col\">");
        write_label(out, labels, {true, year}, label_place::html);
        out.write("</th>");
    }
}

void write_rate_table(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<details>\n<summary>The growth rates as a table</summary>\n");
    write_scroll_box_start(out, "scroll table-box", "Growth rates table; scrolls");
    out.write("<table>\n<caption>Growth rate of each state into each year from the year "
              "before, in percent</caption>\n<thead><tr><th scope=\"col\">State</th>");
    write_year_headers(out, labels, 1);
    out.write("</tr></thead>\n<tbody>\n");
    for (int state = 0; state < state_count; ++state) {
        out.write("<tr><th scope=\"row\">");
        write_label(out, labels, {false, state}, label_place::html);
        out.write("</th>");
        for (int pair = 0; pair < year_pair_count; ++pair) {
            out.write("<td>");
            write_percent(out, results.growth_rates[pair][state]);
            out.write("</td>");
        }
        out.write("</tr>\n");
    }
    out.write("</tbody></table></div>\n</details>\n</section>\n");
}

void write_figure_table(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<section class=\"figures\">\n<h2>The figures</h2>\n");
    write_scroll_box_start(out, "scroll table-box", "Table of the figures; scrolls");
    out.write("<table>\n<caption>The "
              "figures of each state in each year, with each state&#39;s total and each "
              "year&#39;s total</caption>\n<thead><tr><th scope=\"col\">State</th>");
    write_year_headers(out, labels, 0);
    out.write("<th scope=\"col\" class=\"total\">Total</th></tr></thead>\n<tbody>\n");
    for (int state = 0; state < state_count; ++state) {
        out.write("<tr><th scope=\"row\">");
        write_label(out, labels, {false, state}, label_place::html);
        out.write("</th>");
        for (int year = 0; year < year_count; ++year) {
            write_number_cell(out, results.figures[year][state]);
        }
        write_number_cell(out, results.state_totals[state], "total");
        out.write("</tr>\n");
    }
    out.write("</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>");
    for (int year = 0; year < year_count; ++year) {
        write_number_cell(out, results.year_totals[year]);
    }
    write_number_cell(out, grand_total(results));
    out.write("</tr></tfoot>\n</table></div>\n</section>\n");
}

}  // namespace

void write_html(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
              "<meta name=\"color-scheme\" content=\"light dark\">\n"
              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
              "style-src 'unsafe-inline'\">\n<title>Production report, ");
    write_label(out, labels, {true, 0}, label_place::plain);
    out.write(" to ");
    write_label(out, labels, {true, year_count - 1}, label_place::plain);
    out.write("</title>\n<style>\n");
    out.write(style_sheet);
    out.write("</style>\n</head>\n<body>\n<main>\n");
    write_summary(results, out);
    write_year_chart(results, out);
    write_state_chart(results, out);
    write_heat_map(results, out);
    write_rate_table(results, out);
    write_figure_table(results, out);
    out.write("</main>\n</body>\n</html>\n");
}
