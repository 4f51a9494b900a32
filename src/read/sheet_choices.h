#ifndef SHEET_CHOICES_H
#define SHEET_CHOICES_H

#include <string_view>

// The decimal mark that the command line gives a sheet's figures, if any
// (--decimal-mark): the figures are then read with it alone.
enum class given_decimal_mark { none, point, comma };

// What the command line says of how a sheet, or a workbook's cells, are to
// be read.
struct sheet_choices {
    given_decimal_mark decimal_mark = given_decimal_mark::none;
    // The code page that the text was converted from, as --encoding names
    // it, or empty: its labels must then read as letters of one script.
    std::string_view code_page;
};

#endif
