#ifndef UTF8_H
#define UTF8_H

#include <cstddef>
#include <string_view>

// The length in bytes of the well-formed UTF-8 character at the start of
// `text` (1 for ASCII), whose code point it stores in `code_point`; or 0
// when `text` is empty or starts with no such character: a byte that starts
// none, a character cut short, an overlong form, a surrogate or a code point
// beyond U+10FFFF.
std::size_t utf8_character(std::string_view text, char32_t& code_point);

#endif
