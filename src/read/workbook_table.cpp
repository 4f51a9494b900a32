#include "read/workbook_table.h"

#include <array>
#include <charconv>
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
    if (!file_name.empty()) {
        write_quoted_name(out, file_name);
        out << ": ";
    }
    out << "sheet ";
    write_quoted(out, sheet, false);
    out << ": ";
}

}  // namespace

bool read_workbook_table(const cell_grid& grid, std::string_view file_name, std::ostream& errors,
                         production_table& table, table_labels& labels)
{
    // The cells as a sheet's export: a row a line, every text quoted, every
    // number as the shortest text that reads back as its value.
    std::string sheet;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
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
