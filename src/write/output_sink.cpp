#include "write/output_sink.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace {

// Wide enough for a 53-bit significand times 10^19.
__extension__ typedef unsigned __int128 uint128;

constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// 10^0 to 10^22, every one of them exactly a double.
constexpr std::array<double, 23> exact_powers_of_ten = [] {
    std::array<double, 23> powers{};
    double power = 1;
    for (double& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// "00" to "99", two characters each.
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

char* put_pair(char* p, std::uint32_t pair)
{
    std::memcpy(p, &digit_pairs[2 * static_cast<std::size_t>(pair)], 2);
    return p + 2;
}

// A positive double rounded to six significant digits: `digits` from
// 100000 to 999999, worth digits * 10^(exponent - 5).
struct six_digits {
    std::uint32_t digits = 0;
    int exponent = 0;
};

// floor(power_of_two * log10(2)) for a power of two of a double
// (-1074 to 1024).
int floor_log10_of_power_of_two(int power_of_two)
{
    // 78913 / 2^18 is log10(2) closely enough over that range; the offset
    // keeps the shifted number positive, so the shift rounds down.
    constexpr int offset = 400;
    return static_cast<int>((static_cast<unsigned>(power_of_two * 78913 + (offset << 18U))) >>
                            18U) -
           offset;
}

// Rounds the positive double `magnitude` to six significant digits as
// printf does: to nearest on its exact binary value, a tie to the even
// digit. The arithmetic is exact in 128-bit integers; it covers normal
// doubles from about 1e-14 to 2^64, and returns false for any other.
[[gnu::noinline]] bool round_exactly(double magnitude, six_digits& rounded)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52U) - 1;
    const auto biased_exponent = static_cast<int>(bits >> 52U);
    const std::uint64_t significand = (bits & fraction_mask) | (std::uint64_t{1} << 52U);
    // magnitude = significand * 2^binary_exponent, and lies in
    // [2^power_of_two, 2^(power_of_two + 1)).
    const int binary_exponent = biased_exponent - 1075;
    const int power_of_two = biased_exponent - 1023;
    if (biased_exponent == 0 || power_of_two >= 64) {
        return false;
    }
    // floor(power_of_two * log10(2)): the decimal exponent, or one less.
    int exponent = floor_log10_of_power_of_two(power_of_two);
    for (;;) {
        const int scale = 5 - exponent;
        std::uint64_t digits = 0;
        bool above_half = false;
        bool at_half = false;
        if (scale >= 0) {
            // The digits are the integer part of significand * 10^scale /
            // 2^-binary_exponent, and the bits shifted out the rest.
            if (scale >= static_cast<int>(powers_of_ten.size()) || binary_exponent >= 0) {
                return false;
            }
            const uint128 scaled =
                static_cast<uint128>(significand) * powers_of_ten[static_cast<std::size_t>(scale)];
            const auto shift = static_cast<unsigned>(-binary_exponent);
            digits = static_cast<std::uint64_t>(scaled >> shift);
            const uint128 rest = scaled & ((uint128{1} << shift) - 1);
            const uint128 half = uint128{1} << (shift - 1);
            above_half = rest > half;
            at_half = rest == half;
        } else {
            // The digits are the integer part of magnitude / 10^-scale; the
            // rest is the remainder and any fraction of the magnitude.
            std::uint64_t whole = 0;
            bool fraction = false;
            if (binary_exponent < 0) {
                const auto shift = static_cast<unsigned>(-binary_exponent);
                whole = significand >> shift;
                fraction = (significand & ((std::uint64_t{1} << shift) - 1)) != 0;
            } else {
                whole = significand << static_cast<unsigned>(binary_exponent);
            }
            const std::uint64_t divisor = powers_of_ten[static_cast<std::size_t>(-scale)];
            digits = whole / divisor;
            const std::uint64_t rest = whole % divisor;
            const std::uint64_t half = divisor / 2;
            above_half = rest > half || (rest == half && fraction);
            at_half = rest == half && !fraction;
        }
        if (digits >= 1000000) {
            ++exponent;
            continue;
        }
        if (above_half || (at_half && (digits & 1U) != 0)) {
            ++digits;
        }
        if (digits == 1000000) {
            digits = 100000;
            ++exponent;
        }
        rounded.digits = static_cast<std::uint32_t>(digits);
        rounded.exponent = exponent;
        return true;
    }
}

// The same rounding, mostly in doubles: the value scaled to six digits
// before the point by one multiplication or division of exact doubles is
// within 2^-32 of the exact product, so its nearest integer is that of
// the exact product unless it lies that close to a half, which the exact
// rounding then decides. It is inlined into its two callers, where the
// call cost a quarter of it.
[[gnu::always_inline]] inline bool round_to_six_digits(double magnitude, six_digits& rounded)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const auto biased_exponent = static_cast<int>(bits >> 52U);
    if (biased_exponent == 0) {
        return false;
    }
    // floor(power_of_two * log10(2)): the decimal exponent, or one less.
    int exponent = floor_log10_of_power_of_two(biased_exponent - 1023);
    constexpr int largest = static_cast<int>(exact_powers_of_ten.size()) - 1;
    for (int attempt = 0; attempt < 2; ++attempt, ++exponent) {
        const int scale = 5 - exponent;
        if (scale > largest || scale < -largest) {
            return false;
        }
        const double scaled =
            scale >= 0 ? magnitude * exact_powers_of_ten[static_cast<std::size_t>(scale)]
                       : magnitude / exact_powers_of_ten[static_cast<std::size_t>(-scale)];
        // From 999999.5 up the six digits are those of the next exponent,
        // 100000 where the scaled value rounds up to 10^6.
        constexpr double doubt = 1.0 / (1U << 20U);
        if (scaled >= 999999.5 + doubt) {
            continue;
        }
        const auto whole = static_cast<std::uint32_t>(scaled);
        const double fraction = scaled - whole;
        if (fraction > 0.5 - doubt && fraction < 0.5 + doubt) {
            return round_exactly(magnitude, rounded);
        }
        rounded.digits = whole + (fraction > 0.5 ? 1 : 0);
        rounded.exponent = exponent;
        return true;
    }
    return round_exactly(magnitude, rounded);
}

// Whether the decimal `rounded` reads back as `magnitude`: one correctly
// rounded multiplication or division of exact doubles gives the double
// nearest to it, as reading its text would.
bool reads_back(const six_digits& rounded, double magnitude)
{
    const int power = rounded.exponent - 5;
    const auto digits = static_cast<double>(rounded.digits);
    constexpr int largest = static_cast<int>(exact_powers_of_ten.size()) - 1;
    if (power >= 0) {
        return power <= largest &&
               digits * exact_powers_of_ten[static_cast<std::size_t>(power)] == magnitude;
    }
    return -power <= largest &&
           digits / exact_powers_of_ten[static_cast<std::size_t>(-power)] == magnitude;
}

// The six digits of `rounded` as characters, with room after them for
// copies of eight characters at a time, and how many are left once
// trailing zeros are dropped (at least one).
struct digit_text {
    std::array<char, 16> digits{};
    std::size_t length = 6;
};

digit_text text_of(const six_digits& rounded)
{
    digit_text text;
    const std::uint32_t digits = rounded.digits;
    put_pair(put_pair(put_pair(text.digits.data(), digits / 10000), digits / 100 % 100),
             digits % 100);
    while (text.length > 1 && text.digits[text.length - 1] == '0') {
        --text.length;
    }
    return text;
}

// Copies eight characters, of which the caller keeps those it needs: one
// move, where a copy of the exact length would be a loop or a call.
void copy_eight(char* to, const char* from)
{
    std::memcpy(to, from, 8);
}

// The digits in fixed notation for the decimal exponent `exponent`, with
// zeros before them or after them where the point is outside them. At most
// four zeros come between the point and the digits.
char* write_fixed(char* p, const digit_text& text, int exponent)
{
    const char* const digits = text.digits.data();
    if (exponent < 0) {
        copy_eight(p, "0.000000");
        p += 1 - exponent;
        copy_eight(p, digits);
        return p + text.length;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    copy_eight(p, digits);
    if (whole >= text.length) {
        for (std::size_t i = text.length; i < whole; ++i) {
            p[i] = '0';
        }
        return p + whole;
    }
    p[whole] = '.';
    copy_eight(p + whole + 1, digits + whole);
    return p + text.length + 1;
}

// The digits in scientific notation, with an exponent of two digits: the
// rounding above gives no exponent beyond them.
char* write_scientific(char* p, const digit_text& text, int exponent)
{
    p[0] = text.digits[0];
    p[1] = '.';
    copy_eight(p + 2, text.digits.data() + 1);
    p += text.length > 1 ? text.length + 1 : 1;
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    return put_pair(p, static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent));
}

// The shortest digits of a double that needs more than six: `digits`,
// with no trailing zero, and the decimal exponent of the first.
struct many_digits {
    std::uint64_t digits = 0;
    int exponent = 0;
};

// 10^power for a power from 0 to 21.
uint128 wide_power_of_ten(int power)
{
    constexpr int last = static_cast<int>(powers_of_ten.size()) - 1;
    return power <= last ? uint128{powers_of_ten[static_cast<std::size_t>(power)]}
                         : uint128{powers_of_ten[last]} *
                               powers_of_ten[static_cast<std::size_t>(power - last)];
}

// Finds the digits that std::to_chars writes for the positive double
// `magnitude` without a precision: the fewest digits of any decimal that
// reads back as it, one within half a unit in the last place either side,
// and of those the nearest to it, a tie to the even one. Exact in 128-bit
// integers; it covers doubles from 10^-5 to 2^52 but powers of two, whose
// interval is narrower below, and returns false for any other.
bool find_shortest_digits(double magnitude, many_digits& shortest)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52U) - 1;
    const auto biased_exponent = static_cast<int>(bits >> 52U);
    const std::uint64_t fraction = bits & fraction_mask;
    const int binary_exponent = biased_exponent - 1075;
    if (biased_exponent == 0 || fraction == 0 || binary_exponent >= 0) {
        return false;
    }
    const std::uint64_t significand = fraction | (std::uint64_t{1} << 52U);
    const auto shift = static_cast<unsigned>(-binary_exponent);
    // The decimal exponent, or one less.
    int exponent = floor_log10_of_power_of_two(biased_exponent - 1023);
    for (int attempt = 0; attempt < 2; ++attempt, ++exponent) {
        // Scaled by 10^scale the magnitude has 17 digits before the point:
        // scaled / 2^shift exactly, `whole` and `rest` / 2^shift.
        const int scale = 16 - exponent;
        if (scale > 21) {
            return false;
        }
        const uint128 power = wide_power_of_ten(scale);
        const uint128 scaled = uint128{significand} * power;
        const auto whole = static_cast<std::uint64_t>(scaled >> shift);
        if (whole >= powers_of_ten[17]) {
            continue;
        }
        const uint128 rest = scaled & ((uint128{1} << shift) - 1);
        // The interval's ends are (2 * scaled -+ power) / 2^(shift + 1);
        // `lowest` and `highest` are the integers just inside them. Below
        // 2^52 an end, an odd multiple of half the last place's unit, has
        // 18 significant digits or more, so it is never a whole number of
        // 17 digits here, and whether the ends count does not matter.
        const unsigned unit = shift + 1;
        const auto lowest = static_cast<std::uint64_t>((2 * scaled - power) >> unit) + 1;
        const auto highest = static_cast<std::uint64_t>((2 * scaled + power) >> unit);
        // The most trailing digits that a number in the interval can drop.
        std::size_t removed = 0;
        while (removed < 17 &&
               highest / powers_of_ten[removed + 1] * powers_of_ten[removed + 1] >= lowest) {
            ++removed;
        }
        // Of the multiples of the step below and above the magnitude, the
        // nearer: the interval is even about the magnitude, so it holds
        // that one when it holds either.
        const std::uint64_t step = powers_of_ten[removed];
        const std::uint64_t below = whole / step;
        const std::uint64_t under = whole - below * step;
        const uint128 below_distance = (uint128{under} << shift) + rest;
        const uint128 above_distance = (uint128{step - under} << shift) - rest;
        std::uint64_t chosen =
            below_distance < above_distance || (below_distance == above_distance && below % 2 == 0)
                ? below
                : below + 1;
        // With the most digits dropped it ends in no zero; and times
        // 10^removed it has 17 digits, or 18 as 10^17.
        auto count = static_cast<int>(17 - removed);
        if (chosen >= powers_of_ten[static_cast<std::size_t>(count)]) {
            ++count;
        }
        shortest.digits = chosen;
        shortest.exponent = exponent - 16 + static_cast<int>(removed) + count - 1;
        return true;
    }
    return false;
}

// Copies `count` characters eight at a time; up to seven more after them
// are written and read.
void copy_in_eights(char* to, const char* from, std::size_t count)
{
    for (std::size_t i = 0; i < count; i += 8) {
        copy_eight(to + i, from + i);
    }
}

// Eight digits of `digits` (below 10^8), zeros first.
char* put_eight_digits(char* p, std::uint32_t digits)
{
    const std::uint32_t high = digits / 10000;
    const std::uint32_t low = digits % 10000;
    p = put_pair(p, high / 100);
    p = put_pair(p, high % 100);
    p = put_pair(p, low / 100);
    return put_pair(p, low % 100);
}

// The digits of `shortest` in fixed notation, unless scientific is
// shorter, as std::to_chars chooses.
char* write_many_digits(char* p, const many_digits& shortest)
{
    // All 17 places, zeros first, and room for copies of eight.
    std::array<char, 40> text{};
    const std::uint64_t rest = shortest.digits % powers_of_ten[16];
    text[0] = static_cast<char>('0' + shortest.digits / powers_of_ten[16]);
    put_eight_digits(
        put_eight_digits(text.data() + 1, static_cast<std::uint32_t>(rest / 100000000)),
        static_cast<std::uint32_t>(rest % 100000000));
    std::size_t length = 17;
    while (length > 1 && shortest.digits < powers_of_ten[length - 1]) {
        --length;
    }
    const char* const digits = text.data() + 17 - length;
    const int exponent = shortest.exponent;
    const auto whole = static_cast<std::size_t>(exponent < 0 ? 0 : exponent + 1);
    const std::size_t fixed_length = exponent < 0 ? length + 1 + static_cast<std::size_t>(-exponent)
                                     : whole >= length ? whole
                                                       : length + 1;
    const std::size_t scientific_length = length + (length > 1 ? 1 : 0) + 4;
    if (fixed_length > scientific_length) {
        p[0] = digits[0];
        p[1] = '.';
        copy_in_eights(p + 2, digits + 1, length - 1);
        p += length > 1 ? length + 1 : 1;
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        return put_pair(p, static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent));
    }
    if (exponent < 0) {
        // At most four zeros come between the point and the digits.
        copy_eight(p, "0.000000");
        p += 1 - exponent;
        copy_in_eights(p, digits, length);
        return p + length;
    }
    if (whole >= length) {
        // A whole number below 2^52: its digits are those of its exact
        // value.
        copy_in_eights(p, digits, length);
        for (std::size_t i = length; i < whole; ++i) {
            p[i] = '0';
        }
        return p + whole;
    }
    copy_in_eights(p, digits, whole);
    p[whole] = '.';
    copy_in_eights(p + whole + 1, digits + whole, length - whole);
    return p + length + 1;
}

char* write_zero(char* p, double value)
{
    if (std::signbit(value)) {
        *p++ = '-';
    }
    *p++ = '0';
    return p;
}

}  // namespace

char* format_general(char* first, double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        return write_zero(first, value);
    }
    six_digits rounded;
    if (!round_to_six_digits(magnitude, rounded)) {
        return std::to_chars(first, first + longest_number_text, value, std::chars_format::general,
                             6)
            .ptr;
    }
    char* p = first;
    if (value < 0) {
        *p++ = '-';
    }
    const digit_text text = text_of(rounded);
    return rounded.exponent >= -4 && rounded.exponent < 6
               ? write_fixed(p, text, rounded.exponent)
               : write_scientific(p, text, rounded.exponent);
}

char* format_shortest(char* first, double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        return write_zero(first, value);
    }
    // A double that some decimal of at most six digits reads back as has
    // that decimal for its shortest text: no two decimals of up to 15
    // digits read back as the same double.
    six_digits rounded;
    char* p = first;
    if (!round_to_six_digits(magnitude, rounded) || !reads_back(rounded, magnitude)) {
        many_digits shortest;
        if (!find_shortest_digits(magnitude, shortest)) {
            return std::to_chars(first, first + longest_number_text, value).ptr;
        }
        if (value < 0) {
            *p++ = '-';
        }
        return write_many_digits(p, shortest);
    }
    if (value < 0) {
        *p++ = '-';
    }
    const digit_text text = text_of(rounded);
    const int exponent = rounded.exponent;
    const std::size_t fixed_length = exponent < 0
                                         ? text.length + 1 + static_cast<std::size_t>(-exponent)
                                     : static_cast<std::size_t>(exponent) + 1 >= text.length
                                         ? static_cast<std::size_t>(exponent) + 1
                                         : text.length + 1;
    const std::size_t scientific_length = text.length + (text.length > 1 ? 1 : 0) + 4;
    return fixed_length <= scientific_length ? write_fixed(p, text, exponent)
                                             : write_scientific(p, text, exponent);
}

void output_sink::write_past_buffer(std::string_view text)
{
    drain();
    if (text.size() > buffer_.size()) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        return;
    }
    text.copy(buffer_.data(), text.size());
    used_ = text.size();
}

void output_sink::write_long_integer(long long value)
{
    char* const first = room(longest_number_text);
    // The page's coordinates and sizes: up to four digits, from the pairs.
    if (value >= 10 && value < 10000) {
        const auto digits = static_cast<std::uint32_t>(value);
        if (digits < 100) {
            put_pair(first, digits);
            used_ += 2;
        } else if (digits < 1000) {
            *first = static_cast<char>('0' + digits / 100);
            put_pair(first + 1, digits % 100);
            used_ += 3;
        } else {
            put_pair(put_pair(first, digits / 100), digits % 100);
            used_ += 4;
        }
        return;
    }
    used_ += static_cast<std::size_t>(std::to_chars(first, first + longest_number_text, value).ptr -
                                      first);
}

void output_sink::write_shortest(double value)
{
    char* const first = room(longest_number_text);
    used_ += static_cast<std::size_t>(format_shortest(first, value) - first);
}

void output_sink::write_general(double value)
{
    char* const first = room(longest_number_text);
    used_ += static_cast<std::size_t>(format_general(first, value) - first);
}

bool output_sink::flush()
{
    drain();
    return static_cast<bool>(out_.flush());
}

void output_sink::drain()
{
    if (used_ > 0) {
        out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }
}
