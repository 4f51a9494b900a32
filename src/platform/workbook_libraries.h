#ifndef WORKBOOK_LIBRARIES_H
#define WORKBOOK_LIBRARIES_H

#include <string_view>

// The libraries that read and write workbooks: libzip and expat for .xlsx
// and .ods, libxlsxwriter to write an .xlsx. Every build links them (the
// Release build and the package link them in, built from Debian's source
// packages), so they are there from the start; a reader or writer still
// asks for them first, so that a build that had to go without one could
// refuse a workbook by name.

enum class workbook_library { zip_and_xml, xlsx_writer };

// Whether the functions of `which` can be called. When they cannot,
// `problem` holds the system's words for why (a library that is not
// installed, or one without a function it should have).
bool load_workbook_library(workbook_library which, std::string_view& problem);

#endif
