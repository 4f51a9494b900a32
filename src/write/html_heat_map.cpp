#include "write/html_heat_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "write/chart_scale.h"
#include "write/html_markup.h"

namespace {

// The map's size and places, in the SVG's units: a row for each state, a
// column for each year pair, the legend below.
constexpr double chart_width = 680.0;

constexpr double heat_left = 154.0;
constexpr double heat_top = 100.0;
constexpr double heat_cell_width = 30.0;
constexpr double heat_cell_height = 16.0;
constexpr double heat_bottom = heat_top + heat_cell_height * state_count;
constexpr double legend_top = heat_bottom + 22.0;
constexpr double legend_swatch = 30.0;
constexpr double legend_height = 14.0;
constexpr double heat_height = legend_top + legend_height + 40.0;

// The hatching of a heat-map cell that has no rate: light and dark enough to
// show on either scheme's background.
constexpr std::string_view hatch_pattern =
    "<defs><pattern id=\"no-rate\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"6\" height=\"6\" fill=\"#bdbdbd\"/>"
    "<path d=\"M-1 1L1 -1M0 6L6 0M5 7L7 5\" stroke=\"#3c3c3c\" stroke-width=\"1.2\"/>"
    "</pattern></defs>";

// The year pair `pair` as "Year 1 to Year 2".
void write_pair_name(output_sink& out, const table_labels& labels, int pair)
{
    write_label(out, labels, {true, pair});
    out.write(" to ");
    write_label(out, labels, {true, pair + 1});
}

void write_legend(output_sink& out, double limit, int unrated)
{
    constexpr int middle = rate_classes / 2;
    out.write("<g class=\"legend\">\n");
    for (int band = 0; band < rate_classes; ++band) {
        // Band k away from the middle covers the magnitudes from (2k - 1) to
        // (2k + 1) elevenths of the limit; the outer bands go on beyond.
        const int away = band - middle;
        const double inner = limit * std::max(0, 2 * std::abs(away) - 1) / rate_classes;
        const double outer = limit * (2 * std::abs(away) + 1) / rate_classes;
        out.write("<rect class=\"c");
        out.write_integer(band);
        out.put('"');
        write_attribute(out, "x", heat_left + legend_swatch * band);
        write_attribute(out, "y", legend_top);
        write_attribute(out, "width", legend_swatch);
        write_attribute(out, "height", legend_height);
        out.write("><title>");
        if (away == 0) {
            out.write("from ");
            write_number(out, -outer);
            out.write(" to ");
            write_number(out, outer);
        } else if (std::abs(away) == middle) {
            out.write(away < 0 ? "below " : "above ");
            write_number(out, away < 0 ? -inner : inner);
        } else {
            out.write("from ");
            write_number(out, away < 0 ? -outer : inner);
            out.write(" to ");
            write_number(out, away < 0 ? -inner : outer);
        }
        out.write("</title></rect>\n");
    }
    const double text_y = legend_top + legend_height + 14.0;
    const std::array<double, 3> marks{-limit, 0.0, limit};
    const std::array<std::string_view, 3> anchors{"start", "middle", "end"};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        out.write("<text class=\"tick\" text-anchor=\"");
        out.write(anchors[i]);
        out.put('"');
        write_attribute(out, "x",
                        heat_left + legend_swatch * rate_classes * static_cast<double>(i) / 2.0);
        write_attribute(out, "y", text_y);
        out.put('>');
        if (i == 2 && limit > 0) {
            out.put('+');
        }
        write_number(out, marks[i]);
        out.write("</text>");
    }
    const double hatch_x = heat_left + legend_swatch * (rate_classes + 1);
    out.write("\n<rect class=\"nf\"");
    write_attribute(out, "x", hatch_x);
    write_attribute(out, "y", legend_top);
    write_attribute(out, "width", legend_swatch);
    write_attribute(out, "height", legend_height);
    out.write("><title>no rate: the earlier figure is 0</title></rect><text");
    write_attribute(out, "x", hatch_x + legend_swatch + 6.0);
    write_attribute(out, "y", legend_top + 11.0);
    out.write(">no rate (");
    out.write_integer(unrated);
    out.write(")</text><text class=\"tick\"");
    write_attribute(out, "x", heat_left);
    write_attribute(out, "y", text_y + 18.0);
    out.write(">red: decline, blue: growth, as a ratio of the earlier year</text>\n</g>\n");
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
              "a state&#39;s change from one year to the next, divided by the earlier "
              "year&#39;s figure: red cells fell, blue cells grew, the paler the nearer to "
              "0. The scale runs from ");
    write_number(out, -limit);
    out.write(" to ");
    write_number(out, limit);
    out.write(", which takes in 95 in 100 of the rates; larger changes take the darkest colours. ");
    if (unrated == 0) {
        out.write("Every cell has a rate.</p>\n");
    } else {
        out.write_integer(unrated);
        out.write(unrated == 1 ? " cell is" : " cells are");
        out.write(" hatched: there the earlier figure is 0, so the rate is not a number (the "
                  "text report writes inf, -inf or nan).</p>\n");
    }
    write_svg_start(out, chart_width, heat_height, "chart rates");
    out.write("<title>Growth rates, ");
    out.write_integer(state_count);
    out.write(" states by ");
    out.write_integer(year_pair_count);
    out.write(" year pairs</title>\n<desc>A heat map with a row for each state and a column for "
              "each year, the growth from the year before into it, coloured from red (decline) "
              "through white (0) to blue (growth) on a scale from ");
    write_number(out, -limit);
    out.write(" to ");
    write_number(out, limit);
    out.write("; ");
    out.write_integer(unrated);
    out.write(" hatched cells have no rate.</desc>\n");
    out.write(hatch_pattern);
    out.write("\n<g>");
    for (int pair = 0; pair < year_pair_count; ++pair) {
        out.write("<text class=\"tick\" transform=\"translate(");
        write_coordinate(out, heat_left + heat_cell_width * (pair + 0.5) + 4.0);
        out.put(' ');
        write_coordinate(out, heat_top - 6.0);
        out.write(") rotate(-90)\">");
        write_label(out, labels, {true, pair + 1}, chart_label_length);
        out.write("</text>");
    }
    out.write("</g>\n<g>");
    for (int state = 0; state < state_count; ++state) {
        out.write("<text text-anchor=\"end\"");
        write_attribute(out, "x", heat_left - 6.0);
        write_attribute(out, "y", heat_top + heat_cell_height * state + 12.0);
        out.put('>');
        write_label(out, labels, {false, state}, chart_label_length);
        out.write("</text>");
    }
    out.write("</g>\n<g class=\"cells\">\n");
    for (int state = 0; state < state_count; ++state) {
        for (int pair = 0; pair < year_pair_count; ++pair) {
            const double rate = results.growth_rates[pair][state];
            const int band = rate_class(rate, limit);
            out.write("<rect class=\"");
            if (band < 0) {
                out.write("nf");
            } else {
                out.put('c');
                out.write_integer(band);
            }
            out.put('"');
            write_attribute(out, "x", heat_left + heat_cell_width * pair);
            write_attribute(out, "y", heat_top + heat_cell_height * state);
            write_attribute(out, "width", heat_cell_width);
            write_attribute(out, "height", heat_cell_height);
            out.write("><title>");
            write_label(out, labels, {false, state});
            out.write(", ");
            write_pair_name(out, labels, pair);
            out.write(": ");
            write_exact(out, rate);
            if (band < 0) {
                out.write(" (the earlier figure is 0)");
            }
            out.write("</title></rect>\n");
        }
    }
    out.write("</g>\n");
    write_legend(out, limit, unrated);
    out.write("</svg></figure>\n");
}
