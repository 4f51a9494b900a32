#include "write/html_markup.h"

#include <cmath>
#include <cstdint>

#include "text/utf8.h"

namespace {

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

}  // namespace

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

void write_number(output_sink& out, double value)
{
    out.write_general(value + 0.0);
}

void write_exact(output_sink& out, double value)
{
    if (std::isfinite(value)) {
        out.write_shortest(value);
    } else {
        out.write_general(value);
    }
}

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

void write_attribute(output_sink& out, std::string_view name, double value)
{
    out.put(' ');
    out.write(name);
    out.write("=\"");
    write_coordinate(out, value);
    out.put('"');
}

void write_label(output_sink& out, const table_labels& labels, label_of which, std::size_t limit)
{
    const table_label& label = which.year ? labels.years[which.index] : labels.states[which.index];
    const bool given = which.year ? labels.years_given : labels.states_given;
    if (given && label.length > 0) {
        write_html_text(out, label.text(), limit);
        return;
    }
    out.write(which.year ? "Year " : "State ");
    out.write_integer(which.index + 1);
}

void write_label_span(output_sink& out, const table_labels& labels, label_of which)
{
    out.write("<span dir=\"auto\">");
    write_label(out, labels, which);
    out.write("</span>");
}

void write_svg_start(output_sink& out, double width, double height, std::string_view svg_class)
{
    out.write("<figure><svg class=\"");
    out.write(svg_class);
    out.write("\" role=\"img\" viewBox=\"0 0 ");
    write_coordinate(out, width);
    out.put(' ');
    write_coordinate(out, height);
    out.put('"');
    write_attribute(out, "width", width);
    write_attribute(out, "height", height);
    out.write(">");
}
