#include "platform/file_names.h"

const char* default_code_page()
{
    return nullptr;
}
