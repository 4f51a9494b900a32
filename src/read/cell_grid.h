#ifndef CELL_GRID_H
#define CELL_GRID_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A sheet as cells, before it is read as a table: what the delimited-text
// reader and the workbook readers hand on to the step that finds the table
// in it (its shape, labels, totals, title and note rows).

// What a cell holds. Delimited text has only empty and text cells; a
// workbook also says that a cell is a number (its value as stored), a date
// (written as text in ISO form), a true or false, or an error such as
// #DIV/0!.
enum class cell_kind : std::uint8_t { empty, text, number, date, boolean, error };

// The most rows and columns a grid holds, counted to its last cell that is
// not empty; a sheet that goes on beyond them holds no table of 15 by 30.
constexpr int grid_row_limit = 64;
constexpr int grid_column_limit = 64;
// The most bytes of text all the cells of a grid hold together.
constexpr std::size_t grid_text_limit = std::size_t{256} * 1024;

// A cell as value-initialisation leaves it, `grid_cell{}`, is empty; the
// cells of a grid are left uninitialised until a reader writes them.
struct grid_cell {
    // The value of a number cell.
    double number;
    // The cell's text within the grid's text: a text, date, boolean or
    // error cell's, or a number cell's text as the sheet shows it where the
    // reader knows it. Delimited text gives it without the blanks around it.
    std::uint32_t text_start;
    std::uint32_t text_length;
    // The line of the text that the cell starts on (0 for a workbook).
    std::uint32_t line;
    cell_kind kind;
};

// Where a grid came from, for messages: the sheet's name in a workbook
// (empty for delimited text), and for each row of the grid the line of the
// text it started on (0 for a workbook), its number as the sheet numbers
// its rows (from 1; a row of the grid is a row of the sheet that is not
// blank, so the numbers may skip), and how many fields it has as written
// (for a workbook, the grid's columns).
struct grid_origin {
    std::string_view sheet_name;
    std::array<std::uint32_t, grid_row_limit> lines{};
    std::array<std::uint32_t, grid_row_limit> row_numbers{};
    std::array<std::uint32_t, grid_row_limit> fields{};
};

// The cells, row-major. Only rows below `rows` and columns below `columns`
// are ever read; the cells beyond are left uninitialised, as clearing them
// would cost more than reading a table.
struct cell_grid {  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<std::array<grid_cell, grid_column_limit>, grid_row_limit> cells;
    int rows = 0;
    int columns = 0;
    std::array<char, grid_text_limit> text;
    std::size_t text_used = 0;
    grid_origin origin;

    std::string_view cell_text(const grid_cell& cell) const
    {
        return {text.data() + cell.text_start, cell.text_length};
    }
};

#endif
