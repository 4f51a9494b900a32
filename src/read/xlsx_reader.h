#ifndef XLSX_READER_H
#define XLSX_READER_H

#include "read/workbook_archive.h"
#include "read/workbook_cells.h"
#include "read/workbook_request.h"

// Whether the archive is an Office Open XML workbook (.xlsx): it has the
// package's relationships and a workbook part.
bool is_xlsx(const workbook_archive& archive);

// Reads the sheet that `request` asks for from an .xlsx workbook into
// `cells`: numbers as stored, shared and inline strings, formulas by the
// values saved with them, cells formatted as dates as ISO dates, booleans
// (TRUE, FALSE) and errors (#DIV/0!) as such. Returns false after a message.
bool read_xlsx(workbook_archive& archive, const workbook_request& request, sheet_cells& cells);

#endif
