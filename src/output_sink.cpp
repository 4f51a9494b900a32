/*
 * Gathers text and numbers in a buffer and hands them to the stream in blocks. Each write secures
 * space first, draining when too little is left, then appends at used_; flush() passes on what is
 * still held.
 */
#include "output_sink.h"

#include <charconv>
#include <ostream>

namespace {

// The longest text of a double that the sink writes: a negative number with
// 17 significant digits and an exponent of three digits, as
// "-2.2250738585072014e-308", has 24 characters.
constexpr std::size_t longest_number = 32;

}  // namespace

void output_sink::write(std::string_view text)
{
    if (text.size() > buffer_.size() - used_) {
        drain();
        // Text longer than the whole buffer goes straight to the stream; the drain before it keeps
        // the order.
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
    // Six significant digits: 1234567 becomes 1.23457e+06, where write_shortest() gives 1234567.
    char* const first = room(longest_number);
    const std::to_chars_result end =
        std::to_chars(first, first + longest_number, value, std::chars_format::general, 6);
    used_ += static_cast<std::size_t>(end.ptr - first);
}

bool output_sink::flush()
{
    drain();
    // The stream keeps its error state, so an earlier drain that failed shows here too.
    return static_cast<bool>(out_.flush());
}

// The caller adds what it wrote to used_. `size` must not exceed the buffer, since a drain frees
// no more.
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
