#include "platform/workbook_libraries.h"

// The libraries are linked into the program: nothing to load.
bool load_workbook_library(workbook_library /*which*/, std::string_view& /*problem*/)
{
    return true;
}
