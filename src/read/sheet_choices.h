#ifndef SHEET_CHOICES_H
#define SHEET_CHOICES_H

#include <string_view>

class utf8_or_code_page;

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
    // A text that turns to the system's code page at its first byte beyond
    // UTF-8, if any: once it has, its code page is the text's as above.
    const utf8_or_code_page* turning = nullptr;
};

#endif
