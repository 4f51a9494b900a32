#include "platform/code_page.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <iconv.h>

#include "text/held_bytes.h"

namespace {

using traits = std::streambuf::traits_type;

}  // namespace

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

code_page_text::int_type code_page_text::underflow()
{
    if (failed_) {
        fail_on_foreign_byte();
    }
    for (;;) {
        // What the source holds already, and at least one byte.
        const bool ended = traits::eq_int_type(source_->sgetc(), traits::eof());
        if (!ended) {
            in_length_ +=
                take_held_bytes(*source_, in_.data() + in_length_, in_.size() - in_length_);
        }
        if (in_length_ == 0) {
            return traits::eof();
        }
        std::size_t written = 0;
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
                fail_on_foreign_byte();
            }
            failed_ = true;
        }
        // A character cut short waits for the rest of its bytes.
        std::memmove(in_.data(), in, in_left);
        in_length_ = in_left;
        if (ended && written == 0) {
            fail_on_foreign_byte();
        }
        if (written > 0) {
            setg(out_.data(), out_.data(), out_.data() + written);
            return traits::to_int_type(out_[0]);
        }
    }
}
