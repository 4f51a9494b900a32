// Checks the sink's own number formatting against the standard library:
// format_general() against printf's %g, format_shortest() against
// std::to_chars without a precision, and the sink's integers against
// std::to_chars, byte for byte, over COUNT values of every kind below.
// Prints the first mismatches and a summary; exits 1 on any mismatch.
//
// Usage: number_text_check COUNT [SEED]
// The tests run it with a small count; for the full check run, e.g.,
//   build/release/tests/number_text_check 50000000

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "write/output_sink.h"

namespace {

using text_buffer = std::array<char, 64>;

long long mismatches = 0;
long long doubles_checked = 0;
long long integers_checked = 0;

void report_mismatch(const char* what, double value, std::string_view ours,
                     std::string_view expected)
{
    if (++mismatches <= 20) {
        std::printf("%s of %a: wrote \"%.*s\", expected \"%.*s\"\n", what, value,
                    static_cast<int>(ours.size()), ours.data(), static_cast<int>(expected.size()),
                    expected.data());
    }
}

// Whether a formatting kept within the room it is given.
bool kept_within_room(const text_buffer& text)
{
    return std::all_of(text.begin() + longest_number_text, text.end(),
                       [](char c) { return c == '#'; });
}

void check(double value)
{
    ++doubles_checked;
    text_buffer ours{};
    ours.fill('#');
    text_buffer expected{};
    const char* end = format_general(ours.data(), value);
    const int length = std::snprintf(expected.data(), expected.size(), "%g", value);
    const std::string_view general(ours.data(), static_cast<std::size_t>(end - ours.data()));
    if (general != std::string_view(expected.data(), static_cast<std::size_t>(length))) {
        report_mismatch("%g", value, general, {expected.data(), static_cast<std::size_t>(length)});
    }
    end = format_shortest(ours.data(), value);
    if (!kept_within_room(ours)) {
        report_mismatch("the room", value, "characters past it", "none");
    }
    const char* expected_end =
        std::to_chars(expected.data(), expected.data() + expected.size(), value).ptr;
    const std::string_view shortest(ours.data(), static_cast<std::size_t>(end - ours.data()));
    const std::string_view standard(expected.data(),
                                    static_cast<std::size_t>(expected_end - expected.data()));
    if (shortest != standard) {
        report_mismatch("shortest", value, shortest, standard);
    }
}

// A value and the doubles on either side of it.
void check_around(double value)
{
    check(value);
    check(std::nextafter(value, -std::numeric_limits<double>::infinity()));
    check(std::nextafter(value, std::numeric_limits<double>::infinity()));
}

double from_bits(std::uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A decimal as a figure is typed: up to nine digits, up to nine of them
// after the point.
double typed_decimal(std::mt19937_64& random)
{
    const auto digits = static_cast<long long>(random() % 1000000000);
    const int decimals = static_cast<int>(random() % 10);
    const std::string text = std::to_string(digits) + "e-" + std::to_string(decimals);
    return std::strtod(text.c_str(), nullptr);
}

// One value of kind `kind`, with its neighbours where they matter.
void check_kind(int kind, std::mt19937_64& random)
{
    const double sign = random() % 2 == 0 ? 1.0 : -1.0;
    switch (kind) {
    case 0:
        // Any bit pattern: every exponent, subnormals, infinities, NaNs.
        check(from_bits(random()));
        break;
    case 1:
        check_around(sign * typed_decimal(random));
        break;
    case 2: {
        // Halfway between two six-digit decimals, at any exponent: a tie
        // where the double holds it exactly, and just either side of one.
        const auto digits = 1000000 + random() % 9000000;
        const int exponent = static_cast<int>(random() % 50) - 25;
        const std::string text =
            std::to_string(digits - digits % 10 + 5) + "e" + std::to_string(exponent);
        check_around(sign * std::strtod(text.c_str(), nullptr));
        break;
    }
    case 3:
        // Dyadic values, many of them exact ties at the seventh digit.
        check_around(sign * std::ldexp(static_cast<double>(random() % (1U << 30U)),
                                       -static_cast<int>(random() % 40)));
        break;
    case 4: {
        // Growth rates and totals of typed figures.
        const double earlier = typed_decimal(random);
        const double later = typed_decimal(random);
        check((later - earlier) / earlier);
        check(sign * (earlier + later + typed_decimal(random)));
        break;
    }
    default: {
        // A power of ten anywhere in the range, and its neighbours.
        const int exponent = static_cast<int>(random() % 640) - 325;
        check_around(sign * std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr));
        break;
    }
    }
}

void check_edges()
{
    using limits = std::numeric_limits<double>;
    const std::array<double, 12> edges{0.0,
                                       -0.0,
                                       limits::infinity(),
                                       -limits::infinity(),
                                       limits::quiet_NaN(),
                                       std::copysign(limits::quiet_NaN(), -1.0),
                                       limits::denorm_min(),
                                       limits::min(),
                                       limits::max(),
                                       999999.5,
                                       9.999995e-5,
                                       18446744073709551616.0};
    for (const double value : edges) {
        check_around(value);
        check_around(-value);
    }
    // Every power of two, whose neighbour below is nearer than the one
    // above.
    for (int power = -1074; power <= 1023; ++power) {
        check_around(std::ldexp(1.0, power));
    }
}

// The sink's integers: every value near zero and random ones of every size.
void check_integers(long long count, std::mt19937_64& random)
{
    std::ostringstream out;
    std::string expected;
    text_buffer text{};
    auto add = [&](long long value, output_sink& sink) {
        ++integers_checked;
        sink.write_integer(value);
        sink.put(' ');
        expected.append(text.data(),
                        std::to_chars(text.data(), text.data() + text.size(), value).ptr);
        expected += ' ';
    };
    {
        output_sink sink(out);
        for (long long value = -100000; value <= 100000; ++value) {
            add(value, sink);
        }
        add(std::numeric_limits<long long>::min(), sink);
        add(std::numeric_limits<long long>::max(), sink);
        for (long long i = 0; i < count; ++i) {
            add(static_cast<long long>(random() >> (random() % 64)) * (random() % 2 == 0 ? 1 : -1),
                sink);
        }
    }
    if (out.str() != expected) {
        ++mismatches;
        std::printf("the sink's integers differ from std::to_chars\n");
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: number_text_check COUNT [SEED]\n");
        return 2;
    }
    const long long count = std::strtoll(argv[1], nullptr, 10);
    const auto seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 20261224ULL;
    std::mt19937_64 random(seed);
    constexpr int kinds = 6;
    check_edges();
    for (long long i = 0; i < count; ++i) {
        check_kind(static_cast<int>(i % kinds), random);
    }
    check_integers(count / 10, random);
    std::printf("number_text_check: %lld doubles (%lld draws of %d kinds, seed %llu) and %lld "
                "integers: %lld mismatches\n",
                doubles_checked, count, kinds, static_cast<unsigned long long>(seed),
                integers_checked, mismatches);
    return mismatches == 0 ? 0 : 1;
}
