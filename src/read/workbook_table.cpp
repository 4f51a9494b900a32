#include "read/workbook_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "read/entry_messages.h"
#include "read/sheet_reader.h"
#include "read/workbook_cells.h"
#include "text/quoting.h"

namespace {

// The place that the sheet reader's messages name, replaced by the file
// and the sheet.
constexpr std::string_view marker = "\x01";

void write_place(std::ostream& out, std::string_view file_name, std::string_view sheet)
{
    write_input_name(out, file_name);
    out << "sheet ";
    write_quoted(out, sheet, false);
    out << ": ";
}

const grid_cell& cell_at(const cell_grid& grid, int row, int column)
{
    return grid.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Whether the row holds one cell of text, in its first column: a title or
// a note, or nothing.
bool is_title_row(const cell_grid& grid, int row, int columns)
{
    for (int column = 1; column < columns; ++column) {
        if (cell_at(grid, row, column).kind != cell_kind::empty) {
            return false;
        }
    }
    const cell_kind first = cell_at(grid, row, 0).kind;
    return first == cell_kind::empty || first == cell_kind::text;
}

bool near(double total, double sum)
{
    return std::fabs(total - sum) <= 1e-9 * std::max(1.0, std::fabs(sum));
}

// Whether the row `total` holds the sums of the numbers in rows `first` to
// `total` - 1 of each column but the first, and at least one such sum.
bool is_total_row(const cell_grid& grid, int first, int total, int columns)
{
    bool summed = false;
    for (int column = 1; column < columns; ++column) {
        const grid_cell& cell = cell_at(grid, total, column);
        if (cell.kind == cell_kind::empty) {
            continue;
        }
        if (cell.kind != cell_kind::number) {
            return false;
        }
        double sum = 0.0;
        for (int row = first; row < total; ++row) {
            const grid_cell& above = cell_at(grid, row, column);
            sum += above.kind == cell_kind::number ? above.number : 0.0;
        }
        if (!near(cell.number, sum)) {
            return false;
        }
        summed = true;
    }
    return summed;
}

// The same for a last column `total` of rows `first` to `last` - 1.
bool is_total_column(const cell_grid& grid, int first, int last, int total)
{
    bool summed = false;
    for (int row = first; row < last; ++row) {
        const grid_cell& cell = cell_at(grid, row, total);
        if (cell.kind != cell_kind::number) {
            if (cell.kind != cell_kind::empty) {
                return false;
            }
            continue;
        }
        double sum = 0.0;
        for (int column = 1; column < total; ++column) {
            const grid_cell& left = cell_at(grid, row, column);
            sum += left.kind == cell_kind::number ? left.number : 0.0;
        }
        if (!near(cell.number, sum)) {
            return false;
        }
        summed = true;
    }
    return summed;
}

}  // namespace

bool read_workbook_table(const cell_grid& grid, std::string_view file_name, std::ostream& errors,
                         production_table& table, table_labels& labels)
{
    // The cells as a sheet's export: a row a line, every text quoted, every
    // number as the shortest text that reads back as its value.
    // Title rows above the table and notes below it are left out, and so
    // are a last row and a last column of totals; rows left out stay as
    // blank lines, so that the sheet reader names the cells as the sheet does.
    int top = 0;
    int bottom = grid.rows;
    int right = grid.columns;
    while (top < bottom && is_title_row(grid, top, right)) {
        ++top;
    }
    while (bottom > top && is_title_row(grid, bottom - 1, right)) {
        --bottom;
    }
    const bool header = top < bottom && cell_at(grid, top, 1).kind == cell_kind::text;
    const int first_data = header ? top + 1 : top;
    if (bottom - first_data > 1 && is_total_row(grid, first_data, bottom - 1, right)) {
        --bottom;
    }
    if (right > 2 && is_total_column(grid, first_data, bottom, right - 1)) {
        --right;
    }
    std::string sheet;
    for (int row = 0; row < bottom; ++row) {
        if (row < top) {
            sheet += '\n';
            continue;
        }
        for (int column = 0; column < right; ++column) {
            if (column > 0) {
                sheet += ',';
            }
            const grid_cell& cell =
                grid.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            if (cell.kind == cell_kind::boolean || cell.kind == cell_kind::error) {
                errors << "production-report: ";
                write_place(errors, file_name, grid.origin.sheet_name);
                errors << "cell ";
                write_cell_reference(errors, row, column);
                errors << ": ";
                write_quoted(errors, grid.cell_text(cell), false);
                errors << (cell.kind == cell_kind::boolean
                               ? " is a truth value, where the table has a figure or a label"
                               : " is an error of a formula, where the table has a figure or a "
                                 "label")
                       << std::endl;
                return false;
            }
            if (cell.kind == cell_kind::number) {
                std::array<char, 32> number{};
                const auto written =
                    std::to_chars(number.data(), number.data() + number.size(), cell.number);
                sheet.append(number.data(), written.ptr);
            } else if (cell.kind != cell_kind::empty) {
                sheet += '"';
                for (const char c : grid.cell_text(cell)) {
                    sheet += c;
                    if (c == '"') {
                        sheet += '"';
                    }
                }
                sheet += '"';
            }
        }
        sheet += '\n';
    }
    std::stringbuf source(sheet);
    std::ostringstream messages;
    if (read_sheet(source, messages, table, labels, marker)) {
        return true;
    }
    // The sheet reader names a line and a cell, `\x01:7: D7: `, or the
    // sheet, `\x01: `: here both are the sheet's.
    std::string message = messages.str();
    const std::string prefix = "production-report: " + std::string(marker);
    if (message.compare(0, prefix.size(), prefix) == 0) {
        std::size_t rest = prefix.size();
        bool names_cell = false;
        if (rest + 1 < message.size() && message[rest] == ':' && message[rest + 1] >= '0' &&
            message[rest + 1] <= '9') {
            rest = message.find(": ", rest + 1);
            rest = rest == std::string::npos ? message.size() : rest + 2;
            const std::size_t colon = message.find(": ", rest);
            long long cell_row = 0;
            long long cell_column = 0;
            names_cell = colon != std::string::npos &&
                         read_cell_reference(std::string_view(message).substr(rest, colon - rest),
                                             cell_row, cell_column);
        } else {
            rest = std::min(message.size(), rest + 2);
        }
        errors << "production-report: ";
        write_place(errors, file_name, grid.origin.sheet_name);
        errors << (names_cell ? "cell " : "") << message.substr(rest) << std::flush;
        return false;
    }
    errors << message << std::flush;
    return false;
}
