#ifndef ODS_READER_H
#define ODS_READER_H

#include "read/workbook_archive.h"
#include "read/workbook_cells.h"
#include "read/workbook_request.h"

// Whether the archive is an OpenDocument spreadsheet (.ods, or a flat
// one's zip): its mimetype says so, or it has content.xml.
bool is_ods(workbook_archive& archive);

// Reads the sheet that `request` asks for from an .ods workbook into
// `cells`: numbers, percentages and currencies by their office:value, dates
// by their ISO date, strings and other cells by the text they show,
// booleans and errors as such; a cell or a row repeated is put as often as
// it is repeated. Returns false after a message.
bool read_ods(workbook_archive& archive, const workbook_request& request, sheet_cells& cells);

#endif
