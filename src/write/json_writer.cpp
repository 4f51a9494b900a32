/*
 * Writes the JSON text directly, without a library, from small writers that nest: rows are made of
 * value arrays, and those of single values, while labels go through the string writer. Each writer
 * emits one complete JSON value, and write_json supplies the keys and the commas between members.
 */
#include "write/json_writer.h"

#include <array>
#include <cmath>
#include <string_view>

namespace {

void write_string(output_sink& out, std::string_view text)
{
    constexpr std::string_view hex_digits = "0123456789abcdef";
    out.put('"');
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more is negative and would pass for a control
        // character below. Unsigned, it is copied as it is, which keeps UTF-8 sequences whole.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.put('\\');
            out.put(c);
        } else if (byte < 0x20) {
            out.write("\\u00");
            out.put(hex_digits[byte >> 4U]);
            out.put(hex_digits[byte & 0x0fU]);
        } else {
            out.put(c);
        }
    }
    out.put('"');
}

void write_value(output_sink& out, double value)
{
    // Without this test an infinity or a NaN would be written as inf or nan, and the whole
    // document would fail to parse.
    if (std::isfinite(value)) {
        out.write_shortest(value);
    } else {
        out.write("null");
    }
}

template <std::size_t count>
void write_labels(output_sink& out, const std::array<table_label, count>& labels)
{
    out.put('[');
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out.write(", ");
        }
        write_string(out, labels[i].text());
    }
    out.put(']');
}

template <std::size_t count>
void write_values(output_sink& out, const std::array<double, count>& values)
{
    out.put('[');
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out.write(", ");
        }
        write_value(out, values[i]);
    }
    out.put(']');
}

// An array of rows, one row to a line.
template <std::size_t rows, std::size_t columns>
void write_rows(output_sink& out, const std::array<std::array<double, columns>, rows>& values)
{
    out.put('[');
    for (std::size_t row = 0; row < rows; ++row) {
        // The comma goes before each row but the first, as JSON allows none after the last.
        out.write(row > 0 ? ",\n    " : "\n    ");
        write_values(out, values[row]);
    }
    out.write("\n  ]");
}

}  // namespace

void write_json(const report_results& results, output_sink& out)
{
    out.write("{\n  \"year_labels\": ");
    write_labels(out, results.labels.years);
    out.write(",\n  \"state_labels\": ");
    write_labels(out, results.labels.states);
    out.write(",\n  \"figures\": ");
    write_rows(out, results.figures);
    out.write(",\n  \"year_totals\": ");
    write_values(out, results.year_totals);
    out.write(",\n  \"state_totals\": ");
    write_values(out, results.state_totals);
    out.write(",\n  \"growth_rates\": ");
    write_rows(out, results.growth_rates);
    out.write(",\n  \"best_state\": ");
    // Stored indexes count from 0, so index 0 is written as 1; a reader must subtract 1 to look up
    // state_totals.
    out.write_integer(results.best_state + 1);
    out.write(",\n  \"weakest_state\": ");
    out.write_integer(results.weakest_state + 1);
    out.write("\n}\n");
}
