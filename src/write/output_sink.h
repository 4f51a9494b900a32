#ifndef OUTPUT_SINK_H
#define OUTPUT_SINK_H

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

// The room that format_general() and format_shortest() write in: the
// longest text, a negative number with 17 significant digits and an
// exponent of three digits, as "-2.2250738585072014e-308", has 24
// characters, and digits are copied eight at a time, so a few characters
// past the text's end may be written too.
constexpr std::size_t longest_number_text = 32;

// Writes `value` at `first` as printf's %g writes it in the classic locale:
// six significant digits, rounded to nearest with ties to even on the
// double's exact value, the shorter of fixed and scientific notation,
// trailing zeros dropped; an infinity as "inf" or "-inf", a NaN as "nan" or
// "-nan" by its sign bit. Returns the end of the text; `first` must have
// room for longest_number_text characters.
char* format_general(char* first, double value);

// Writes `value` at `first` as std::to_chars without a precision writes it:
// the shortest text that reads back as the same double, in fixed notation
// unless scientific is shorter. 0.1 as "0.1", 1e300 as "1e+300", -0.0 as
// "-0". Returns the end of the text; `first` must have room for
// longest_number_text characters.
char* format_shortest(char* first, double value);

// A fixed buffer in front of an output stream, which every output format
// writes through: text and numbers are put into the buffer, and the buffer
// goes to the stream in one write whenever it is full and at flush(), so a
// whole report usually reaches the stream in one piece.
class output_sink {
public:
    // The buffer is left uninitialised (see buffer_).
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    explicit output_sink(std::ostream& out) : out_(out) {}
    output_sink(const output_sink&) = delete;
    output_sink& operator=(const output_sink&) = delete;
    // Hands what is left in the buffer to the stream.
    ~output_sink() { drain(); }

    // Inline, so that a short piece of known length is copied in place.
    void write(std::string_view text)
    {
        if (text.size() <= buffer_.size() - used_) {
            // Unlike memcpy, safe with the null data of an empty view.
            std::char_traits<char>::copy(buffer_.data() + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            write_past_buffer(text);
        }
    }
    void put(char c)
    {
        if (used_ == buffer_.size()) {
            drain();
        }
        buffer_[used_++] = c;
    }

    // An integer in plain decimal; one of a single digit is put in place.
    void write_integer(long long value)
    {
        if (value >= 0 && value < 10 && used_ < buffer_.size()) {
            buffer_[used_++] = static_cast<char>('0' + value);
        } else {
            write_long_integer(value);
        }
    }

    // A finite double as format_shortest() writes it.
    void write_shortest(double value);

    // A double as format_general() writes it.
    void write_general(double value);

    // Hands the buffer to the stream and flushes it; returns whether the
    // stream has taken everything so far.
    bool flush();

private:
    // Room for `size` more characters, draining the buffer if it must.
    char* room(std::size_t size)
    {
        if (size > buffer_.size() - used_) {
            drain();
        }
        return buffer_.data() + used_;
    }
    void write_past_buffer(std::string_view text);
    void write_long_integer(long long value);
    void drain();

    std::ostream& out_;
    // Only the first used_ characters are ever read, so the buffer is left
    // uninitialised: clearing it would cost more than writing a report.
    std::array<char, 16384> buffer_;
    std::size_t used_ = 0;
};

#endif
