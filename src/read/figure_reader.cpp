#include "read/figure_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "text/utf8.h"

namespace {

bool is_sign(char c)
{
    return c == '+' || c == '-';
}

// A word checked for the form of a figure.
struct figure_form {
    // An optional sign, digits with at most one decimal point and at least
    // one digit, then optionally an exponent: `e` or `E`, an optional sign
    // and at least one digit.
    bool well_formed = false;
    bool negative = false;
    // Whether the magnitude is 1 or more (then a value out of range is too
    // large rather than too small); false for zero.
    bool one_or_more = false;
};

figure_form check_form(std::string_view word)
{
    // Far beyond the decimal exponents of a double, either way.
    constexpr long long far_beyond = 1'000'000;
    figure_form form;
    const char* p = word.data();
    const char* const end = p + word.size();
    if (p != end && is_sign(*p)) {
        form.negative = *p == '-';
        ++p;
    }
    const char* const integer_start = p;
    while (p != end && *p == '0') {
        ++p;
    }
    const char* const significant_start = p;
    while (p != end && is_ascii_digit(*p)) {
        ++p;
    }
    const long long integer_digits = p - integer_start;
    const long long significant_integer_digits = p - significant_start;
    long long fraction_digits = 0;
    long long leading_fraction_zeros = 0;
    bool any_significant = significant_integer_digits > 0;
    if (p != end && *p == '.') {
        ++p;
        const char* const fraction_start = p;
        while (p != end && *p == '0') {
            ++p;
        }
        leading_fraction_zeros = p - fraction_start;
        const char* const significant_fraction_start = p;
        while (p != end && is_ascii_digit(*p)) {
            ++p;
        }
        any_significant = any_significant || p != significant_fraction_start;
        fraction_digits = p - fraction_start;
    }
    if (integer_digits + fraction_digits == 0) {
        return form;
    }
    long long exponent = 0;
    if (p != end) {
        if (*p != 'e' && *p != 'E') {
            return form;
        }
        ++p;
        const bool negative_exponent = p != end && *p == '-';
        if (p != end && is_sign(*p)) {
            ++p;
        }
        const char* const exponent_start = p;
        for (; p != end && is_ascii_digit(*p); ++p) {
            if (exponent < far_beyond) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        if (p == exponent_start || p != end) {
            return form;
        }
        exponent = negative_exponent ? -exponent : exponent;
    }
    form.well_formed = true;
    // The decimal exponent m for which the magnitude lies in [10^(m-1), 10^m).
    const long long order = exponent + (significant_integer_digits > 0 ? significant_integer_digits
                                                                       : -leading_fraction_zeros);
    form.one_or_more = any_significant && order > 0;
    return form;
}

}  // namespace

bool has_figure_form(std::string_view word)
{
    return check_form(word).well_formed;
}

namespace {

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> exact_powers_of_ten{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The most digits and the largest power of ten, either way, of a figure
// that exact_figure() gives.
constexpr std::ptrdiff_t most_exact_digits = 15;
constexpr int largest_exact_exponent = 22;

// The figure of `digits` times ten to the power `scale`: exact when the
// digits are at most most_exact_digits and `scale` at most
// largest_exact_exponent either way, as both numbers are then exact doubles
// and the one multiplication or division rounds as any correct conversion.
double exact_figure(std::uint64_t digits, int scale, bool negative)
{
    const auto magnitude = static_cast<double>(digits);
    const double read = scale < 0
                            ? magnitude / exact_powers_of_ten[static_cast<std::size_t>(-scale)]
                            : magnitude * exact_powers_of_ten[static_cast<std::size_t>(scale)];
    return negative ? -read : read;
}

// Reads the commonest figures, such as 2151.3 or -4e3, without the general
// conversion: when there are at most 15 digits and the decimal exponent is
// at most 22 either way, both the digits and the power of ten are exact
// doubles, and the one multiplication or division rounds as the general
// conversion does. Returns false for any other word, leaving `value` alone.
bool read_exact_figure(std::string_view word, double& value)
{
    const char* p = word.data();
    const char* const end = p + word.size();
    const bool negative = p != end && *p == '-';
    if (p != end && is_sign(*p)) {
        ++p;
    }
    std::uint64_t digits = 0;
    const char* const integer_start = p;
    for (; p != end && is_ascii_digit(*p); ++p) {
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
    std::ptrdiff_t digit_count = p - integer_start;
    int scale = 0;
    if (p != end && *p == '.') {
        const char* const fraction_start = ++p;
        for (; p != end && is_ascii_digit(*p); ++p) {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
        }
        digit_count += p - fraction_start;
        scale = -static_cast<int>(p - fraction_start);
    }
    if (digit_count == 0 || digit_count > most_exact_digits) {
        return false;
    }
    if (p != end) {
        if (*p != 'e' && *p != 'E') {
            return false;
        }
        ++p;
        const bool negative_exponent = p != end && *p == '-';
        if (p != end && is_sign(*p)) {
            ++p;
        }
        if (p == end || end - p > 3) {
            return false;
        }
        int exponent = 0;
        for (; p != end; ++p) {
            if (!is_ascii_digit(*p)) {
                return false;
            }
            exponent = exponent * 10 + (*p - '0');
        }
        scale += negative_exponent ? -exponent : exponent;
    }
    if (scale < -largest_exact_exponent || scale > largest_exact_exponent) {
        return false;
    }
    value = exact_figure(digits, scale, negative);
    return true;
}

}  // namespace

figure_reading read_figure(std::string_view word, double& value)
{
    if (read_exact_figure(word, value)) {
        return figure_reading::figure;
    }
    const figure_form form = check_form(word);
    if (!form.well_formed) {
        return figure_reading::not_a_number;
    }
    // from_chars takes no plus sign.
    const char* const first = word.data() + (word.front() == '+' ? 1 : 0);
    const char* const last = word.data() + word.size();
    double read = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, read);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars says the same of an overflow and of an underflow to
        // zero; the extraction fails on the first and gives zero for the
        // second.
        if (form.one_or_more) {
            return figure_reading::out_of_range;
        }
        read = form.negative ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != last) {
        return figure_reading::not_a_number;
    }
    value = read;
    return figure_reading::figure;
}

namespace {

// A cell's text reduced to ASCII: digits, a sign, `.` and `,`, `g` for a
// separator that only ever sets off groups, `d` for a mark that is only
// ever decimal, and the exponent as it is.
struct reduced_text {  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<char, longest_figure_text> chars;
    // The reduced text: in `chars`, or the cell's own text where it is
    // ASCII that needs no reducing.
    const char* text = nullptr;
    std::size_t length = 0;
    bool in_parentheses = false;
    bool percent = false;
    // The digit blocks of two digits from different scripts, or -1.
    int first_script = -1;
    int second_script = -1;
};

// The decimal digits of Unicode 15.0, general category Nd, as its
// UnicodeData.txt lists them: each script's digits are a run of ten, 0 to 9,
// from the zero given here, and no two runs meet. Named by the script (the
// Unicode name of its zero, less "DIGIT ZERO"); the Extended Arabic-Indic
// digits as the Persian that writes them.
struct digit_block {
    char32_t zero;
    const char* script;
};

constexpr std::array<digit_block, 68> digit_blocks{{
    {0x30, "ASCII"},
    {0x660, "Arabic-Indic"},
    {0x6f0, "Persian"},
    {0x7c0, "NKo"},
    {0x966, "Devanagari"},
    {0x9e6, "Bengali"},
    {0xa66, "Gurmukhi"},
    {0xae6, "Gujarati"},
    {0xb66, "Oriya"},
    {0xbe6, "Tamil"},
    {0xc66, "Telugu"},
    {0xce6, "Kannada"},
    {0xd66, "Malayalam"},
    {0xde6, "Sinhala Lith"},
    {0xe50, "Thai"},
    {0xed0, "Lao"},
    {0xf20, "Tibetan"},
    {0x1040, "Myanmar"},
    {0x1090, "Myanmar Shan"},
    {0x17e0, "Khmer"},
    {0x1810, "Mongolian"},
    {0x1946, "Limbu"},
    {0x19d0, "New Tai Lue"},
    {0x1a80, "Tai Tham Hora"},
    {0x1a90, "Tai Tham Tham"},
    {0x1b50, "Balinese"},
    {0x1bb0, "Sundanese"},
    {0x1c40, "Lepcha"},
    {0x1c50, "Ol Chiki"},
    {0xa620, "Vai"},
    {0xa8d0, "Saurashtra"},
    {0xa900, "Kayah Li"},
    {0xa9d0, "Javanese"},
    {0xa9f0, "Myanmar Tai Laing"},
    {0xaa50, "Cham"},
    {0xabf0, "Meetei Mayek"},
    {0xff10, "Fullwidth"},
    {0x104a0, "Osmanya"},
    {0x10d30, "Hanifi Rohingya"},
    {0x11066, "Brahmi"},
    {0x110f0, "Sora Sompeng"},
    {0x11136, "Chakma"},
    {0x111d0, "Sharada"},
    {0x112f0, "Khudawadi"},
    {0x11450, "Newa"},
    {0x114d0, "Tirhuta"},
    {0x11650, "Modi"},
    {0x116c0, "Takri"},
    {0x11730, "Ahom"},
    {0x118e0, "Warang Citi"},
    {0x11950, "Dives Akuru"},
    {0x11c50, "Bhaiksuki"},
    {0x11d50, "Masaram Gondi"},
    {0x11da0, "Gunjala Gondi"},
    {0x11f50, "Kawi"},
    {0x16a60, "Mro"},
    {0x16ac0, "Tangsa"},
    {0x16b50, "Pahawh Hmong"},
    {0x1d7ce, "Mathematical Bold"},
    {0x1d7d8, "Mathematical Double-Struck"},
    {0x1d7e2, "Mathematical Sans-Serif"},
    {0x1d7ec, "Mathematical Sans-Serif Bold"},
    {0x1d7f6, "Mathematical Monospace"},
    {0x1e140, "Nyiakeng Puachue Hmong"},
    {0x1e2f0, "Wancho"},
    {0x1e4f0, "Nag Mundari"},
    {0x1e950, "Adlam"},
    {0x1fbf0, "Segmented"},
}};

// The block of a decimal digit beyond ASCII, or -1 for a character that is
// none; its value in `digit`.
int digit_block_of(char32_t c, int& digit)
{
    const auto* after = std::upper_bound(
        digit_blocks.begin(), digit_blocks.end(), c,
        [](char32_t code_point, const digit_block& block) { return code_point < block.zero; });
    if (after == digit_blocks.begin()) {
        return -1;
    }
    const digit_block& block = *(after - 1);
    if (c - block.zero >= 10) {
        return -1;
    }
    digit = static_cast<int>(c - block.zero);
    return static_cast<int>(after - 1 - digit_blocks.begin());
}

// The ASCII character that a character beyond ASCII, other than a digit,
// stands for in a figure, or 0 for one that has no place in a figure.
char reduced_character(char32_t c)
{
    switch (c) {
    case 0x66b:
        return 'd';
    case 0x66c:
    case 0xa0:
    case 0x202f:
    case 0x2019:
        return 'g';
    case 0x2212:
        return '-';
    default:
        return 0;
    }
}

bool reduce(std::string_view text, reduced_text& reduced)
{
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        reduced.in_parentheses = true;
        text = text.substr(1, text.size() - 2);
    }
    bool plain_ascii = !text.empty() && text.front() != ' ' && text.front() != '\'' &&
                       text.size() <= reduced.chars.size();
    for (std::size_t i = 0; i < text.size() && plain_ascii; ++i) {
        const char c = text[i];
        plain_ascii = is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == ',' ||
                      c == 'e' || c == 'E';
    }
    if (plain_ascii) {
        reduced.text = text.data();
        reduced.length = text.size();
        return true;
    }
    reduced.text = reduced.chars.data();
    // The block of the figure's digits so far.
    int script = -1;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char c = 0;
        int block = -1;
        if (byte < 0x80) {
            c = text[i];
            ++i;
            block = is_ascii_digit(c) ? 0 : -1;
            if (c == ' ' || c == '\'') {
                c = 'g';
            } else if (c == '%') {
                reduced.percent = true;
                return false;
            } else if (!is_ascii_digit(c) && c != '+' && c != '-' && c != '.' && c != ',' &&
                       c != 'e' && c != 'E') {
                return false;
            }
        } else {
            char32_t code_point = 0;
            const std::size_t length = utf8_character(text.substr(i), code_point);
            int digit = 0;
            block = length == 0 ? -1 : digit_block_of(code_point, digit);
            c = block >= 0    ? static_cast<char>('0' + digit)
                : length == 0 ? '\0'
                              : reduced_character(code_point);
            if (c == 0) {
                return false;
            }
            i += length;
        }
        if (block >= 0 && script >= 0 && block != script) {
            reduced.first_script = script;
            reduced.second_script = block;
            return false;
        }
        script = block >= 0 ? block : script;
        if (reduced.length == reduced.chars.size()) {
            return false;
        }
        reduced.chars[reduced.length++] = c;
    }
    // A blank of any kind around the figure, or the apostrophe by which a
    // spreadsheet marks a cell as text, is no separator.
    std::size_t start = 0;
    while (start < reduced.length && reduced.chars[start] == 'g') {
        ++start;
    }
    std::size_t end = reduced.length;
    while (end > start && reduced.chars[end - 1] == 'g') {
        --end;
    }
    if (start > 0) {
        for (std::size_t i = start; i < end; ++i) {
            reduced.chars[i - start] = reduced.chars[i];
        }
    }
    reduced.length = end - start;
    return reduced.length > 0;
}

// Rewrites `text` with `mark` as the decimal mark in the plain form that
// read_figure() reads: 1 to 3 digits (not starting with 0) before the first
// separator, 3 between and after them, one kind of separator, none in the
// fraction or the exponent; or, where commas separate them, 1 or 2 digits
// before the first, 2 between them and 3 after the last. Reads it, and stores the digits after the
// mark in `decimals`.
figure_reading read_with_mark(const reduced_text& text, char mark, double& value, int& decimals)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    std::array<char, longest_figure_text + 1> plain;
    std::size_t length = 0;
    std::size_t i = 0;
    const std::size_t size = text.length;
    const char* const chars = text.text;
    if (text.in_parentheses) {
        plain[length++] = '-';
        if (i < size && (chars[i] == '+' || chars[i] == '-')) {
            return figure_reading::not_a_number;
        }
    } else if (i < size && (chars[i] == '+' || chars[i] == '-')) {
        plain[length++] = chars[i++];
    }
    const char other = mark == '.' ? ',' : '.';
    const std::size_t integer_start = i;
    std::size_t group = 0;
    char separator = 0;
    std::size_t first_group = 0;
    std::size_t separators = 0;
    // Whether every group between the first and the last has three digits,
    // or two.
    bool inner_threes = true;
    bool inner_twos = true;
    for (; i < size; ++i) {
        const char c = chars[i];
        if (is_ascii_digit(c)) {
            plain[length++] = c;
            ++group;
            continue;
        }
        if (c != other && c != 'g') {
            break;
        }
        if (separator == 0) {
            if (group < 1 || group > 3 || chars[integer_start] == '0') {
                return figure_reading::not_a_number;
            }
            separator = c;
            first_group = group;
        } else if (c != separator) {
            return figure_reading::not_a_number;
        } else {
            inner_threes = inner_threes && group == 3;
            inner_twos = inner_twos && group == 2;
        }
        ++separators;
        group = 0;
    }
    // Groups of three, or as India groups them with commas: the last group
    // of three, the ones before it of two (21,51,300).
    const bool by_threes = inner_threes && group == 3;
    const bool indian =
        separator == ',' && separators >= 2 && first_group <= 2 && inner_twos && group == 3;
    if (separator != 0 && !by_threes && !indian) {
        return figure_reading::not_a_number;
    }
    decimals = 0;
    if (i < size && (chars[i] == mark || chars[i] == 'd')) {
        plain[length++] = '.';
        for (++i; i < size && is_ascii_digit(chars[i]); ++i) {
            plain[length++] = chars[i];
            ++decimals;
        }
    }
    if (i < size && chars[i] != 'e' && chars[i] != 'E') {
        return figure_reading::not_a_number;
    }
    for (; i < size; ++i) {
        plain[length++] = chars[i];
    }
    return read_figure({plain.data(), length}, value);
}

// Reads the commonest cell, plain ASCII digits with at most a decimal
// point, into `figure`; returns false for any other, and for one whose full
// stop could also stand between thousands.
// Reads `text`, a sign, digits and perhaps a decimal point, as read_figure()
// does, given its `digits` as a number, how many there are, and how many of
// them are decimals.
figure_reading read_plain_figure(std::string_view text, std::uint64_t digits, std::size_t count,
                                 std::size_t decimals, double& value)
{
    if (count == 0) {
        return figure_reading::not_a_number;
    }
    if (count <= static_cast<std::size_t>(most_exact_digits)) {
        value = exact_figure(digits, -static_cast<int>(decimals), text[0] == '-');
        return figure_reading::figure;
    }
    return read_figure(text, value);
}

bool read_plain_cell(std::string_view text, cell_figure& figure)
{
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const std::size_t integer_start = i;
    // The digits as a number, where they are few enough to be read so.
    std::uint64_t digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) {
        digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
        ++i;
    }
    const std::size_t integer_digits = i - integer_start;
    if (i == text.size()) {
        if (integer_digits == 0) {
            return false;
        }
        figure.point = read_plain_figure(text, digits, integer_digits, 0, figure.with_point);
        figure.comma = figure.point;
        figure.with_comma = figure.with_point;
        figure.whole = figure.point_reads();
        figure.digits = static_cast<int>(integer_digits);
        return true;
    }
    if (text[i] != '.') {
        return false;
    }
    const std::size_t point = i;
    for (++i; i < text.size() && is_ascii_digit(text[i]); ++i) {
        digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
    }
    const std::size_t decimals = i - point - 1;
    if (i != text.size() || (decimals == 3 && integer_digits >= 1 && integer_digits <= 3 &&
                             text[integer_start] != '0')) {
        return false;
    }
    figure.point =
        read_plain_figure(text, digits, integer_digits + decimals, decimals, figure.with_point);
    figure.point_decimals = static_cast<int>(decimals);
    // The full stop is no separator of groups: the comma reading fails.
    figure.comma = figure_reading::not_a_number;
    return true;
}

// Reads the commonest cell with groups, plain ASCII such as 2,151.3 or
// 2.151,3, into `figure` as the general reading does: a sign, 1 to 3 digits
// (not starting with 0), groups of three set off by one separator (`,` or
// `.`), then perhaps the other mark and at least one digit. Returns false
// for any other cell.
bool read_grouped_cell(std::string_view text, cell_figure& figure)
{
    if (text.size() > longest_figure_text) {
        return false;
    }
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        ++i;
    }
    const std::size_t integer_start = i;
    if (i == text.size() || text[i] == '0') {
        return false;
    }
    std::uint64_t digits = 0;
    while (i < text.size() && is_ascii_digit(text[i]) && i - integer_start < 4) {
        digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
        ++i;
    }
    const std::size_t first_group = i - integer_start;
    if (first_group == 0 || first_group > 3 || i == text.size() ||
        (text[i] != ',' && text[i] != '.')) {
        return false;
    }
    const char separator = text[i];
    const char mark = separator == ',' ? '.' : ',';
    int groups = 0;
    while (i < text.size() && text[i] == separator) {
        if (text.size() - i < 4 || !is_ascii_digit(text[i + 1]) || !is_ascii_digit(text[i + 2]) ||
            !is_ascii_digit(text[i + 3])) {
            return false;
        }
        for (std::size_t digit = i + 1; digit < i + 4; ++digit) {
            digits = digits * 10 + static_cast<unsigned>(text[digit] - '0');
        }
        i += 4;
        ++groups;
    }
    int decimals = 0;
    if (i < text.size()) {
        if (text[i] != mark) {
            return false;
        }
        for (++i; i < text.size() && is_ascii_digit(text[i]); ++i) {
            digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
            ++decimals;
        }
        if (decimals == 0 || i != text.size()) {
            return false;
        }
    }
    // Read with the other mark, the separator is the decimal mark of a
    // figure that reads only when it is the one group and nothing follows.
    double ungrouped = 0.0;
    figure_reading other = figure_reading::not_a_number;
    if (groups == 1 && decimals == 0 && separator == ',') {
        // The same text with a full stop for its comma.
        std::array<char, 8> with_point{};
        text.copy(with_point.data(), text.size());
        with_point[integer_start + first_group] = '.';
        other = read_figure({with_point.data(), text.size()}, ungrouped);
    } else if (groups == 1 && decimals == 0) {
        other = read_figure(text, ungrouped);
    }
    double grouped = 0.0;
    figure_reading reading = figure_reading::figure;
    const auto digit_count =
        static_cast<std::ptrdiff_t>(first_group) + 3 * std::ptrdiff_t{groups} + decimals;
    if (digit_count <= most_exact_digits) {
        grouped = exact_figure(digits, -decimals, text[0] == '-');
    } else {
        // The text without its separators, the mark a full stop.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
        std::array<char, longest_figure_text> plain;
        std::size_t length = 0;
        for (const char c : text) {
            if (c != separator) {
                plain[length++] = c == mark ? '.' : c;
            }
        }
        reading = read_figure({plain.data(), length}, grouped);
    }
    const bool point_is_decimal = separator == '.';
    figure.point = point_is_decimal ? other : reading;
    figure.comma = point_is_decimal ? reading : other;
    figure.with_point = point_is_decimal ? ungrouped : grouped;
    figure.with_comma = point_is_decimal ? grouped : ungrouped;
    figure.point_decimals = point_is_decimal ? 3 : decimals;
    figure.comma_decimals = point_is_decimal ? decimals : 3;
    // A separator makes the cell no whole number.
    return true;
}

}  // namespace

cell_figure read_cell_figure(std::string_view text)
{
    cell_figure figure;
    if (read_plain_cell(text, figure) || read_grouped_cell(text, figure)) {
        return figure;
    }
    return read_cell_figure_in_full(text);
}

cell_figure read_cell_figure_in_full(std::string_view text)
{
    cell_figure figure;
    reduced_text reduced;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    if (!reduce(text, reduced)) {
        figure.percent = reduced.percent;
        if (reduced.second_script >= 0) {
            figure.mixed_scripts[0] =
                digit_blocks[static_cast<std::size_t>(reduced.first_script)].script;
            figure.mixed_scripts[1] =
                digit_blocks[static_cast<std::size_t>(reduced.second_script)].script;
        }
        return figure;
    }
    figure.point = read_with_mark(reduced, '.', figure.with_point, figure.point_decimals);
    figure.comma = read_with_mark(reduced, ',', figure.with_comma, figure.comma_decimals);
    bool whole = !reduced.in_parentheses && figure.point_reads();
    for (std::size_t i = 0; i < reduced.length && whole; ++i) {
        const char c = reduced.text[i];
        whole = is_ascii_digit(c) || (i == 0 && (c == '+' || c == '-') && reduced.length > 1);
        figure.digits += is_ascii_digit(c) ? 1 : 0;
    }
    figure.whole = whole;
    return figure;
}

std::string_view figure_before_a_minus(std::string_view text)
{
    constexpr std::string_view minus_sign = "\u2212";
    std::string_view figure;
    if (!text.empty() && text.back() == '-') {
        figure = text.substr(0, text.size() - 1);
    } else if (text.size() > minus_sign.size() &&
               text.substr(text.size() - minus_sign.size()) == minus_sign) {
        figure = text.substr(0, text.size() - minus_sign.size());
    }
    while (!figure.empty() && figure.back() == ' ') {
        figure.remove_suffix(1);
    }
    if (figure.empty() || figure.front() == '+' || figure.front() == '-' || figure.front() == '(' ||
        figure.substr(0, minus_sign.size()) == minus_sign || figure.size() > longest_figure_text) {
        return {};
    }
    const cell_figure read = read_cell_figure(figure);
    return read.point_reads() || read.comma_reads() ? figure : std::string_view{};
}
