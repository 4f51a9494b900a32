#ifndef SHEET_READER_H
#define SHEET_READER_H

#include <iosfwd>
#include <streambuf>
#include <string_view>

#include "read/sheet_choices.h"
#include "results/production_table.h"

// Reads a table kept as a delimited sheet, as spreadsheets export it, from
// `source` into `table` and `labels`.
//
// The text is UTF-8, with or without a byte-order mark, or UTF-16 of either
// byte order with its byte-order mark. Fields are separated by commas,
// semicolons or tabs, whichever the first line has outside double quotes; a
// semicolon or a tab line may also have commas, but only between digits, as
// decimal commas. Fields are quoted as RFC 4180 has it: a field that starts
// with a double quote runs to the next lone one and may hold delimiters,
// line breaks and doubled quotes. Rows end with LF, CRLF or CR; rows that
// are empty or all blank are skipped.
//
// Every row has as many fields as the first. The shape gives the layout:
// 30 or 31 fields and 15 or 16 rows hold the years down the sheet, 15 or 16
// fields and 30 or 31 rows the states; the extra row is a header row of
// labels, the extra field a first column of labels, and the corner cell of
// both is ignored. A figure may have spaces around it and its thousands
// grouped, by commas in a sheet separated by commas, by commas or full
// stops (with a decimal comma) in the others, where the decimal mark must
// follow from the sheet's figures unless `choices` gives it. A label is UTF-8 text of at most
// 100 characters and no control character.
//
// Reads no more than the rows that a table of the first row's width can
// have and one more. Returns true when the table was read. Otherwise writes
// one message to `errors`, which names the line (`FILE:N:` when `file_name`
// names the file, `line N:` for standard input) and the cell as a
// spreadsheet names it (`D7`), and returns false.
bool read_sheet(std::streambuf& source, std::ostream& errors, production_table& table,
                table_labels& labels, std::string_view file_name = {},
                const sheet_choices& choices = {});

class text_decoder;

// The same on the text of `text`, which may have been started already.
bool read_sheet(text_decoder& text, std::ostream& errors, production_table& table,
                table_labels& labels, std::string_view file_name = {},
                const sheet_choices& choices = {});

#endif
