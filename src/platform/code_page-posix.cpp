#include "platform/code_page.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include <iconv.h>

bool is_known_code_page(std::string_view name)
{
    const std::string code(name);
    iconv_t converter = iconv_open("UTF-8", code.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        return false;
    }
    iconv_close(converter);
    return true;
}

bool convert_from_code_page(std::string_view name, std::string_view text, char* out,
                            std::size_t room, std::size_t& written)
{
    if (text.size() > longest_converted_text) {
        return false;
    }
    const std::string code(name);
    iconv_t converter = iconv_open("UTF-8", code.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        return false;
    }
    // iconv takes its input as not const.
    std::array<char, longest_converted_text> in_text{};
    text.copy(in_text.data(), text.size());
    char* in = in_text.data();
    std::size_t in_left = text.size();
    char* at = out;
    std::size_t out_left = room;
    std::size_t done = iconv(converter, &in, &in_left, &at, &out_left);
    int error = errno;
    // A code page that composes letters with the marks after them
    // (windows-1258) holds the last letter back until it is flushed.
    if (done != static_cast<std::size_t>(-1) || error == EINVAL) {
        const std::size_t flushed = iconv(converter, nullptr, nullptr, &at, &out_left);
        if (flushed == static_cast<std::size_t>(-1)) {
            done = flushed;
            error = errno;
        }
    }
    iconv_close(converter);
    written = room - out_left;
    return done != static_cast<std::size_t>(-1) || error == EINVAL;
}

code_page_text::code_page_text(std::streambuf* source, std::string_view name) : source_(source)
{
    const std::string code(name);
    iconv_t converter = iconv_open("UTF-8", code.c_str());
    if (converter != reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        converter_ = converter;
    }
}

code_page_text::~code_page_text()
{
    if (converter_ != nullptr) {
        iconv_close(static_cast<iconv_t>(converter_));
    }
}

std::size_t code_page_text::convert()
{
    char* in = in_.data();
    std::size_t in_left = in_length_;
    char* out = out_.data();
    std::size_t out_left = out_.size();
    const std::size_t done =
        iconv(static_cast<iconv_t>(converter_), &in, &in_left, &out, &out_left);
    const int error = errno;
    const std::size_t written = out_.size() - out_left;
    if (done == static_cast<std::size_t>(-1) && error == EILSEQ) {
        // The text before the byte is read first.
        if (written == 0) {
            fail_on_foreign_byte();
        }
        failed_ = true;
    }
    // A character cut short waits for the rest of its bytes.
    std::memmove(in_.data(), in, in_left);
    in_length_ = in_left;
    return written;
}
