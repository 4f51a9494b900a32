#include "platform/code_page.h"

#include <ios>
#include <string>
#include <system_error>

namespace {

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
