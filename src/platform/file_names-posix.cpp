#include "platform/file_names.h"

#include <cerrno>
#include <cstring>

std::string open_for_reading(std::ifstream& file, const char* name)
{
    errno = 0;
    file.open(name, std::ios::binary);
    if (file.is_open()) {
        return {};
    }
    return errno != 0 ? std::strerror(errno) : "cannot be opened";
}

const char* default_code_page()
{
    return nullptr;
}
