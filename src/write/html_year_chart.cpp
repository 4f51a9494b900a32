#include "write/html_year_chart.h"

#include <array>
#include <cmath>

#include "write/chart_scale.h"
#include "write/html_markup.h"

namespace {

// The chart's size and places, in the SVG's units (CSS pixels at full size).
constexpr double chart_width = 680.0;

constexpr double years_left = 74.0;
constexpr double years_right = 664.0;
constexpr double years_top = 14.0;
constexpr double years_bottom = 236.0;
constexpr double years_height = 320.0;

// The horizontal grid lines and tick labels of a value axis that runs up
// from `bottom` to `top`, across from `left` to `right`.
void write_vertical_axis(output_sink& out, const chart_scale& scale, double left, double right,
                         double top, double bottom)
{
    out.write("<g>");
    for (int tick = 0; tick <= scale.intervals; ++tick) {
        const double y = bottom - (bottom - top) * scale_fraction(scale, tick_value(scale, tick));
        out.write("<line class=\"grid\"");
        write_attribute(out, "x1", left);
        write_attribute(out, "x2", right);
        write_attribute(out, "y1", y);
        write_attribute(out, "y2", y);
        out.write("/><text class=\"tick\" text-anchor=\"end\"");
        write_attribute(out, "x", left - 6.0);
        write_attribute(out, "y", y + 4.0);
        out.put('>');
        write_number(out, tick_value(scale, tick));
        out.write("</text>");
    }
    out.write("</g>\n");
}

}  // namespace

void write_year_chart(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    const std::array<double, year_count>& totals = results.year_totals;
    double lowest = 0.0;
    double highest = 0.0;
    finite_range(totals, lowest, highest);
    const chart_scale scale = scale_for(lowest, highest, false);
    const double step = (years_right - years_left) / year_count;
    const auto x_of = [&](int year) { return years_left + step * (year + 0.5); };
    const auto y_of = [&](double value) {
        // Values off the scale (infinities, NaNs) sit on its edges.
        const double fraction = std::isnan(value) ? 0.0 : scale_fraction(scale, value);
        return years_bottom - (years_bottom - years_top) * fraction;
    };

    out.write("<section>\n<h2>Total of each year</h2>\n");
    write_svg_start(out, chart_width, years_height, "chart years");
    out.write("<title>Total of each year, ");
    write_label(out, labels, {true, 0});
    out.write(" to ");
    write_label(out, labels, {true, year_count - 1});
    out.write("</title>\n<desc>A line through the ");
    out.write_integer(year_count);
    out.write(" year totals");
    const int high_year = extreme_index(totals, true);
    const int low_year = extreme_index(totals, false);
    if (high_year >= 0) {
        out.write("; the highest is ");
        write_label(out, labels, {true, high_year});
        out.write("&#39;s, ");
        write_number(out, totals[high_year]);
        out.write(", the lowest ");
        write_label(out, labels, {true, low_year});
        out.write("&#39;s, ");
        write_number(out, totals[low_year]);
    }
    out.write(".</desc>\n");
    write_vertical_axis(out, scale, years_left, years_right, years_top, years_bottom);

    // The line, broken where a total is not finite.
    bool line_open = false;
    for (int year = 0; year <= year_count; ++year) {
        const bool finite = year < year_count && std::isfinite(totals[year]);
        if (finite && !line_open) {
            out.write("<polyline class=\"line\" points=\"");
            line_open = true;
        } else if (finite) {
            out.put(' ');
        } else if (line_open) {
            out.write("\"/>\n");
            line_open = false;
        }
        if (finite) {
            write_coordinate(out, x_of(year));
            out.put(',');
            write_coordinate(out, y_of(totals[year]));
        }
    }

    out.write("<g>\n");
    for (int year = 0; year < year_count; ++year) {
        out.write("<circle class=\"mark year-total\"");
        write_attribute(out, "cx", x_of(year));
        write_attribute(out, "cy", y_of(totals[year]));
        out.write(" r=\"4.5\"><title>");
        write_label(out, labels, {true, year});
        out.write(": ");
        write_exact(out, totals[year]);
        out.write("</title></circle>\n");
    }
    out.write("</g>\n<g>");
    for (int year = 0; year < year_count; ++year) {
        out.write("<text class=\"tick\" text-anchor=\"end\" transform=\"translate(");
        write_coordinate(out, x_of(year) + 4.0);
        out.put(' ');
        write_coordinate(out, years_bottom + 14.0);
        out.write(") rotate(-45)\">");
        write_label(out, labels, {true, year}, chart_label_length);
        out.write("</text>");
    }
    out.write("</g>\n</svg></figure>\n</section>\n");
}
