#include "platform/code_page.h"

#include <array>
#include <cstring>
#include <string>

#include <windows.h>

namespace {

// The names that iconv gives code pages, beside windows-N, cpN and
// iso-8859-N, with the Windows code page of each.
struct code_page_name {
    std::string_view name;
    unsigned page;
};
constexpr std::array<code_page_name, 22> named_pages{{
    {"shift_jis", 932},  {"shift-jis", 932}, {"sjis", 932},        {"windows-31j", 932},
    {"gbk", 936},        {"gb2312", 936},    {"gb18030", 54936},   {"euc-kr", 949},
    {"uhc", 949},        {"big5", 950},      {"big5-hkscs", 950},  {"euc-jp", 20932},
    {"koi8-r", 20866},   {"koi8-u", 21866},  {"latin1", 28591},    {"l1", 28591},
    {"us-ascii", 20127}, {"ascii", 20127},   {"macintosh", 10000}, {"mac", 10000},
    {"utf-8", 65001},    {"utf8", 65001},
}};

// The Windows code page that `name` names, or 0.
unsigned windows_code_page(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    CPINFO info{};
    for (const code_page_name& named : named_pages) {
        if (lower == named.name) {
            return GetCPInfo(named.page, &info) != 0 ? named.page : 0;
        }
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
    return GetCPInfo(page, &info) != 0 ? page : 0;
}

}  // namespace

bool is_known_code_page(std::string_view name)
{
    return windows_code_page(name) != 0;
}

code_page_text::code_page_text(std::streambuf* source, std::string_view name) : source_(source)
{
    code_page_ = windows_code_page(name);
}

code_page_text::~code_page_text() {}

std::size_t code_page_text::convert()
{
    // The bytes convert whole but where the last character is cut short, in
    // a code page of several bytes a character (at most four), or a byte
    // is no character: then the text before it is read first.
    std::array<wchar_t, 4096> wide{};
    const auto units_of = [&](std::size_t length) {
        return length == 0 ? 0
                           : MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, in_.data(),
                                                 static_cast<int>(length), wide.data(),
                                                 static_cast<int>(wide.size()));
    };
    std::size_t length = in_length_;
    int units = units_of(length);
    for (std::size_t cut = 1; units <= 0 && cut < 4 && cut < in_length_; ++cut) {
        length = in_length_ - cut;
        units = units_of(length);
    }
    if (units <= 0) {
        // A character cut short waits for the rest of its bytes.
        if (in_length_ < 4) {
            return 0;
        }
        // A byte that is no character, somewhere before the last four.
        while (units <= 0 && length > 0) {
            units = units_of(--length);
        }
        if (units <= 0) {
            fail_on_foreign_byte();
        }
        failed_ = true;
    }
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out_.data(),
                                            static_cast<int>(out_.size()), nullptr, nullptr);
    in_length_ -= length;
    std::memmove(in_.data(), in_.data() + length, in_length_);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}
