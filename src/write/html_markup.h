#ifndef HTML_MARKUP_H
#define HTML_MARKUP_H

#include <cstddef>
#include <string_view>

#include "results/production_table.h"
#include "write/output_sink.h"

// The pieces that every part of the HTML page is written with. Input only
// ever reaches the page through write_html_text and write_label, which
// escape it; everything else written here is the page's own markup.

// No limit on the characters of a text.
constexpr std::size_t whole_text = static_cast<std::size_t>(-1);

// How many characters of a label the charts show; the tables and the
// tooltips show it whole.
constexpr std::size_t chart_label_length = 18;

// Writes `text` as HTML text, safe in an element and in a quoted attribute:
// & < > " ' as character references, well-formed UTF-8 as it is, and each
// byte that is not, each control character and each noncharacter as U+FFFD
// (tab and line breaks as spaces). After `limit` characters (code points) it
// stops and writes an ellipsis.
void write_html_text(output_sink& out, std::string_view text, std::size_t limit = whole_text);

// Names a year or a state.
struct label_of {
    bool year;
    int index;
};

// The name of a year or a state: its label, or "Year 1" and "State 1" where
// the input gave none (or an empty one), as escaped text.
void write_label(output_sink& out, const table_labels& labels, label_of which,
                 std::size_t limit = whole_text);

// The name in a span of its own, whose direction its text decides.
void write_label_span(output_sink& out, const table_labels& labels, label_of which);

// A number as the text report writes it: six significant digits; -0 as 0.
void write_number(output_sink& out, double value);

// A number exactly: the shortest text that reads back as the same double.
void write_exact(output_sink& out, double value);

// A coordinate with one decimal; anything not finite, or absurdly far out,
// is held in bounds, so that no attribute ever reads NaN.
void write_coordinate(output_sink& out, double value);

// An attribute and its coordinate value: ` name="value"`.
void write_attribute(output_sink& out, std::string_view name, double value);

// The start of a chart: a figure and an SVG image `width` by `height` of
// the class `svg_class`.
void write_svg_start(output_sink& out, double width, double height, std::string_view svg_class);

#endif
