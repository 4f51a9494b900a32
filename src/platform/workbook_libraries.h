#ifndef WORKBOOK_LIBRARIES_H
#define WORKBOOK_LIBRARIES_H

#include <string_view>

// The libraries that read and write workbooks: libzip and expat for .xlsx
// and .ods, libxlsxwriter to write an .xlsx. Most runs read figures as
// words or a sheet and never call them, and the shared libzip and
// libxlsxwriter bring in libcrypto, whose relocations cost several times
// a whole report at start-up. So the program that the system's package
// installs loads them at the first workbook it reads or writes; every
// other build links them, and they are there from the start.

enum class workbook_library { zip_and_xml, xlsx_writer };

// Whether the functions of `which` can be called. When they cannot,
// `problem` holds the system's words for why (a library that is not
// installed, or one without a function it should have).
bool load_workbook_library(workbook_library which, std::string_view& problem);

#endif
