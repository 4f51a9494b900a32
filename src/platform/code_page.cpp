#include "platform/code_page.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

using traits = std::streambuf::traits_type;

// A byte that is no character of the code page, as the error of a read.
class foreign_byte : public std::error_category {
public:
    const char* name() const noexcept override { return "code page"; }
    std::string message(int /*unused*/) const override
    {
        return "a byte is no character of the code page that --encoding names";
    }
};

[[noreturn]] void fail_on_byte()
{
    static const foreign_byte category;
    throw std::ios_base::failure("a byte is no character of the code page",
                                 std::error_code(1, category));
}

#ifdef _WIN32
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
    CPINFO info;
    return GetCPInfo(page, &info) != 0 && info.MaxCharSize == 1 ? page : 0;
}
#endif

}  // namespace

bool is_known_code_page(std::string_view name)
{
#ifdef _WIN32
    return windows_code_page(name) != 0;
#else
    const std::string code(name);
    iconv_t converter = iconv_open("UTF-8", code.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        return false;
    }
    iconv_close(converter);
    return true;
#endif
}

code_page_text::code_page_text(std::streambuf* source, std::string_view name) : source_(source)
{
#ifdef _WIN32
    code_page_ = windows_code_page(name);
#else
    const std::string code(name);
    iconv_t converter = iconv_open("UTF-8", code.c_str());
    if (converter != reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        converter_ = converter;
    }
#endif
}

code_page_text::~code_page_text()
{
#ifndef _WIN32
    if (converter_ != nullptr) {
        iconv_close(static_cast<iconv_t>(converter_));
    }
#endif
}

code_page_text::int_type code_page_text::underflow()
{
    if (failed_) {
        fail_on_byte();
    }
    for (;;) {
        // What the source holds already, and at least one byte.
        const bool ended = traits::eq_int_type(source_->sgetc(), traits::eof());
        if (!ended) {
            const std::streamsize room = static_cast<std::streamsize>(in_.size() - in_length_);
            const std::streamsize held =
                std::min(std::max<std::streamsize>(source_->in_avail(), 1), room);
            in_length_ += static_cast<std::size_t>(source_->sgetn(in_.data() + in_length_, held));
        }
        if (in_length_ == 0) {
            return traits::eof();
        }
        std::size_t written = 0;
#ifdef _WIN32
        // Single-byte code pages only: every byte is a character.
        std::array<wchar_t, 4096> wide{};
        const int units = MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, in_.data(),
                                              static_cast<int>(in_length_), wide.data(),
                                              static_cast<int>(wide.size()));
        if (units <= 0) {
            fail_on_byte();
        }
        written = static_cast<std::size_t>(
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out_.data(),
                                static_cast<int>(out_.size()), nullptr, nullptr));
        in_length_ = 0;
#else
        char* in = in_.data();
        std::size_t in_left = in_length_;
        char* out = out_.data();
        std::size_t out_left = out_.size();
        const std::size_t done =
            iconv(static_cast<iconv_t>(converter_), &in, &in_left, &out, &out_left);
        const int error = errno;
        written = out_.size() - out_left;
        if (done == static_cast<std::size_t>(-1) && error == EILSEQ) {
            // The text before the byte is read first.
            if (written == 0) {
                fail_on_byte();
            }
            failed_ = true;
        }
        // A character cut short waits for the rest of its bytes.
        std::memmove(in_.data(), in, in_left);
        in_length_ = in_left;
        if (ended && written == 0) {
            fail_on_byte();
        }
#endif
        if (written > 0) {
            setg(out_.data(), out_.data(), out_.data() + written);
            return traits::to_int_type(out_[0]);
        }
    }
}
