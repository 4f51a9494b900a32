#ifndef HTML_WRITER_H
#define HTML_WRITER_H

#include <array>
#include <cstddef>
#include <string_view>

#include "results/results.h"
#include "write/output_sink.h"

// The results as one self-contained HTML page (UTF-8): inline CSS and inline
// SVG, no script, nothing fetched, light and dark colour schemes and print
// styles for A4. In this order it holds a title and a summary (the best and
// the weakest state with their totals, the grand total, the years), a line
// chart of the year totals, a bar chart of the state totals with the best and
// the weakest marked, a heat map of the growth rates (states by year pairs)
// on a diverging scale centred at 0, with the rates that are not finite
// hatched, and the tables of the figures with their totals and of the growth
// rates. Numbers show with six significant digits, as the text report writes
// them; each mark's tooltip has the exact value. Years and states are named
// by their labels, or "Year 1" and "State 1" where the input gave none; every
// label is escaped.
void write_html(const report_results& results, output_sink& out);

// The pieces of the page that carry its rules, for the tests.

// A value axis: from `low` to `high` (low < high, both finite), with a tick
// every `step` from low, `intervals` steps in all (at least 1).
struct chart_scale {
    double low = 0.0;
    double high = 1.0;
    double step = 1.0;
    int intervals = 1;
};

// The axis for values from `lowest` to `highest` (finite, lowest <=
// highest), widened to take in 0 when `from_zero`: about four steps of 1, 2,
// 2.5 or 5 times a power of ten, the ends on multiples of the step. A single
// value gets an axis around it.
chart_scale scale_for(double lowest, double highest, bool from_zero);

// Where `value` lies on `scale`, from 0 at low to 1 at high; clamped to
// [0, 1], and 0 for a NaN.
double scale_fraction(const chart_scale& scale, double value);

// The limit of the heat map's colour scale: the magnitude that 95 in 100 of
// the finite rates do not exceed (the smallest such of theirs), so that a
// few outliers do not wash out the rest; the largest magnitude if that is 0.
// 0 when no rate is finite or all are 0.
double rate_limit(const std::array<std::array<double, state_count>, year_pair_count>& rates);

// The colour classes of the heat map: 0 is the strongest decline,
// rate_classes / 2 the class around 0, rate_classes - 1 the strongest growth.
constexpr int rate_classes = 11;

// The class of `rate` on a scale from -limit to +limit that is split into
// rate_classes bands of equal width, the middle one centred at 0; rates
// beyond the limit take the outermost band, and every rate the middle one
// when the limit is not positive. -1 for a rate that is not finite.
int rate_class(double rate, double limit);

// Writes `text` as HTML text, safe in an element and in a quoted attribute:
// & < > " ' as character references, well-formed UTF-8 as it is, and each
// byte that is not, each control character and each noncharacter as U+FFFD
// (tab and line breaks as spaces). After `limit` characters (code points) it
// stops and writes an ellipsis.
void write_html_text(output_sink& out, std::string_view text,
                     std::size_t limit = static_cast<std::size_t>(-1));

#endif
