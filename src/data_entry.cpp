#include "data_entry.h"

#include <array>
#include <cstddef>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace {

// White space as the classic locale has it: what separates figures.
bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr int figure_count = year_count * state_count;

// How much of an unreadable figure a message quotes.
constexpr std::size_t quote_limit = 40;

// Passes the characters of another stream buffer through one at a time,
// unchanged, and remembers what a message about a figure needs: the line
// being read and the text taken since the figure began.
class figure_tracker : public std::streambuf {
public:
    explicit figure_tracker(std::streambuf& source) : source_(source) {}

    // Forgets the text of the previous figure.
    void start_figure() { text_seen_ = 0; }

    // The text taken since start_figure(), less the white space before it,
    // at most quote_limit characters.
    std::string_view figure_text() const
    {
        return {text_.data(), text_seen_ < text_.size() ? text_seen_ : text_.size()};
    }

    // Whether more was taken than figure_text() holds.
    bool figure_text_cut() const { return text_seen_ > text_.size(); }

    // The number of the line that the next character belongs to.
    int line() const { return line_; }

    // The number of the last line read, for the end of the input: a line
    // break that ends the input ends the last line rather than starting one.
    int last_line() const { return at_line_start_ && line_ > 1 ? line_ - 1 : line_; }

protected:
    int_type underflow() override { return source_.sgetc(); }

    int_type uflow() override
    {
        const int_type next = source_.sbumpc();
        if (!traits_type::eq_int_type(next, traits_type::eof())) {
            note(traits_type::to_char_type(next));
        }
        return next;
    }

private:
    void note(char taken)
    {
        at_line_start_ = taken == '\n';
        if (at_line_start_) {
            ++line_;
        }
        if (text_seen_ == 0 && is_white_space(taken)) {
            return;
        }
        if (text_seen_ < text_.size()) {
            text_[text_seen_] = taken;
        }
        ++text_seen_;
    }

    std::streambuf& source_;
    int line_ = 1;
    bool at_line_start_ = true;
    std::array<char, quote_limit> text_{};
    std::size_t text_seen_ = 0;
};

// Takes the rest of the current word (up to white space or the end of the
// input, and only as much as a message quotes) into the tracker's text.
void take_rest_of_word(figure_tracker& tracker)
{
    while (!tracker.figure_text_cut()) {
        const auto next = tracker.sgetc();
        if (std::streambuf::traits_type::eq_int_type(next, std::streambuf::traits_type::eof()) ||
            is_white_space(std::streambuf::traits_type::to_char_type(next))) {
            return;
        }
        tracker.sbumpc();
    }
}

// Writes `text` in single quotes, control characters as \xHH escapes so that
// they cannot act on a terminal, and "..." where the text was cut.
void write_quoted(std::ostream& out, std::string_view text, bool cut)
{
    constexpr std::string_view hex_digits = "0123456789abcdef";
    out << '\'';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out << "\\x" << hex_digits[byte >> 4U] << hex_digits[byte & 0x0fU];
        } else {
            out << c;
        }
    }
    if (cut) {
        out << "...";
    }
    out << '\'';
}

// Writes the message about a figure whose extraction has just failed on
// `in`, which reads through `tracker`; `stored` is what the extraction left.
void report_unreadable_figure(std::istream& in, figure_tracker& tracker, std::ostream& errors,
                              int year, int state, double stored)
{
    in.clear();
    const bool nothing_taken = tracker.figure_text().empty();
    const bool at_end = std::streambuf::traits_type::eq_int_type(
        tracker.sgetc(), std::streambuf::traits_type::eof());
    const int line = nothing_taken && at_end ? tracker.last_line() : tracker.line();

    errors << "production-report: line " << line << ": cannot read the figure of year " << year + 1
           << ", state " << state + 1 << ": ";
    if (nothing_taken && at_end) {
        errors << "the input ended after " << year * state_count + state << " of the "
               << figure_count << " figures";
    } else {
        // An extraction that overflows stores the largest double of the
        // number's sign; one that finds no number stores zero.
        const bool out_of_range =
            !nothing_taken && (stored == std::numeric_limits<double>::max() ||
                               stored == std::numeric_limits<double>::lowest());
        take_rest_of_word(tracker);
        const std::string_view text = tracker.figure_text();
        write_quoted(errors, text, tracker.figure_text_cut());
        if (out_of_range) {
            errors << " is out of the range of a double";
        } else {
            errors << " is not a number";
            if (!text.empty() && text.front() == ',') {
                errors << " (the decimal point is a full stop)";
            }
        }
    }
    errors << std::endl;
}

}  // namespace

bool enter_table(std::istream& figures, std::ostream& prompts, std::ostream& errors,
                 production_table& table)
{
    figure_tracker tracker(*figures.rdbuf());
    std::istream in(&tracker);
    in.imbue(std::locale::classic());

    prompts << "please enter the product of states in each year" << std::endl;
    for (int year = 0; year < year_count; ++year) {
        prompts << "year " << year + 1 << " >>> " << std::flush;
        if (!prompts) {
            return false;
        }
        for (int state = 0; state < state_count; ++state) {
            tracker.start_figure();
            double& cell = table[year][state];
            if (!(in >> cell)) {
                report_unreadable_figure(in, tracker, errors, year, state, cell);
                return false;
            }
        }
    }
    return true;
}
