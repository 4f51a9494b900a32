#include "write/output_sink.h"

#include <array>
#include <charconv>
#include <ostream>

namespace {

// The longest text of a double that the sink writes: a negative number with
// 17 significant digits and an exponent of three digits, as
// "-2.2250738585072014e-308", has 24 characters.
constexpr std::size_t longest_number = 32;

// Writes `value` in fixed notation when it is, to the nearest double, a
// decimal of at most six significant digits, at most five of them after
// the point, and the value at least 0.0001 in magnitude: then %g with six
// digits writes that decimal (the double lies far closer to it than half a
// unit of the sixth digit), in fixed notation (its exponent is from -4 to
// 5), with no trailing zeros (the fewest decimals that give it back have
// none). Returns the end of the text, or nullptr for any other value, which
// takes the general path. Most figures are such decimals, and this costs a
// fraction of the general path.
char* write_short_decimal(char* first, double value)
{
    static constexpr std::array<double, 6> powers{1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
    static constexpr std::array<long long, 6> integer_powers{1, 10, 100, 1000, 10000, 100000};
    constexpr double six_digits = 1e6;
    const double magnitude = value < 0 ? -value : value;
    if (!(magnitude >= 1e-4 && magnitude < six_digits)) {
        return nullptr;
    }
    for (std::size_t decimals = 0; decimals < powers.size(); ++decimals) {
        const double scaled = magnitude * powers[decimals];
        if (scaled >= six_digits) {
            return nullptr;
        }
        // The scaled value lies within a rounding error of the decimal's
        // digits, so they are the whole number below it or the next one;
        // they must give the double back (and may not grow a seventh digit).
        auto digits = static_cast<long long>(scaled);
        if (static_cast<double>(digits) / powers[decimals] != magnitude) {
            ++digits;
            if (digits >= 1000000 || static_cast<double>(digits) / powers[decimals] != magnitude) {
                continue;
            }
        }
        char* p = first;
        if (value < 0) {
            *p++ = '-';
        }
        const long long whole = digits / integer_powers[decimals];
        p = std::to_chars(p, p + 8, whole).ptr;
        if (decimals > 0) {
            *p++ = '.';
            long long fraction = digits % integer_powers[decimals];
            for (std::size_t i = decimals; i > 0; --i) {
                p[i - 1] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            p += decimals;
        }
        return p;
    }
    return nullptr;
}

}  // namespace

void output_sink::write(std::string_view text)
{
    if (text.size() > buffer_.size() - used_) {
        drain();
        if (text.size() > buffer_.size()) {
            out_.write(text.data(), static_cast<std::streamsize>(text.size()));
            return;
        }
    }
    text.copy(buffer_.data() + used_, text.size());
    used_ += text.size();
}

void output_sink::write_integer(long long value)
{
    char* const first = room(longest_number);
    used_ +=
        static_cast<std::size_t>(std::to_chars(first, first + longest_number, value).ptr - first);
}

void output_sink::write_shortest(double value)
{
    char* const first = room(longest_number);
    used_ +=
        static_cast<std::size_t>(std::to_chars(first, first + longest_number, value).ptr - first);
}

void output_sink::write_general(double value)
{
    char* const first = room(longest_number);
    char* end = write_short_decimal(first, value);
    if (end == nullptr) {
        end =
            std::to_chars(first, first + longest_number, value, std::chars_format::general, 6).ptr;
    }
    used_ += static_cast<std::size_t>(end - first);
}

bool output_sink::flush()
{
    drain();
    return static_cast<bool>(out_.flush());
}

char* output_sink::room(std::size_t size)
{
    if (size > buffer_.size() - used_) {
        drain();
    }
    return buffer_.data() + used_;
}

void output_sink::drain()
{
    if (used_ > 0) {
        out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }
}
