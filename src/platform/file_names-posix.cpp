#include "platform/file_names.h"

void open_for_reading(std::ifstream& file, const char* name)
{
    file.open(name, std::ios::binary);
}

const char* default_code_page()
{
    return nullptr;
}
