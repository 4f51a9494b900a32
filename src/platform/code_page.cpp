#include "platform/code_page.h"

#include <ios>
#include <string>
#include <system_error>

#include "text/held_bytes.h"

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

}  // namespace

void fail_on_foreign_byte()
{
    static const foreign_byte category;
    throw std::ios_base::failure("a byte is no character of the code page",
                                 std::error_code(1, category));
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
        const std::size_t written = convert();
        // The input ends inside a character.
        if (ended && written == 0) {
            fail_on_foreign_byte();
        }
        if (written > 0) {
            setg(out_.data(), out_.data(), out_.data() + written);
            return traits::to_int_type(out_[0]);
        }
    }
}
