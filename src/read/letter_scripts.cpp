#include "read/letter_scripts.h"

#include <cstddef>

#include "text/utf8.h"

namespace {

enum class letter_case { none, lower, upper };

enum class character_kind { separator, label_sign, letter, mark, other };

struct character_class {
    character_kind kind = character_kind::other;
    letter_script script = letter_script::none;
    letter_case shape = letter_case::none;
};

bool in(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

character_class letter(letter_script script, letter_case shape = letter_case::none)
{
    return {character_kind::letter, script, shape};
}

// Capitals at even code points, small letters at odd ones, as most of Latin
// Extended-A and the Cyrillic beyond Russian have them; or the other way.
letter_case by_parity(char32_t c, bool capital_at_even)
{
    return ((c % 2 == 0) == capital_at_even) ? letter_case::upper : letter_case::lower;
}

letter_case latin_case(char32_t c)
{
    if (c < 0x80) {
        return in(c, 'A', 'Z') ? letter_case::upper : letter_case::lower;
    }
    if (c <= 0xff) {
        return c <= 0xde ? letter_case::upper : letter_case::lower;
    }
    if (c <= 0x137 || in(c, 0x14a, 0x177)) {
        return by_parity(c, true);
    }
    if (in(c, 0x139, 0x148) || in(c, 0x179, 0x17e)) {
        return by_parity(c, false);
    }
    if (c == 0x178) {
        return letter_case::upper;
    }
    if (c <= 0x17f) {
        return letter_case::lower;
    }
    if (in(c, 0x1e00, 0x1eff)) {
        return by_parity(c, true);
    }
    return letter_case::none;
}

letter_case cyrillic_case(char32_t c)
{
    if (c <= 0x42f) {
        return letter_case::upper;
    }
    if (c <= 0x45f) {
        return letter_case::lower;
    }
    if (c == 0x4c0) {
        return letter_case::upper;
    }
    if (in(c, 0x4c1, 0x4ce)) {
        return by_parity(c, false);
    }
    return c == 0x4cf ? letter_case::lower : by_parity(c, true);
}

// The signs beyond ASCII that a text of any script may have between words.
bool is_common_sign(char32_t c)
{
    switch (c) {
    case 0xa0:  // no-break space
    case 0xab:  // guillemets
    case 0xbb:
    case 0xb0:    // degree sign
    case 0xb7:    // middle dot
    case 0x200c:  // zero-width non-joiner and joiner, as Persian has them
    case 0x200d:
    case 0x2022:  // bullet
    case 0x2026:  // ellipsis
    case 0x2116:  // numero sign
    case 0x060c:  // Arabic comma, semicolon and question mark
    case 0x061b:
    case 0x061f:
    case 0x30fb:  // katakana middle dot
        return true;
    default:
        // Dashes and quotation marks; the ideographic space, comma, full stop
        // and brackets; fullwidth digits.
        return in(c, 0x2010, 0x2015) || in(c, 0x2018, 0x201f) || in(c, 0x3000, 0x3003) ||
               in(c, 0x3008, 0x3011) || in(c, 0xff10, 0xff19);
    }
}

// The signs that labels may have, as script_reading::label_signs has them.
bool is_label_sign(char32_t c)
{
    return in(c, 0xa2, 0xa9) || c == 0xae || in(c, 0xb1, 0xb3) || c == 0xb5 || c == 0xb9 ||
           in(c, 0xbc, 0xbe) || c == 0xd7 || c == 0xf7 || c == 0x20ac || c == 0x2122;
}

character_class classify(char32_t c, bool label_signs)
{
    if (c < 0x80) {
        if (in(c, 'A', 'Z') || in(c, 'a', 'z')) {
            return letter(letter_script::latin, latin_case(c));
        }
        return {character_kind::separator};
    }
    if (is_common_sign(c)) {
        return {character_kind::separator};
    }
    if (label_signs && is_label_sign(c)) {
        return {character_kind::label_sign};
    }
    if ((in(c, 0xc0, 0x24f) && c != 0xd7 && c != 0xf7) || in(c, 0x1e00, 0x1eff)) {
        return letter(letter_script::latin, latin_case(c));
    }
    // Marks: the combining diacritics on the letter before them, the points
    // of Hebrew and the vowel signs of Arabic.
    if (in(c, 0x300, 0x36f)) {
        return {character_kind::mark};
    }
    if (in(c, 0x5b0, 0x5c7)) {
        return {character_kind::mark, letter_script::hebrew};
    }
    if (in(c, 0x64b, 0x65f) || c == 0x670) {
        return {character_kind::mark, letter_script::arabic};
    }
    if (c == 0x386 || in(c, 0x388, 0x3ab)) {
        return letter(letter_script::greek, letter_case::upper);
    }
    if (in(c, 0x3ac, 0x3ce)) {
        return letter(letter_script::greek, letter_case::lower);
    }
    if (in(c, 0x1f00, 0x1fff)) {
        return letter(letter_script::greek);
    }
    if (in(c, 0x400, 0x4ff)) {
        return letter(letter_script::cyrillic, cyrillic_case(c));
    }
    if (in(c, 0x5d0, 0x5ea) || in(c, 0x5f0, 0x5f2)) {
        return letter(letter_script::hebrew);
    }
    if (in(c, 0x620, 0x64a) || in(c, 0x660, 0x66f) || in(c, 0x671, 0x6d3) || c == 0x6d5 ||
        in(c, 0x6ee, 0x6fc) || c == 0x6ff) {
        return letter(letter_script::arabic);
    }
    if (in(c, 0xe01, 0xe5b)) {
        return letter(letter_script::thai);
    }
    if (in(c, 0x3041, 0x3096) || in(c, 0x3099, 0x30fa) || in(c, 0x30fc, 0x30ff)) {
        return letter(letter_script::japanese);
    }
    if (in(c, 0x3400, 0x4dbf) || in(c, 0x4e00, 0x9fff) || in(c, 0xf900, 0xfaff) || c == 0x3005 ||
        c == 0x3007) {
        return letter(letter_script::han);
    }
    if (in(c, 0x1100, 0x11ff) || in(c, 0x3131, 0x318e) || in(c, 0xac00, 0xd7a3)) {
        return letter(letter_script::hangul);
    }
    return {};
}

// Joins the script `added` to `script`, which has none yet or one; false
// when they are two.
bool join_script(letter_script& script, letter_script added)
{
    if (script == letter_script::none || script == added) {
        script = added;
        return true;
    }
    const bool japanese = (script == letter_script::han && added == letter_script::japanese) ||
                          (script == letter_script::japanese && added == letter_script::han);
    if (japanese) {
        script = letter_script::japanese;
    }
    return japanese;
}

// A word as it is read: its script beyond ASCII and its shape.
struct word_state {
    letter_script script = letter_script::none;
    bool ascii_letters = false;
    bool one_script = true;
    letter_case first = letter_case::none;
    bool later_upper = false;
    bool later_lower = false;
    int latin_run = 0;
    bool long_latin_run = false;
    bool any_letter = false;
    // A Greek final sigma, and one with a letter after it.
    bool after_final_sigma = false;
    bool final_sigma_inside = false;

    void add(char32_t c, const character_class& what)
    {
        final_sigma_inside = final_sigma_inside || after_final_sigma;
        after_final_sigma = c == 0x3c2;
        any_letter = true;
        if (c < 0x80) {
            ascii_letters = true;
            latin_run = 0;
        } else {
            one_script = join_script(script, what.script) && one_script;
            latin_run = what.script == letter_script::latin ? latin_run + 1 : 0;
            long_latin_run = long_latin_run || latin_run > 2;
        }
        if (what.shape == letter_case::none) {
            return;
        }
        if (first == letter_case::none) {
            first = what.shape;
        } else {
            later_upper = later_upper || what.shape == letter_case::upper;
            later_lower = later_lower || what.shape == letter_case::lower;
        }
    }

    // A mark of a script, or on the letter before it; false for one with no
    // letter to be on.
    bool add_mark(const character_class& what)
    {
        if (what.script != letter_script::none) {
            one_script = join_script(script, what.script) && one_script;
            return true;
        }
        return any_letter;
    }

    // Whether the word reads as a word of one script, joining its script to
    // the text's.
    bool ends(letter_script& text_script) const
    {
        if (script == letter_script::none) {
            return true;
        }
        if (!one_script || (script != letter_script::latin && ascii_letters) || long_latin_run ||
            final_sigma_inside) {
            return false;
        }
        const bool mixed_case =
            (later_upper && later_lower) || (first == letter_case::lower && later_upper);
        return !mixed_case && join_script(text_script, script);
    }
};

}  // namespace

bool read_script(std::string_view text, script_reading& reading)
{
    word_state word;
    bool after_label_sign = false;
    for (std::size_t i = 0; i < text.size() && reading.one_script;) {
        char32_t c = 0;
        const std::size_t length = utf8_character(text.substr(i), c);
        if (length == 0) {
            reading.one_script = false;
            break;
        }
        i += length;
        const character_class what = classify(c, reading.label_signs);
        // A label's sign stands beside figures and after words, never
        // before a letter, as in a wrong code page: 'Ma³opolskie'.
        if (after_label_sign && what.kind == character_kind::letter) {
            reading.one_script = false;
            break;
        }
        after_label_sign = what.kind == character_kind::label_sign;
        switch (what.kind) {
        case character_kind::letter:
            word.add(c, what);
            break;
        case character_kind::mark:
            reading.one_script = word.add_mark(what);
            break;
        case character_kind::label_sign:
        case character_kind::separator:
            reading.one_script = word.ends(reading.script);
            word = word_state();
            break;
        case character_kind::other:
            reading.one_script = false;
            break;
        }
    }
    reading.one_script = reading.one_script && word.ends(reading.script);
    return reading.one_script;
}
