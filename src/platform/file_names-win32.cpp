#include "platform/file_names.h"

#include <array>
#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>

#include <windows.h>

#include "text/quoting.h"

bool to_wide(const char* name, wchar_t* wide, std::size_t capacity)
{
    if (capacity == 0) {
        return false;
    }
    const int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide,
                                            static_cast<int>(capacity));
    return written > 0;
}

std::string system_reason(unsigned long code)
{
    switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return "the file is open in another program";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
        return "No such file or directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_WRITE_PROTECT:
        return "the disk is write-protected";
    case ERROR_NOT_SAME_DEVICE:
        return "the temporary file is on another drive";
    default:
        break;
    }
    std::array<wchar_t, 512> text{};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text.data(), static_cast<DWORD>(text.size()), nullptr);
    if (length == 0) {
        return "error " + std::to_string(code);
    }
    std::array<char, 2048> narrow{};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(length), narrow.data(),
                            static_cast<int>(narrow.size()), nullptr, nullptr);
    std::string reason(narrow.data(), size > 0 ? static_cast<std::size_t>(size) : 0);
    // The system's sentence ends in a full stop and a line break.
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

std::string open_for_reading(std::ifstream& file, const char* name)
{
    static std::array<wchar_t, 32768> wide{};
    if (!to_wide(name, wide.data(), wide.size())) {
        return system_reason(ERROR_INVALID_NAME);
    }
    // The system's reason, which the C++ library's open loses: a folder, a
    // file that another program holds open.
    const HANDLE probe = CreateFileW(wide.data(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.data());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return "Is a directory";
        }
        return system_reason(code);
    }
    CloseHandle(probe);
    file.open(wide.data(), std::ios::binary);
    return file.is_open() ? std::string() : system_reason(GetLastError());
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

void write_quoted_name(std::ostream& out, std::string_view name)
{
    // cmd takes a name as it is but where it has a space or a character of
    // its own syntax; a name cannot hold a double quote.
    const bool quoted = name.empty() || name.find_first_of(" \t&|<>^()%!,;=") != name.npos;
    if (quoted) {
        out << '"' << name << '"';
    } else {
        out << name;
    }
}
