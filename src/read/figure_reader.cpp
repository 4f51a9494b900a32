#include "read/figure_reader.h"

#include <charconv>
#include <system_error>

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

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
    while (p != end && is_digit(*p)) {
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
        while (p != end && is_digit(*p)) {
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
        for (; p != end && is_digit(*p); ++p) {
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

figure_reading read_figure(std::string_view word, double& value)
{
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
