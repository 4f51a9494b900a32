// Runs the sheet reader on the fuzzer's bytes and checks what every run
// must satisfy whatever the input: a table and no message, or one message
// and no table. A table holds finite figures and labels of valid UTF-8, at
// most 100 characters each and without control characters. The bytes are
// read twice, once from a buffer that holds them all and once from one that
// hands them over a byte at a time, and both readings must agree.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "read/sheet_reader.h"
#include "results/production_table.h"

namespace {

// Hands over the bytes one at a time, so that every read reaches underflow().
class byte_at_a_time : public std::streambuf {
public:
    explicit byte_at_a_time(std::string_view bytes) : bytes_(bytes) {}

protected:
    int_type underflow() override
    {
        if (next_ == bytes_.size()) {
            return traits_type::eof();
        }
        current_ = bytes_[next_++];
        setg(&current_, &current_, &current_ + 1);
        return traits_type::to_int_type(current_);
    }

private:
    std::string_view bytes_;
    std::size_t next_ = 0;
    char current_ = 0;
};

bool is_sound_label(std::string_view text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead < 0x20 || lead == 0x7f) {
            return false;
        }
        if (lead >= 0x80) {
            length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
            if (lead < 0xc2 || lead > 0xf4 || i + length > text.size()) {
                return false;
            }
            if (lead == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
                return false;  // a C1 control character
            }
        }
        i += length;
        ++characters;
    }
    return !text.empty() && characters <= longest_label;
}

template <std::size_t count>
bool labels_are_sound(const std::array<table_label, count>& labels, bool given)
{
    for (const table_label& label : labels) {
        if (given ? !is_sound_label(label.text()) : label.length != 0) {
            return false;
        }
    }
    return true;
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct reading {
    bool read = false;
    production_table table{};
    table_labels labels;
    std::string errors;
};

void read_from(std::streambuf& source, reading& result)
{
    std::ostringstream errors;
    result.read = read_sheet(source, errors, result.table, result.labels);
    result.errors = errors.str();
}

bool reading_is_sound(const reading& r)
{
    if (!r.read) {
        return r.errors.rfind("production-report: ", 0) == 0 && r.errors.back() == '\n' &&
               r.errors.find('\n') == r.errors.size() - 1;
    }
    if (!r.errors.empty()) {
        return false;
    }
    for (const year_figures& year : r.table) {
        for (const double figure : year) {
            if (!std::isfinite(figure)) {
                return false;
            }
        }
    }
    return labels_are_sound(r.labels.years, r.labels.years_given) &&
           labels_are_sound(r.labels.states, r.labels.states_given);
}

bool readings_agree(const reading& a, const reading& b)
{
    if (a.read != b.read || a.errors != b.errors) {
        return false;
    }
    for (int year = 0; year < year_count; ++year) {
        for (int state = 0; state < state_count; ++state) {
            if (!same_bits(a.table[year][state], b.table[year][state])) {
                return false;
            }
        }
    }
    for (int year = 0; year < year_count; ++year) {
        if (a.labels.years[year].text() != b.labels.years[year].text()) {
            return false;
        }
    }
    for (int state = 0; state < state_count; ++state) {
        if (a.labels.states[state].text() != b.labels.states[state].text()) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The readings are large (fixed arrays), so they live beyond the stack.
    static reading whole;
    static reading piecewise;
    whole = reading{};
    piecewise = reading{};
    std::stringbuf all(std::string{bytes});
    read_from(all, whole);
    byte_at_a_time bytewise(bytes);
    read_from(bytewise, piecewise);
    if (!reading_is_sound(whole) || !readings_agree(whole, piecewise)) {
        __builtin_trap();
    }
    return 0;
}
