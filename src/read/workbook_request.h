#ifndef WORKBOOK_REQUEST_H
#define WORKBOOK_REQUEST_H

#include <string_view>

// What a run asks of a workbook: which sheet, and how to name the file in
// messages. Given to read_workbook() and by it to the reader of each kind.
struct workbook_request {
    // The file, named in messages; empty for standard input.
    std::string_view file_name;
    // The sheet asked for by its name or by its number (from 1), or empty
    // for the sheet that the workbook opens on.
    std::string_view sheet;
};

#endif
