#ifndef XLS_READER_H
#define XLS_READER_H

#include <cstddef>

#include "read/workbook_cells.h"
#include "read/workbook_request.h"

// The most cells that all the sheets of an .xls workbook may span together,
// by the dimensions they declare: the library that reads them holds them
// all in memory. The library, as the build patches it, holds no more than
// as many (FREEXL_CELLS_LIMIT), whatever the sheets declare.
constexpr unsigned long long xls_cell_limit = 1U << 20U;

// The most bytes of text (UTF-8, and one more for each string) that the
// shared strings of an .xls workbook may hold together, as the library that
// reads them is patched to hold (FREEXL_STRINGS_LIMIT).
constexpr unsigned long xls_text_limit = 8UL << 20U;

// Reads the sheet that `request` asks for from the .xls workbook (BIFF8 in
// a compound file) in the `size` bytes at `data` into `cells`: numbers,
// text, and dates as ISO dates. Returns false after a message.
bool read_xls(const char* data, std::size_t size, const workbook_request& request,
              sheet_cells& cells);

#endif
