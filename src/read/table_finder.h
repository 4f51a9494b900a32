#ifndef TABLE_FINDER_H
#define TABLE_FINDER_H

#include <array>
#include <cstdint>
#include <iosfwd>

#include "read/cell_grid.h"
#include "read/reading_messages.h"
#include "read/sheet_choices.h"
#include "results/production_table.h"

// A figure cell of a grid as read both ways, room for the work of
// find_table(). Left uninitialised: only the cells of the table are read.
struct figure_value {
    double with_point;
    double with_comma;
    std::int8_t point_decimals;
    std::int8_t comma_decimals;
    bool point_reads;
    bool comma_reads;
};

// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
struct table_workspace {
    std::array<std::array<figure_value, grid_column_limit>, grid_row_limit> values;
};

// How the sheet's text separates its fields, for what a decimal mark may
// mean: by commas, by something else, or not at all (a workbook).
enum class sheet_delimiter { comma, other, none };

// Finds the table of 15 years by 30 states in `grid` and reads it into
// `table` and `labels`.
//
// The table starts at the first column with a cell that is not empty:
// empty columns before it are no part of it, and its cells are named as the
// sheet names them while its fields are counted from that column. Rows with
// text in their first cell only (titles, notes) and blank rows before and
// after the table are no part of it, nor is a first column with
// an empty top cell over 0, 1, 2, ... or 1, 2, 3, ... (an index column).
// The first row of the rest is a header row of labels, and its first column
// a column of labels, when they hold words, dates or years (whole numbers
// that rise or fall by one); figures are data. A first row or column of
// figures alone that rise by one is data after all where, read as labels,
// it leaves too few figures for a table and only reading it as data gives
// one (15 rows of 30 figures, the first 0 to 29). A row or column of the
// data whose every value is the sum of the others in its column or row, to
// the decimals the sheet shows, holds the totals: it is left out, with a
// note on `errors`. The data's shape gives the layout: 30 columns of 15
// rows hold the years down, 15 columns of 30 rows the states.
//
// Where the grid so read is of no table's shape, it is read again with
// years as people write them: a row or column whose every cell is a year
// from 1000 to 2999, as `2003`, `2003.0`, `2,003.00` or `2.003,00`, rising
// or falling by any steps, holds labels (each the year's digits), also as
// the last column where the first holds none; and a first column of 1, 2,
// 3 ... under a word (`No.`) before such years is no part of the table.
// That reading stands when it gives a table; else the first reading's
// message is written.
//
// A figure's decimal mark follows from the sheet's figures (see
// cell_figure): the figures that read only one way settle it for all; a
// sheet where none does is refused, but for a sheet separated by commas,
// whose full stops are decimal points unless every figure is either one
// with three digits after its full stop or a whole number of at most three
// digits (whole numbers grouped in thousands). A sheet is refused, too,
// where a figure shows the decimal mark that the figures which read two ways
// have between thousands, those are more than the figures that show the
// mark, and every figure that reads alike either way is a whole number of at
// most three digits: whole numbers grouped in thousands beside a cell typed
// as text, as `2,151` beside `85,9`.
//
// With a decimal mark given, every figure is read with it, and one that
// does not read so is refused. With a code page given, the labels must
// read as letters of one script (see read_script()), as they seldom do in
// a wrong code page.
//
// Returns true when the table was read. Otherwise writes one message to
// `errors` that names the cell, row or column and the reason, and returns
// false.
bool find_table(const cell_grid& grid, sheet_delimiter delimiter, const sheet_choices& choices,
                const reading_place& input, table_workspace& work, std::ostream& errors,
                production_table& table, table_labels& labels);

#endif
