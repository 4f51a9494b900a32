#ifndef WORKBOOK_READER_H
#define WORKBOOK_READER_H

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string_view>

#include "read/cell_grid.h"
#include "read/workbook_request.h"

// Reads one sheet of a workbook into a grid of cells: an .xlsx or an .ods
// workbook (a zip archive) or an .xls one (BIFF8 in a compound file), told
// apart by their first bytes, never by the file's name.

// The most bytes a workbook may have: far more than one that holds a
// table, and read whole into memory, as a zip archive is read from its end.
constexpr std::size_t workbook_size_limit = std::size_t{8} * 1024 * 1024;

enum class workbook_container { none, zip, compound_file };

// Which container the input's first bytes show, if any.
workbook_container workbook_signature(std::string_view first_bytes);

// Reads the sheet that `request` asks for from the workbook in `source`
// into `grid` (whose origin names the sheet; the name is kept in the grid's
// text). Returns true when it was read; otherwise writes one message to
// `errors` and returns false. A message names the file and, where it is
// about the cells, the sheet and the cell: `FILE: sheet 'Data': cell D7:`.
// Booleans and errors are handed on as such, to be refused by whoever
// reads the grid where they matter.
bool read_workbook(std::streambuf& source, workbook_container container,
                   const workbook_request& request, std::ostream& errors, cell_grid& grid);

// Takes the whole workbook from `source` into memory, at most
// workbook_size_limit bytes, and sets `size` to its bytes. Returns them, or
// nothing after a message on `errors` (too large, a read error, no memory).
// NOLINTNEXTLINE(modernize-avoid-c-arrays)
std::unique_ptr<char[]> take_workbook_bytes(std::streambuf& source, std::string_view file_name,
                                            std::ostream& errors, std::size_t& size);

// The same as read_workbook() on a workbook held in memory.
bool read_workbook_bytes(const char* data, std::size_t size, workbook_container container,
                         const workbook_request& request, std::ostream& errors, cell_grid& grid);

#endif
