// read_figure() against the standard library on random words: the form
// against std::regex, the value against std::strtod in the classic locale
// (and std::from_chars beside it), bit for bit, out of range where strtod
// overflows. Then read_cell_figure() against its full reading on as many
// random cells, and its grouped figures against strtod.
//
// Usage: figure_differential COUNT [SEED]
// The words: random doubles written with %g, %e and %f at every precision
// (subnormals, the largest and smallest exponents, long mantissas); words
// built of random parts (signs, leading zeros, up to 30 digits on either
// side of the point, exponents near and far beyond the limits, with leading
// zeros); the exact decimal halfway points between neighbouring doubles and
// the words just beside them; and malformed words made from all of these.

#include <array>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "read/figure_reader.h"

namespace {

std::mt19937_64 random_bits;

// Long words stay well formed, as std::regex cannot take them.
constexpr std::size_t longest_checked = 200;

std::uint64_t below(std::uint64_t bound)
{
    return random_bits() % bound;
}

std::string digits(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += static_cast<char>('0' + below(10));
    }
    return text;
}

double random_double()
{
    double value = 0.0;
    std::uint64_t bits = random_bits();
    switch (below(4)) {
    case 0:  // any finite double, subnormals and extremes included
        bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | (below(0x7ff) << 52);
        break;
    case 1:  // the smallest exponents
        bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | (below(4) << 52);
        break;
    case 2:  // the largest
        bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | ((0x7fe - below(4)) << 52);
        break;
    default:  // figures as tables have them
        value = static_cast<double>(below(100'000'000)) / std::pow(10.0, below(8));
        return below(2) == 0 ? value : -value;
    }
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string printed(double value)
{
    static const std::array<const char*, 3> forms{"%.*g", "%.*e", "%.*f"};
    const char* const form = forms[below(3)];
    int precision = static_cast<int>(below(26));
    if (form[3] == 'f' && std::fabs(value) > 1e30) {
        precision = static_cast<int>(below(3));
    }
    std::vector<char> text(2000);
    std::snprintf(text.data(), text.size(), form, precision, value);
    return text.data();
}

std::string built()
{
    std::string word;
    const auto sign = below(4);
    word += sign == 0 ? "-" : sign == 1 ? "+" : "";
    word += std::string(below(4) == 0 ? below(5) : 0, '0');
    const std::size_t integer = below(4) == 0 ? 0 : below(below(2) == 0 ? 31 : 8);
    word += digits(integer);
    if (below(2) == 0 || integer == 0) {
        word += '.';
        word += digits(below(below(2) == 0 ? 31 : 8) + (integer == 0 ? 1 : 0));
    }
    if (below(2) == 0) {
        word += below(2) == 0 ? 'e' : 'E';
        const auto exponent_sign = below(3);
        word += exponent_sign == 0 ? "-" : exponent_sign == 1 ? "+" : "";
        word += std::string(below(4) == 0 ? below(3) : 0, '0');
        static const std::array<int, 13> limits{0,   22,  23,  290, 300, 307, 308,
                                                309, 320, 323, 324, 325, 340};
        const int exponent = below(3) == 0 ? static_cast<int>(below(400))
                             : below(8) == 0
                                 ? static_cast<int>(below(1'000'000'000))
                                 : limits[below(limits.size())] + static_cast<int>(below(5)) - 2;
        word += std::to_string(exponent < 0 ? 0 : exponent);
    }
    return word;
}

// The exact decimal midpoint of a finite positive double and the next one
// up, as digits and a power of ten; or, at random, the words just beside it.
std::string halfway()
{
    // m * 2^e with a 53-bit m; the midpoint is (2m + 1) * 2^(e - 1).
    std::uint64_t mantissa = (std::uint64_t{1} << 52) | (random_bits() >> 12);
    int exponent =
        below(64) == 0 ? static_cast<int>(below(2046)) - 1074 : static_cast<int>(below(140)) - 100;
    if (exponent == -1074 && below(2) == 0) {
        mantissa &= (std::uint64_t{1} << 52) - 1;  // a subnormal
    }
    // Decimal digits, least significant first.
    std::vector<int> number;
    for (std::uint64_t m = 2 * mantissa + 1; m != 0; m /= 10) {
        number.push_back(static_cast<int>(m % 10));
    }
    const auto multiply = [&](int by) {
        int carry = 0;
        for (int& digit : number) {
            const int product = digit * by + carry;
            digit = product % 10;
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10) {
            number.push_back(carry % 10);
        }
    };
    int power_of_ten = 0;
    for (int k = exponent - 1; k > 0; --k) {
        multiply(2);
    }
    for (int k = exponent - 1; k < 0; ++k) {
        multiply(5);
        --power_of_ten;
    }
    std::string word;
    for (auto digit = number.rbegin(); digit != number.rend(); ++digit) {
        word += static_cast<char>('0' + *digit);
    }
    const auto beside = below(4);
    if (beside == 0) {
        word += '1';  // just above
        --power_of_ten;
    } else if (beside == 1 && word.back() != '0') {
        --word.back();  // just below
        word += '9';
        --power_of_ten;
    }
    if (below(2) == 0 && power_of_ten < 0 && static_cast<int>(word.size()) > -power_of_ten) {
        word.insert(word.size() - static_cast<std::size_t>(-power_of_ten), ".");
        return word;
    }
    return word + "e" + std::to_string(power_of_ten);
}

std::string malformed(std::string word)
{
    static const std::array<const char*, 21> odd{
        "",   "+",    "-",     ".",   "e5",  "1e",    "1e+", "inf", "nan",  "0x1p3", " 1",
        "1 ", "1..2", "1.2.3", "--1", "+-1", "1e5.5", "1,5", "1e-", "-.e1", "١"};
    static const std::string_view inserted = "+-.eE0x \t,a";
    switch (below(4)) {
    case 0:
        return odd[below(odd.size())];
    case 1:
        word.insert(below(word.size() + 1), 1, inserted[below(inserted.size())]);
        return word;
    case 2:
        if (!word.empty()) {
            word.erase(below(word.size()), 1);
        }
        return word;
    default:
        if (!word.empty()) {
            word[below(word.size())] = inserted[below(inserted.size())];
        }
        return word;
    }
}

const char* name(figure_reading reading)
{
    return reading == figure_reading::figure         ? "figure"
           : reading == figure_reading::out_of_range ? "out of range"
                                                     : "not a number";
}

std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A cell as sheets write figures: groups set off by commas, full stops or
// spaces, either decimal mark, signs, parentheses, exponents, and now and
// then a character out of place.
std::string random_cell()
{
    static const std::string_view separators = ",. ";
    static const std::string_view odd = ",.+-eE0 ()%x";
    std::string cell;
    const auto sign = below(5);
    cell += sign == 0 ? "-" : sign == 1 ? "+" : "";
    const char separator = separators[below(separators.size())];
    cell += below(8) == 0 ? "0" : "";
    cell += digits(below(4) + (below(6) == 0 ? 0 : 1));
    for (auto groups = below(below(4) == 0 ? 40 : 4); groups != 0; --groups) {
        cell += below(16) == 0 ? separators[below(separators.size())] : separator;
        cell += digits(below(8) == 0 ? below(5) : 3);
    }
    if (below(2) == 0) {
        cell += below(2) == 0 ? '.' : ',';
        cell += digits(below(8) == 0 ? below(25) : below(4));
    }
    if (below(8) == 0) {
        cell += 'e' + std::to_string(static_cast<int>(below(60)) - 30);
    }
    if (below(10) == 0) {
        cell = "(" + cell + ")";
    }
    if (below(6) == 0 && !cell.empty()) {
        cell.insert(below(cell.size() + 1), 1, odd[below(odd.size())]);
    }
    return cell;
}

// The digits count only in a whole number.
bool same_figure(const cell_figure& a, const cell_figure& b)
{
    return a.point == b.point && a.comma == b.comma &&
           bits_of(a.with_point) == bits_of(b.with_point) &&
           bits_of(a.with_comma) == bits_of(b.with_comma) && a.point_decimals == b.point_decimals &&
           a.comma_decimals == b.comma_decimals && a.whole == b.whole &&
           (!a.whole || a.digits == b.digits) && a.percent == b.percent;
}

// strtod's reading of `cell` with its separators `separator` dropped and
// `mark` as the decimal point.
double strtod_without(std::string cell, char separator, char mark)
{
    std::string plain;
    for (const char c : cell) {
        if (c != separator) {
            plain += c == mark ? '.' : c;
        }
    }
    return std::strtod(plain.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv)  // NOLINT(bugprone-exception-escape): a throw ends the test
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: figure_differential COUNT [SEED]\n");
        return 2;
    }
    const unsigned long long count = std::strtoull(argv[1], nullptr, 10);
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 26;
    random_bits.seed(seed);
    const std::regex form("[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?");
    constexpr double untouched = 12345.678;
    unsigned long long mismatches = 0;
    unsigned long long figures = 0;
    unsigned long long out_of_range = 0;
    unsigned long long not_numbers = 0;
    for (unsigned long long i = 0; i < count; ++i) {
        const auto kind = below(16);
        std::string word = kind < 6 ? printed(random_double()) : kind < 12 ? built() : halfway();
        if (word.size() < longest_checked && below(8) == 0) {
            word = malformed(word);
        }
        // The standard library's reading.
        figure_reading expected = figure_reading::not_a_number;
        double expected_value = untouched;
        const bool formed = word.size() > longest_checked || std::regex_match(word, form);
        if (formed) {
            errno = 0;
            char* end = nullptr;
            const double read = std::strtod(word.c_str(), &end);
            const bool overflow = errno == ERANGE && std::isinf(read);
            if (end != word.c_str() + word.size()) {
                std::printf("strtod stops early in \"%s\"\n", word.c_str());
                ++mismatches;
                continue;
            }
            expected = overflow ? figure_reading::out_of_range : figure_reading::figure;
            expected_value = overflow ? untouched : read;
            double from_chars_value = 0.0;
            const char* const first = word.c_str() + (word[0] == '+' ? 1 : 0);
            const auto result =
                std::from_chars(first, word.c_str() + word.size(), from_chars_value);
            if (result.ec == std::errc() && bits_of(from_chars_value) != bits_of(read)) {
                std::printf("from_chars and strtod differ on \"%s\"\n", word.c_str());
                ++mismatches;
            }
        }
        double value = untouched;
        const figure_reading reading = read_figure(word, value);
        const bool same = reading == expected && bits_of(value) == bits_of(expected_value) &&
                          has_figure_form(word) == formed;
        if (!same) {
            if (++mismatches <= 20) {
                std::printf("\"%s\": read as %s %.17g, the standard library reads %s %.17g\n",
                            word.c_str(), name(reading), value, name(expected), expected_value);
            }
        }
        figures += expected == figure_reading::figure ? 1 : 0;
        out_of_range += expected == figure_reading::out_of_range ? 1 : 0;
        not_numbers += expected == figure_reading::not_a_number ? 1 : 0;
    }
    std::printf("%llu words (seed %llu): %llu figures, %llu out of range, %llu not numbers; "
                "%llu mismatches\n",
                count, seed, figures, out_of_range, not_numbers, mismatches);

    // Cells: the shortcuts against the full reading, field for field, and
    // grouped figures against strtod.
    const std::regex grouped_with_commas("[+-]?[1-9][0-9]{0,2}(,[0-9]{3})+(\\.[0-9]+)?");
    const std::regex grouped_with_points("[+-]?[1-9][0-9]{0,2}(\\.[0-9]{3})+(,[0-9]+)?");
    unsigned long long cell_mismatches = 0;
    unsigned long long grouped = 0;
    for (unsigned long long i = 0; i < count; ++i) {
        const std::string cell = random_cell();
        const cell_figure quick = read_cell_figure(cell);
        const cell_figure full = read_cell_figure_in_full(cell);
        bool same = same_figure(quick, full);
        if (cell.size() <= longest_checked && std::regex_match(cell, grouped_with_commas)) {
            ++grouped;
            same = same && quick.point_reads() &&
                   bits_of(quick.with_point) == bits_of(strtod_without(cell, ',', '.'));
        } else if (cell.size() <= longest_checked && std::regex_match(cell, grouped_with_points)) {
            ++grouped;
            same = same && quick.comma_reads() &&
                   bits_of(quick.with_comma) == bits_of(strtod_without(cell, '.', ','));
        }
        if (!same && ++cell_mismatches <= 20) {
            std::printf(
                "cell \"%s\": read as %s %.17g / %s %.17g, in full as %s %.17g / %s %.17g\n",
                cell.c_str(), name(quick.point), quick.with_point, name(quick.comma),
                quick.with_comma, name(full.point), full.with_point, name(full.comma),
                full.with_comma);
        }
    }
    std::printf("%llu cells (%llu grouped): %llu mismatches\n", count, grouped, cell_mismatches);
    mismatches += cell_mismatches;
    return mismatches == 0 ? 0 : 1;
}
