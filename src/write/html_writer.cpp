#include "write/html_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "text/utf8.h"

namespace {

// The page's style sheet. The heat map's colours are ColorBrewer's RdBu
// scheme of 11 classes, which readers with the common colour-vision
// deficiencies can tell apart; they stay the same in the dark scheme, where
// the rest of the page turns dark.
constexpr std::string_view style_sheet = R"css(
:root{color-scheme:light dark;--bg:#fff;--fg:#1b1b1b;--muted:#595959;--grid:#dcdcdc;--bar:#8a8a8a;--best:#2166ac;--weakest:#b2182b;--line:#4d4d4d}
@media (prefers-color-scheme:dark){:root{--bg:#161616;--fg:#ececec;--muted:#ababab;--grid:#3a3a3a;--bar:#8a8a8a;--best:#6aa7dc;--weakest:#f0826e;--line:#d0d0d0}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--fg);font:1rem/1.5 system-ui,"Segoe UI",Roboto,"Noto Sans","Noto Sans Arabic","Noto Naskh Arabic",Vazirmatn,Tahoma,"DejaVu Sans",Arial,sans-serif}
main{max-width:48rem;margin:0 auto;padding:1rem}
h1{font-size:1.7rem;line-height:1.2;margin:.5rem 0 1rem}
h2{font-size:1.25rem;margin:2.5rem 0 .5rem}
p{margin:.5rem 0}
.summary{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem;margin:0}
.summary dt{font-weight:600}
.summary dd{margin:0}
figure{margin:0}
svg{display:block;width:100%;height:auto}
svg text{fill:var(--fg);font-size:11px;unicode-bidi:plaintext}
svg .tick{fill:var(--muted)}
.grid{stroke:var(--grid);stroke-width:1}
.axis{stroke:var(--fg);stroke-width:1}
.line{fill:none;stroke:var(--line);stroke-width:2}
.year-total{fill:var(--best);stroke:var(--bg);stroke-width:1.5}
.state-total{fill:var(--bar)}
.state-total.best{fill:var(--best)}
.state-total.weakest{fill:var(--weakest)}
svg .best{fill:var(--best);font-weight:700}
svg .weakest{fill:var(--weakest);font-weight:700}
.cells rect,.legend rect{stroke:var(--bg);stroke-width:1}
.c0{fill:#67001f}.c1{fill:#b2182b}.c2{fill:#d6604d}.c3{fill:#f4a582}.c4{fill:#fddbc7}.c5{fill:#f7f7f7}
.c6{fill:#d1e5f0}.c7{fill:#92c5de}.c8{fill:#4393c3}.c9{fill:#2166ac}.c10{fill:#053061}
.nf{fill:url(#no-rate)}
.note{color:var(--muted);font-size:.9rem}
.table-wrap{overflow-x:auto;margin:.5rem 0}
table{border-collapse:collapse;font-size:.8rem;font-variant-numeric:tabular-nums}
caption{text-align:start;font-weight:600;padding:.25rem 0}
th,td{padding:.15rem .45rem;border-bottom:1px solid var(--grid);white-space:nowrap}
td{text-align:right}
th{text-align:start;font-weight:600}
.total,tfoot th,tfoot td{font-weight:700}
summary{cursor:pointer}
@page{size:A4;margin:12mm}
@media print{
:root{--bg:#fff;--fg:#000;--muted:#444;--grid:#bbb;--bar:#8a8a8a;--best:#2166ac;--weakest:#b2182b;--line:#333}
body{font-size:10pt}
main{max-width:none;padding:0}
section{break-inside:avoid}
svg{max-height:240mm}
h2{margin-top:1rem}
.table-wrap{overflow:visible}
table{font-size:6pt;width:100%}
th,td{padding:.05rem .15rem}
th{white-space:normal;overflow-wrap:anywhere}
}
)css";

// The hatching of a heat-map cell that has no rate: light and dark enough to
// show on either scheme's background.
constexpr std::string_view hatch_pattern =
    "<defs><pattern id=\"no-rate\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"6\" height=\"6\" fill=\"#bdbdbd\"/>"
    "<path d=\"M-1 1L1 -1M0 6L6 0M5 7L7 5\" stroke=\"#3c3c3c\" stroke-width=\"1.2\"/>"
    "</pattern></defs>";

// How many characters of a label the charts show; the tables and the
// tooltips show it whole.
constexpr std::size_t chart_label_length = 18;
constexpr std::size_t whole = static_cast<std::size_t>(-1);

// The chart sizes, in the SVG's units (CSS pixels at full size). 680 wide
// fits an A4 page's printable width.
constexpr double chart_width = 680.0;

// The line chart of the year totals.
constexpr double years_left = 74.0;
constexpr double years_right = 664.0;
constexpr double years_top = 14.0;
constexpr double years_bottom = 236.0;
constexpr double years_height = 320.0;

// The bar chart of the state totals: a row for each state.
constexpr double bars_label_end = 148.0;
constexpr double bars_left = 154.0;
constexpr double bars_right = 556.0;
constexpr double bars_value_x = 564.0;
constexpr double bars_top = 8.0;
constexpr double bars_row = 18.0;
constexpr double bars_bar = 12.0;
constexpr double bars_bottom = bars_top + bars_row * state_count;
constexpr double bars_height = bars_bottom + 30.0;

// The heat map: a row for each state, a column for each year pair, the
// legend below.
constexpr double heat_left = 154.0;
constexpr double heat_top = 100.0;
constexpr double heat_cell_width = 30.0;
constexpr double heat_cell_height = 16.0;
constexpr double heat_bottom = heat_top + heat_cell_height * state_count;
constexpr double legend_top = heat_bottom + 22.0;
constexpr double legend_swatch = 30.0;
constexpr double legend_height = 14.0;
constexpr double heat_height = legend_top + legend_height + 40.0;

void write_char_reference(output_sink& out, char c)
{
    switch (c) {
    case '&':
        out.write("&amp;");
        break;
    case '<':
        out.write("&lt;");
        break;
    case '>':
        out.write("&gt;");
        break;
    case '"':
        out.write("&quot;");
        break;
    case '\'':
        out.write("&#39;");
        break;
    case '\t':
    case '\n':
    case '\r':
        out.put(' ');
        break;
    default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out.write("\xef\xbf\xbd");
        } else {
            out.put(c);
        }
        break;
    }
}

// Whether HTML counts the code point (of two or more UTF-8 bytes) as one
// that should not be in a page: a C1 control or a noncharacter.
bool unfit_for_html(char32_t code_point)
{
    return code_point <= 0x9f || (code_point >= 0xfdd0 && code_point <= 0xfdef) ||
           (code_point & 0xfffeU) == 0xfffeU;
}

// A number as the text report writes it: six significant digits; -0 as 0.
void write_number(output_sink& out, double value)
{
    out.write_general(value + 0.0);
}

// A number exactly: the shortest text that reads back as the same double.
void write_exact(output_sink& out, double value)
{
    if (std::isfinite(value)) {
        out.write_shortest(value);
    } else {
        out.write_general(value);
    }
}

// A coordinate with one decimal; anything not finite, or absurdly far out,
// is held in bounds, so that no attribute ever reads NaN.
void write_coordinate(output_sink& out, double value)
{
    constexpr double bound = 100000.0;
    if (!(value > -bound)) {
        value = std::isnan(value) ? 0.0 : -bound;
    } else if (value > bound) {
        value = bound;
    }
    long long tenths = std::llround(value * 10.0);
    if (tenths < 0) {
        out.put('-');
        tenths = -tenths;
    }
    out.write_integer(tenths / 10);
    if (tenths % 10 != 0) {
        out.put('.');
        out.put(static_cast<char>('0' + tenths % 10));
    }
}

// An attribute and its coordinate value: ` name="value"`.
void write_attribute(output_sink& out, std::string_view name, double value)
{
    out.put(' ');
    out.write(name);
    out.write("=\"");
    write_coordinate(out, value);
    out.put('"');
}

// The name of year or state `index`: its label, or "Year 1" and "State 1"
// where the input gave none (or an empty one).
void write_name(output_sink& out, const table_labels& labels, bool year, int index,
                std::size_t limit = whole)
{
    const table_label& label = year ? labels.years[index] : labels.states[index];
    const bool given = year ? labels.years_given : labels.states_given;
    if (given && label.length > 0) {
        write_html_text(out, label.text(), limit);
        return;
    }
    out.write(year ? "Year " : "State ");
    out.write_integer(index + 1);
}

// The name in a span of its own, whose direction its text decides.
void write_name_span(output_sink& out, const table_labels& labels, bool year, int index)
{
    out.write("<span dir=\"auto\">");
    write_name(out, labels, year, index);
    out.write("</span>");
}

// The range of the finite values among `values`; false if there is none.
template <std::size_t count>
bool finite_range(const std::array<double, count>& values, double& lowest, double& highest)
{
    bool any = false;
    for (const double value : values) {
        if (!std::isfinite(value)) {
            continue;
        }
        if (!any || value < lowest) {
            lowest = value;
        }
        if (!any || value > highest) {
            highest = value;
        }
        any = true;
    }
    return any;
}

// The index of the largest (or, with `largest` false, the smallest) finite
// value, the first of equals; -1 if none is finite.
template <std::size_t count>
int extreme_index(const std::array<double, count>& values, bool largest)
{
    int found = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const double value = values[i];
        if (std::isfinite(value) &&
            (found < 0 || (largest ? value > values[found] : value < values[found]))) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

// The tick of `scale` numbered `tick` (0 is low).
double tick_value(const chart_scale& scale, int tick)
{
    if (tick == 0) {
        return scale.low;
    }
    return tick == scale.intervals ? scale.high : scale.low + scale.step * tick;
}

// The total of all figures: the year totals summed in year order.
double grand_total(const report_results& results)
{
    double total = 0.0;
    for (const double year_total : results.year_totals) {
        total += year_total;
    }
    return total;
}

void write_svg_start(output_sink& out, double height, std::string_view title_class)
{
    out.write("<figure><svg class=\"");
    out.write(title_class);
    out.write("\" role=\"img\" viewBox=\"0 0 ");
    write_coordinate(out, chart_width);
    out.put(' ');
    write_coordinate(out, height);
    out.put('"');
    write_attribute(out, "width", chart_width);
    write_attribute(out, "height", height);
    out.write(">");
}

void write_summary(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<h1>Production report</h1>\n<p>");
    out.write_integer(year_count);
    out.write(" years, from ");
    write_name_span(out, labels, true, 0);
    out.write(" to ");
    write_name_span(out, labels, true, year_count - 1);
    out.write(", of ");
    out.write_integer(state_count);
    out.write(" states.</p>\n<dl class=\"summary\">\n<dt>Best state</dt><dd>");
    write_name_span(out, labels, false, results.best_state);
    out.write(", total ");
    write_number(out, results.state_totals[results.best_state]);
    out.write("</dd>\n<dt>Weakest state</dt><dd>");
    write_name_span(out, labels, false, results.weakest_state);
    out.write(", total ");
    write_number(out, results.state_totals[results.weakest_state]);
    out.write("</dd>\n<dt>Grand total</dt><dd>");
    write_number(out, grand_total(results));
    out.write(" (the sum of the year totals)</dd>\n<dt>Years</dt><dd>");
    for (int year = 0; year < year_count; ++year) {
        if (year > 0) {
            out.write(", ");
        }
        write_name_span(out, labels, true, year);
    }
    out.write("</dd>\n</dl>\n");
}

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
    write_svg_start(out, years_height, "chart years");
    out.write("<title>Total of each year, ");
    write_name(out, labels, true, 0);
    out.write(" to ");
    write_name(out, labels, true, year_count - 1);
    out.write("</title>\n<desc>A line through the ");
    out.write_integer(year_count);
    out.write(" year totals");
    const int high_year = extreme_index(totals, true);
    const int low_year = extreme_index(totals, false);
    if (high_year >= 0) {
        out.write("; the highest is ");
        write_name(out, labels, true, high_year);
        out.write("&#39;s, ");
        write_number(out, totals[high_year]);
        out.write(", the lowest ");
        write_name(out, labels, true, low_year);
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
        write_name(out, labels, true, year);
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
        write_name(out, labels, true, year, chart_label_length);
        out.write("</text>");
    }
    out.write("</g>\n</svg></figure>\n</section>\n");
}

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
    write_svg_start(out, bars_height, "chart states");
    out.write("<title>Total of each state, best and weakest marked</title>\n<desc>A bar for each "
              "of the ");
    out.write_integer(state_count);
    out.write(" state totals; the best state is ");
    write_name(out, labels, false, results.best_state);
    out.write(", with ");
    write_number(out, totals[results.best_state]);
    out.write(", and the weakest ");
    write_name(out, labels, false, results.weakest_state);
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
        write_name(out, labels, false, state, chart_label_length);
        out.write("</text><rect class=\"mark state-total");
        out.write(best ? " best" : "");
        out.write(weakest ? " weakest" : "");
        out.put('"');
        write_attribute(out, "x", std::min(zero, end));
        write_attribute(out, "y", row + (bars_row - bars_bar) / 2.0);
        write_attribute(out, "width", std::abs(end - zero));
        write_attribute(out, "height", bars_bar);
        out.write("><title>");
        write_name(out, labels, false, state);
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

// The year pair `pair` as "Year 1 to Year 2".
void write_pair_name(output_sink& out, const table_labels& labels, int pair)
{
    write_name(out, labels, true, pair);
    out.write(" to ");
    write_name(out, labels, true, pair + 1);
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
    write_svg_start(out, heat_height, "chart rates");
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
        write_name(out, labels, true, pair + 1, chart_label_length);
        out.write("</text>");
    }
    out.write("</g>\n<g>");
    for (int state = 0; state < state_count; ++state) {
        out.write("<text text-anchor=\"end\"");
        write_attribute(out, "x", heat_left - 6.0);
        write_attribute(out, "y", heat_top + heat_cell_height * state + 12.0);
        out.put('>');
        write_name(out, labels, false, state, chart_label_length);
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
            write_name(out, labels, false, state);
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

// The header cells of the year columns, `first` to year_count - 1.
void write_year_headers(output_sink& out, const table_labels& labels, int first)
{
    for (int year = first; year < year_count; ++year) {
        out.write("<th scope=\"col\" dir=\"auto\">");
        write_name(out, labels, true, year);
        out.write("</th>");
    }
}

void write_rate_table(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<details>\n<summary>The growth rates as a table</summary>\n<div "
              "class=\"table-wrap\"><table>\n<caption>Growth rate of each state into each year "
              "from the year before</caption>\n<thead><tr><th scope=\"col\">State</th>");
    write_year_headers(out, labels, 1);
    out.write("</tr></thead>\n<tbody>\n");
    for (int state = 0; state < state_count; ++state) {
        out.write("<tr><th scope=\"row\" dir=\"auto\">");
        write_name(out, labels, false, state);
        out.write("</th>");
        for (int pair = 0; pair < year_pair_count; ++pair) {
            out.write("<td>");
            write_number(out, results.growth_rates[pair][state]);
            out.write("</td>");
        }
        out.write("</tr>\n");
    }
    out.write("</tbody></table></div>\n</details>\n</section>\n");
}

void write_figure_table(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<section>\n<h2>The figures</h2>\n<div class=\"table-wrap\"><table>\n<caption>The "
              "figures of each state in each year, with each state&#39;s total and each "
              "year&#39;s total</caption>\n<thead><tr><th scope=\"col\">State</th>");
    write_year_headers(out, labels, 0);
    out.write("<th scope=\"col\" class=\"total\">Total</th></tr></thead>\n<tbody>\n");
    for (int state = 0; state < state_count; ++state) {
        out.write("<tr><th scope=\"row\" dir=\"auto\">");
        write_name(out, labels, false, state);
        out.write("</th>");
        for (int year = 0; year < year_count; ++year) {
            out.write("<td>");
            write_number(out, results.figures[year][state]);
            out.write("</td>");
        }
        out.write("<td class=\"total\">");
        write_number(out, results.state_totals[state]);
        out.write("</td></tr>\n");
    }
    out.write("</tbody>\n<tfoot><tr><th scope=\"row\">Total</th>");
    for (int year = 0; year < year_count; ++year) {
        out.write("<td>");
        write_number(out, results.year_totals[year]);
        out.write("</td>");
    }
    out.write("<td>");
    write_number(out, grand_total(results));
    out.write("</td></tr></tfoot>\n</table></div>\n</section>\n");
}

}  // namespace

chart_scale scale_for(double lowest, double highest, bool from_zero)
{
    if (from_zero) {
        lowest = std::min(lowest, 0.0);
        highest = std::max(highest, 0.0);
    }
    if (!(lowest < highest)) {
        // One value: an axis from 0 to it, or around it when it is 0.
        if (lowest > 0.0) {
            lowest = 0.0;
        } else if (lowest < 0.0) {
            highest = 0.0;
        } else {
            highest = 1.0;
        }
    }
    chart_scale scale;
    // Halves, so that the span of any two finite doubles is finite.
    const double half_span = highest / 2.0 - lowest / 2.0;
    const double rough = half_span / 2.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Slightly above 1, 2, 2.5 and 5, for the rounding of the power of ten.
    const double ratio = rough / power * (1.0 - 1e-9);
    double step = 10.0;
    if (ratio <= 1.0) {
        step = 1.0;
    } else if (ratio <= 2.0) {
        step = 2.0;
    } else if (ratio <= 2.5) {
        step = 2.5;
    } else if (ratio <= 5.0) {
        step = 5.0;
    }
    step *= power;
    const double low = std::floor(lowest / step) * step;
    const double high = std::ceil(highest / step) * step;
    const double intervals = std::round((high / 2.0 - low / 2.0) / (step / 2.0));
    if (std::isfinite(low) && std::isfinite(high) && step > 0.0 && std::isfinite(step) &&
        intervals >= 1.0 && intervals <= 10.0) {
        scale.low = low;
        scale.high = high;
        scale.step = step;
        scale.intervals = static_cast<int>(intervals);
    } else {
        // Near the ends of the doubles' range, or of their precision: the
        // values' own range, in two steps where half of it is a double.
        scale.low = lowest;
        scale.high = highest;
        scale.step = half_span > 0.0 ? half_span : highest - lowest;
        scale.intervals = half_span > 0.0 ? 2 : 1;
    }
    return scale;
}

double scale_fraction(const chart_scale& scale, double value)
{
    const double fraction = (value / 2.0 - scale.low / 2.0) / (scale.high / 2.0 - scale.low / 2.0);
    if (!(fraction > 0.0)) {
        return 0.0;
    }
    return std::min(fraction, 1.0);
}

double rate_limit(const std::array<std::array<double, state_count>, year_pair_count>& rates)
{
    constexpr std::size_t rate_count = static_cast<std::size_t>(state_count) * year_pair_count;
    std::array<double, rate_count> magnitudes{};
    std::size_t count = 0;
    for (const auto& pair : rates) {
        for (const double rate : pair) {
            if (std::isfinite(rate)) {
                magnitudes[count++] = std::abs(rate);
            }
        }
    }
    if (count == 0) {
        return 0.0;
    }
    const auto first = magnitudes.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    // The smallest magnitude that at least 95 in 100 do not exceed.
    const std::size_t rank = (count * 95 + 99) / 100 - 1;
    std::nth_element(first, first + static_cast<std::ptrdiff_t>(rank), last);
    const double limit = magnitudes[rank];
    return limit > 0.0 ? limit : *std::max_element(first, last);
}

int rate_class(double rate, double limit)
{
    constexpr int middle = rate_classes / 2;
    if (!std::isfinite(rate)) {
        return -1;
    }
    if (!(limit > 0.0)) {
        return middle;
    }
    // The middle band covers magnitudes below one band's half width, 1 / 11
    // of the limit; each band further out is 2 / 11 of the limit wide.
    const double bands_out = (std::abs(rate) * rate_classes / limit + 1.0) / 2.0;
    const int away = bands_out >= middle ? middle : static_cast<int>(bands_out);
    return rate < 0 ? middle - away : middle + away;
}

void write_html_text(output_sink& out, std::string_view text, std::size_t limit)
{
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (written == limit) {
            out.write("\xe2\x80\xa6");
            return;
        }
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            write_char_reference(out, text[at]);
            ++at;
        } else {
            char32_t code_point = 0;
            const std::size_t length = utf8_character(text.substr(at), code_point);
            if (length == 0 || unfit_for_html(code_point)) {
                out.write("\xef\xbf\xbd");
                at += length == 0 ? 1 : length;
            } else {
                out.write(text.substr(at, length));
                at += length;
            }
        }
        ++written;
    }
}

void write_html(const report_results& results, output_sink& out)
{
    const table_labels& labels = results.labels;
    out.write("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
              "<meta name=\"color-scheme\" content=\"light dark\">\n"
              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
              "style-src 'unsafe-inline'\">\n<title>Production report, ");
    write_name(out, labels, true, 0);
    out.write(" to ");
    write_name(out, labels, true, year_count - 1);
    out.write("</title>\n<style>");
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
