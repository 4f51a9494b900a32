#include "platform/file_names.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string_view>

#include "text/quoting.h"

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

void write_quoted_name(std::ostream& out, std::string_view name)
{
    write_shell_quoted_name(out, name);
}
