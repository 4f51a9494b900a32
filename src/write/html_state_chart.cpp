#include "write/html_state_chart.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "write/chart_scale.h"
#include "write/html_markup.h"

namespace {

// The chart's size and places, in the SVG's units: a row for each state.
constexpr double chart_width = 680.0;

constexpr double bars_label_end = 148.0;
constexpr double bars_left = 154.0;
constexpr double bars_right = 556.0;
constexpr double bars_value_x = 564.0;
constexpr double bars_top = 8.0;
constexpr double bars_row = 18.0;
constexpr double bars_bar = 12.0;
constexpr double bars_bottom = bars_top + bars_row * state_count;
constexpr double bars_height = bars_bottom + 30.0;

}  // namespace

void write_state_chart(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    const std::array<double, state_count>& totals = results.state_totals;
    double lowest = 0.0;
    double highest = 0.0;
    finite_range(totals, lowest, highest);
    const chart_scale scale = scale_for(lowest, highest, true);
    const auto x_of = [&](double value) {
        return bars_left + (bars_right - bars_left) * scale_fraction(scale, value);
    };
    const double zero = x_of(0.0);

    out.write("<section>\n<h2>Total of each state</h2>\n");
    write_svg_start(out, chart_width, bars_height, "chart states");
    out.write("<title>Total of each state, best and weakest marked</title>\n<desc>A bar for each "
              "of the ");
    out.write_integer(state_count);
    out.write(" state totals; the best state is ");
    write_label(out, labels, {false, results.best_state});
    out.write(", with ");
    write_number(out, totals[results.best_state]);
    out.write(", and the weakest ");
    write_label(out, labels, {false, results.weakest_state});
    out.write(", with ");
    write_number(out, totals[results.weakest_state]);
    out.write(".</desc>\n<g>");
    for (int tick = 0; tick <= scale.intervals; ++tick) {
        const double x = x_of(tick_value(scale, tick));
        out.write("<line class=\"grid\"");
        write_attribute(out, "x1", x);
        write_attribute(out, "x2", x);
        write_attribute(out, "y1", bars_top);
        write_attribute(out, "y2", bars_bottom);
        out.write("/><text class=\"tick\" text-anchor=\"middle\"");
        write_attribute(out, "x", x);
        write_attribute(out, "y", bars_bottom + 16.0);
        out.put('>');
        write_number(out, tick_value(scale, tick));
        out.write("</text>");
    }
    out.write("</g>\n<g>\n");
    for (int state = 0; state < state_count; ++state) {
        const double value = totals[state];
        const double row = bars_top + bars_row * state;
        // A total that is not finite gets an empty bar; its number says why.
        const double end = std::isfinite(value) ? x_of(value) : zero;
        const bool best = state == results.best_state;
        const bool weakest = state == results.weakest_state;
        out.write("<text text-anchor=\"end\"");
        write_attribute(out, "x", bars_label_end);
        write_attribute(out, "y", row + 13.0);
        out.put('>');
        write_label(out, labels, {false, state}, chart_label_length);
        out.write("</text><rect class=\"mark state-total");
        out.write(best ? " best" : "");
        out.write(weakest ? " weakest" : "");
        out.put('"');
        write_attribute(out, "x", std::min(zero, end));
        write_attribute(out, "y", row + (bars_row - bars_bar) / 2.0);
        write_attribute(out, "width", std::abs(end - zero));
        write_attribute(out, "height", bars_bar);
        out.write("><title>");
        write_label(out, labels, {false, state});
        out.write(": ");
        write_exact(out, value);
        out.write("</title></rect><text");
        if (best || weakest) {
            out.write(best ? " class=\"best\"" : " class=\"weakest\"");
        }
        write_attribute(out, "x", bars_value_x);
        write_attribute(out, "y", row + 13.0);
        out.put('>');
        write_number(out, value);
        if (best && weakest) {
            out.write(" (best and weakest)");
        } else if (best || weakest) {
            out.write(best ? " (best)" : " (weakest)");
        }
        out.write("</text>\n");
    }
    out.write("</g>\n<line class=\"axis\"");
    write_attribute(out, "x1", zero);
    write_attribute(out, "x2", zero);
    write_attribute(out, "y1", bars_top);
    write_attribute(out, "y2", bars_bottom);
    out.write("/>\n</svg></figure>\n</section>\n");
}
