#ifndef WORKBOOK_TABLE_H
#define WORKBOOK_TABLE_H

#include <iosfwd>
#include <string_view>

#include "read/cell_grid.h"
#include "results/production_table.h"

// Reads the table in a workbook's grid of cells as the delimited-sheet
// reader reads a sheet's export: the same shapes, header row and label
// column, with each number cell's value as stored and a date as its ISO
// date. A boolean or an error where the table is read is refused. Messages
// name the file (`file_name`, empty for standard input), the sheet and the
// cell. Returns true when the table was read; otherwise writes one message
// to `errors` and returns false.
bool read_workbook_table(const cell_grid& grid, std::string_view file_name, std::ostream& errors,
                         production_table& table, table_labels& labels);

#endif
