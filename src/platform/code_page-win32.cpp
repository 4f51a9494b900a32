#include "platform/code_page.h"

#include <array>
#include <string>

#include <windows.h>

namespace {

// The Windows code page that `name` names, or 0.
unsigned windows_code_page(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    unsigned base = 0;
    std::string_view digits;
    for (const std::string_view prefix : {"windows-", "cp", "iso-8859-"}) {
        if (std::string_view(lower).substr(0, prefix.size()) == prefix) {
            digits = std::string_view(lower).substr(prefix.size());
            base = prefix == "iso-8859-" ? 28590 : 0;
            break;
        }
    }
    unsigned number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || number > 100000) {
            return 0;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (digits.empty() || (base != 0 && (number == 0 || number > 16))) {
        return 0;
    }
    const unsigned page = base + number;
    CPINFO info{};
    return GetCPInfo(page, &info) != 0 && info.MaxCharSize == 1 ? page : 0;
}

}  // namespace

bool is_known_code_page(std::string_view name)
{
    return windows_code_page(name) != 0;
}

bool convert_from_code_page(std::string_view name, std::string_view text, char* out,
                            std::size_t room, std::size_t& written)
{
    const unsigned page = windows_code_page(name);
    std::array<wchar_t, longest_converted_text> wide{};
    if (page == 0 || text.size() > wide.size()) {
        return false;
    }
    // A character of two bytes that the text cuts short is left out.
    std::size_t whole = 0;
    while (whole < text.size()) {
        whole += IsDBCSLeadByteEx(page, static_cast<BYTE>(text[whole])) != 0 ? 2 : 1;
    }
    if (whole > text.size()) {
        text.remove_suffix(1);
    }
    written = 0;
    if (text.empty()) {
        return true;
    }
    const int units =
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                            wide.data(), static_cast<int>(wide.size()));
    if (units <= 0) {
        return false;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out,
                                          static_cast<int>(room), nullptr, nullptr);
    if (bytes <= 0) {
        return false;
    }
    written = static_cast<std::size_t>(bytes);
    return true;
}

code_page_text::code_page_text(std::streambuf* source, std::string_view name) : source_(source)
{
    code_page_ = windows_code_page(name);
}

code_page_text::~code_page_text() {}

std::size_t code_page_text::convert()
{
    // Single-byte code pages only: every byte is a character.
    std::array<wchar_t, 4096> wide{};
    const int units = MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, in_.data(),
                                          static_cast<int>(in_length_), wide.data(),
                                          static_cast<int>(wide.size()));
    if (units <= 0) {
        fail_on_foreign_byte();
    }
    in_length_ = 0;
    return static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out_.data(),
                                                        static_cast<int>(out_.size()), nullptr,
                                                        nullptr));
}
