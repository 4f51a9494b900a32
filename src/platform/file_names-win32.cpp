#include "platform/file_names.h"

#include <array>
#include <cerrno>
#include <string>

#include <windows.h>

bool to_wide(const char* name, wchar_t* wide, std::size_t capacity)
{
    if (capacity == 0) {
        return false;
    }
    const int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide,
                                            static_cast<int>(capacity));
    return written > 0;
}

void open_for_reading(std::ifstream& file, const char* name)
{
    static std::array<wchar_t, 32768> wide{};
    if (to_wide(name, wide.data(), wide.size())) {
        file.open(wide.data(), std::ios::binary);
    } else {
        errno = ENOENT;
    }
}

const char* default_code_page()
{
    // The manifest makes the process's own code page UTF-8, so GetACP()
    // would say 65001: the system's ANSI code page is its locale's.
    static std::array<char, 16> name{};
    DWORD code_page = 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&code_page),
                       sizeof(code_page) / sizeof(wchar_t)) == 0 ||
        code_page == 0) {
        code_page = GetACP();
    }
    const std::string text = "CP" + std::to_string(code_page);
    text.copy(name.data(), name.size() - 1);
    return name.data();
}
