#include "write/html_heat_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "write/chart_scale.h"
#include "write/html_markup.h"

namespace {

// The rest of a swatch's tag, after its colour class: a box drawn by the
// style sheet.
constexpr std::string_view swatch_end = "\" aria-hidden=\"true\" width=\"22\" height=\"14\"></svg>";

// The legend: a swatch for each band with the rates that it takes, and one
// for the cells without a rate.
void write_legend(output_sink& out, double limit, int unrated)
{
    constexpr int middle = rate_classes / 2;
    out.write("<ul class=\"legend\">\n");
    for (int band = 0; band < rate_classes; ++band) {
        // Band k away from the middle covers the magnitudes from (2k - 1) to
        // (2k + 1) elevenths of the limit; the outer bands go on beyond.
        const int away = band - middle;
        if (!(limit > 0.0) && away != 0) {
            // Without a scale every rate takes the middle band.
            continue;
        }
        const double inner = limit * std::max(0, 2 * std::abs(away) - 1) / rate_classes;
        const double outer = limit * (2 * std::abs(away) + 1) / rate_classes;
        out.write("<li><svg class=\"swatch c");
        out.write_integer(band);
        out.write(swatch_end);
        if (!(limit > 0.0)) {
            write_percent(out, 0.0);
        } else if (away == 0) {
            write_percent(out, -outer);
            out.write(" to ");
            write_percent(out, outer);
        } else if (std::abs(away) == middle) {
            out.write(away < 0 ? "below " : "above ");
            write_percent(out, away < 0 ? -inner : inner);
        } else {
            write_percent(out, away < 0 ? -outer : inner);
            out.write(" to ");
            write_percent(out, away < 0 ? -inner : outer);
        }
        out.write("</li>\n");
    }
    out.write("<li><svg class=\"swatch nf");
    out.write(swatch_end);
    out.write("no rate (");
    out.write_integer(unrated);
    out.write(")</li>\n</ul>\n");
}

}  // namespace

void write_heat_map(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    const double limit = rate_limit(results.growth_rates);
    int unrated = 0;
    for (const auto& pair : results.growth_rates) {
        for (const double rate : pair) {
            unrated += std::isfinite(rate) ? 0 : 1;
        }
    }

    out.write("<section>\n<h2>Growth rate of each state from year to year</h2>\n<p>Each cell is "
              "a state&#39;s change from one year to the next, in percent of the earlier "
              "year&#39;s figure: red cells fell, blue cells grew, the paler the nearer to "
              "0. The scale runs from ");
    write_percent(out, -limit);
    out.write(" to ");
    write_percent(out, limit);
    out.write(", which takes in 95 in 100 of the rates; larger changes take the darkest colours. ");
    if (unrated == 0) {
        out.write("Every cell has a rate.</p>\n");
    } else {
        out.write_integer(unrated);
        out.write(unrated == 1 ? " cell is" : " cells are");
        out.write(" hatched: there the earlier figure is 0, so the rate is not a number (the "
                  "text report writes inf, -inf or nan).</p>\n");
    }
    out.write("<figure class=\"rates\">");
    write_scroll_box_start(out, "scroll heat-box",
                           "Heat map of the growth rates, states by years; scrolls sideways");
    out.write("<table class=\"heat-map\">\n<caption>Growth rate of each state into each year "
              "from the year before</caption>\n<thead><tr><th scope=\"col\">State</th>");
    for (int pair = 0; pair < year_pair_count; ++pair) {
        out.write("<th scope=\"col\"><span class=\"turned\">");
        write_label(out, labels, {true, pair + 1}, label_place::html);
        out.write("</span></th>");
    }
    out.write("</tr></thead>\n<tbody class=\"cells\">\n");
    for (int state = 0; state < state_count; ++state) {
        out.write("<tr><th scope=\"row\">");
        write_label(out, labels, {false, state}, label_place::html);
        out.write("</th>");
        for (int pair = 0; pair < year_pair_count; ++pair) {
            const double rate = results.growth_rates[pair][state];
            const int band = rate_class(rate, limit);
            out.write("<td class=\"");
            if (band < 0) {
                out.write("nf");
            } else {
                out.put('c');
                out.write_integer(band);
            }
            out.write("\" title=\"");
            write_label(out, labels, {false, state}, label_place::plain);
            out.write(", ");
            write_pair_label(out, labels, pair, label_place::plain);
            out.write(": ");
            write_percent(out, rate);
            if (band < 0) {
                out.write(" (the earlier figure is 0)");
            }
            out.write("\"><span class=\"value\">");
            write_percent(out, rate);
            out.write("</span></td>");
        }
        out.write("</tr>\n");
    }
    out.write("</tbody></table></div>\n<figcaption>");
    write_legend(out, limit, unrated);
    out.write("<p class=\"note\">Red: decline, blue: growth, in percent of the earlier "
              "year.</p></figcaption></figure>\n");
}
