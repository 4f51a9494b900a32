#include "text/utf8.h"

std::size_t utf8_character(std::string_view text, char32_t& code_point)
{
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0xc2 || lead > 0xf4) {
        return 0;
    }
    if (lead < 0xe0) {
        length = 2;
        least = 0x80;
        code_point = lead & 0x1fU;
    } else if (lead < 0xf0) {
        length = 3;
        least = 0x800;
        code_point = lead & 0x0fU;
    } else {
        length = 4;
        least = 0x10000;
        code_point = lead & 0x07U;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0U) != 0x80U) {
            return 0;
        }
        code_point = (code_point << 6U) | (next & 0x3fU);
    }
    const bool surrogate = code_point >= 0xd800 && code_point <= 0xdfff;
    return code_point < least || code_point > 0x10ffff || surrogate ? 0 : length;
}
