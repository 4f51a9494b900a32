#include "read/sheet_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <ostream>
#include <system_error>

#include "read/entry_messages.h"
#include "read/figure_reader.h"
#include "text/utf8.h"

namespace {

using traits = std::streambuf::traits_type;

constexpr int end_of_text = -1;

// The longest cell, in bytes of UTF-8, as long as the longest word.
constexpr std::size_t longest_cell = 1000;
// The widest row and the longest sheet that make a table.
constexpr int widest_row = state_count + 1;
constexpr int longest_sheet = state_count + 1;
// Blank rows skipped before the sheet is taken to be endless.
constexpr int most_blank_rows = 1000;
// The bytes of a cell's text that a message keeps: more than the 40
// characters that it quotes.
constexpr std::size_t kept_text = 200;

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_row_width(int fields)
{
    return fields == year_count || fields == year_count + 1 || fields == state_count ||
           fields == state_count + 1;
}

// The text of a sheet as UTF-8: the bytes of the source, less a byte-order
// mark, or UTF-16 converted. Its first line is taken ahead, so that the
// delimiter can be found from it.
class sheet_text {
public:
    enum class fault { none, read_error, odd_byte, lone_surrogate };

    // The line buffer is left uncleared: only what has been taken is read.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    explicit sheet_text(std::streambuf& source) : source_(source) {}

    // Takes the byte-order mark and the first line.
    void start()
    {
        take_byte_order_mark();
        bool in_quotes = false;
        while (line_length_ < line_.size()) {
            const int c = next_converted();
            if (c == end_of_text) {
                break;
            }
            line_[line_length_++] = static_cast<char>(c);
            in_quotes = in_quotes != (c == '"');
            if (c == '\n' && !in_quotes) {
                break;
            }
        }
    }

    std::string_view first_line() const { return {line_.data(), line_length_}; }

    // The next byte (0 to 255), or end_of_text at the end or at a fault.
    int get()
    {
        if (peeked_) {
            peeked_ = false;
            return peek_;
        }
        if (line_position_ < line_length_) {
            return static_cast<unsigned char>(line_[line_position_++]);
        }
        return next_converted();
    }

    int peek()
    {
        if (!peeked_) {
            peek_ = get();
            peeked_ = true;
        }
        return peek_;
    }

    fault failure() const { return fault_; }
    std::error_code read_error() const { return read_error_; }

private:
    int next_byte()
    {
        if (fault_ != fault::none) {
            return end_of_text;
        }
        try {
            const int c = source_.sbumpc();
            return traits::eq_int_type(c, traits::eof()) ? end_of_text : c;
        } catch (const std::ios_base::failure& failure) {
            read_error_ = failure.code();
        } catch (...) {
            read_error_ = std::make_error_code(std::io_errc::stream);
        }
        fault_ = fault::read_error;
        return end_of_text;
    }

    void take_byte_order_mark()
    {
        const int first = next_byte();
        if (first == end_of_text) {
            return;
        }
        pending_[pending_length_++] = static_cast<char>(first);
        if (first == 0xff || first == 0xfe) {
            const int second = next_byte();
            if (second == (first == 0xff ? 0xfe : 0xff)) {
                utf16_ = true;
                big_endian_ = first == 0xfe;
                pending_length_ = 0;
            } else if (second != end_of_text) {
                pending_[pending_length_++] = static_cast<char>(second);
            }
            return;
        }
        constexpr std::string_view mark = "\xef\xbb\xbf";
        for (std::size_t i = 1; i < mark.size() && pending_[i - 1] == mark[i - 1]; ++i) {
            const int next = next_byte();
            if (next == end_of_text) {
                return;
            }
            pending_[pending_length_++] = static_cast<char>(next);
        }
        if (std::string_view(pending_.data(), pending_length_) == mark) {
            pending_length_ = 0;
        }
    }

    // One UTF-16 code unit, or end_of_text.
    int next_unit()
    {
        const int first = next_byte();
        if (first == end_of_text) {
            return end_of_text;
        }
        const int second = next_byte();
        if (second == end_of_text) {
            if (fault_ == fault::none) {
                fault_ = fault::odd_byte;
            }
            return end_of_text;
        }
        const auto high = static_cast<unsigned>(big_endian_ ? first : second);
        const auto low = static_cast<unsigned>(big_endian_ ? second : first);
        return static_cast<int>((high << 8U) | low);
    }

    void convert_next_character()
    {
        const int unit = next_unit();
        if (unit == end_of_text) {
            return;
        }
        auto code_point = static_cast<std::uint32_t>(unit);
        if (code_point >= 0xdc00 && code_point <= 0xdfff) {
            fault_ = fault::lone_surrogate;
            return;
        }
        if (code_point >= 0xd800 && code_point <= 0xdbff) {
            const int low = next_unit();
            if (low < 0xdc00 || low > 0xdfff) {
                if (fault_ == fault::none) {
                    fault_ = fault::lone_surrogate;
                }
                return;
            }
            code_point = 0x10000 + ((code_point - 0xd800) << 10U) +
                         (static_cast<std::uint32_t>(low) - 0xdc00);
        }
        pending_position_ = 0;
        pending_length_ = 0;
        if (code_point < 0x80) {
            pending_[pending_length_++] = static_cast<char>(code_point);
        } else if (code_point < 0x800) {
            pending_[pending_length_++] = static_cast<char>(0xc0U | (code_point >> 6U));
            pending_[pending_length_++] = static_cast<char>(0x80U | (code_point & 0x3fU));
        } else if (code_point < 0x10000) {
            pending_[pending_length_++] = static_cast<char>(0xe0U | (code_point >> 12U));
            pending_[pending_length_++] = static_cast<char>(0x80U | ((code_point >> 6U) & 0x3fU));
            pending_[pending_length_++] = static_cast<char>(0x80U | (code_point & 0x3fU));
        } else {
            pending_[pending_length_++] = static_cast<char>(0xf0U | (code_point >> 18U));
            pending_[pending_length_++] = static_cast<char>(0x80U | ((code_point >> 12U) & 0x3fU));
            pending_[pending_length_++] = static_cast<char>(0x80U | ((code_point >> 6U) & 0x3fU));
            pending_[pending_length_++] = static_cast<char>(0x80U | (code_point & 0x3fU));
        }
    }

    int next_converted()
    {
        if (pending_position_ == pending_length_ && utf16_) {
            convert_next_character();
        }
        if (pending_position_ < pending_length_) {
            return static_cast<unsigned char>(pending_[pending_position_++]);
        }
        return next_byte();
    }

    std::streambuf& source_;
    bool utf16_ = false;
    bool big_endian_ = false;
    fault fault_ = fault::none;
    std::error_code read_error_;
    std::array<char, 4> pending_{};
    std::size_t pending_length_ = 0;
    std::size_t pending_position_ = 0;
    std::array<char, 65536> line_;
    std::size_t line_length_ = 0;
    std::size_t line_position_ = 0;
    bool peeked_ = false;
    int peek_ = end_of_text;
};

// A cell's place in its row's bytes and in the text.
struct cell_place {
    std::size_t start = 0;
    std::size_t length = 0;
    long long line = 0;
};

// One row of the sheet as read, room for one field more than a table has.
// The bytes are left uncleared: only the cells' bytes are read.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
struct sheet_row {
    std::array<char, (widest_row + 1) * longest_cell> bytes;
    std::array<cell_place, widest_row + 1> cells{};
    int count = 0;
    std::size_t used = 0;
    // The row as a spreadsheet numbers it, from 1, and the line it ends on.
    long long number = 0;
    long long end_line = 0;

    std::string_view text(int cell) const
    {
        const cell_place& place = cells[static_cast<std::size_t>(cell)];
        return {bytes.data() + place.start, place.length};
    }

    bool is_blank() const
    {
        for (int cell = 0; cell < count; ++cell) {
            if (!trimmed(text(cell)).empty()) {
                return false;
            }
        }
        return true;
    }
};

// A figure cell read both ways that a sheet may write figures: with a
// decimal point (and commas between thousands) and with a decimal comma
// (and full stops between thousands).
struct cell_value {
    double with_point = 0.0;
    double with_comma = 0.0;
    bool point_reads = false;
    bool comma_reads = false;
};

enum class decimal_mark { unknown, point, comma };

// A cell that a message may name later.
struct noted_cell {
    bool noted = false;
    long long line = 0;
    long long row = 0;
    int column = 0;
    std::array<char, kept_text> text{};
    std::size_t length = 0;
    bool cut = false;

    void note(std::string_view cell_text, long long at_line, long long at_row, int at_column)
    {
        noted = true;
        line = at_line;
        row = at_row;
        column = at_column;
        cut = cell_text.size() > kept_text;
        length = cut ? kept_text : cell_text.size();
        cell_text.copy(text.data(), length);
    }

    std::string_view kept() const { return {text.data(), length}; }
};

// Rewrites `text`, a figure with `mark` as its decimal mark and perhaps
// `separator` between groups of three digits, in the plain form that
// read_figure() reads: 1 to 3 digits (not starting with 0) before the
// first separator, 3 between and after them, none in the fraction or the
// exponent. Returns false when the text does not have that form.
bool plain_form(std::string_view text, char mark, char separator,
                std::array<char, longest_cell>& plain, std::size_t& length)
{
    std::size_t i = 0;
    length = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        plain[length++] = text[i++];
    }
    const std::size_t integer_start = i;
    std::size_t group = 0;
    bool grouped = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            plain[length++] = c;
            ++group;
        } else if (c == separator) {
            const bool first_group_fits = group >= 1 && group <= 3 && text[integer_start] != '0';
            if ((grouped && group != 3) || (!grouped && !first_group_fits)) {
                return false;
            }
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (grouped && group != 3) {
        return false;
    }
    if (i < text.size() && text[i] == mark) {
        plain[length++] = '.';
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            plain[length++] = text[i];
        }
    }
    if (i < text.size() && text[i] != 'e' && text[i] != 'E') {
        return false;
    }
    // The exponent is copied as it is: read_figure() takes no separator in it.
    for (; i < text.size(); ++i) {
        plain[length++] = text[i];
    }
    return true;
}

// Reads `text` as plain_form() has it, rewritten in `plain`.
figure_reading read_with_mark(std::string_view text, char mark, char separator,
                              std::array<char, longest_cell>& plain, double& value)
{
    std::size_t length = 0;
    if (!plain_form(text, mark, separator, plain, length)) {
        return figure_reading::not_a_number;
    }
    return read_figure({plain.data(), length}, value);
}

std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

enum class label_fault { none, empty, not_utf8, control_character, too_long };

label_fault check_label(std::string_view text, table_label& label)
{
    if (text.empty()) {
        return label_fault::empty;
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code_point = 0;
        const std::size_t length = utf8_character(text.substr(i), code_point);
        if (length == 0) {
            return label_fault::not_utf8;
        }
        if (code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f)) {
            return label_fault::control_character;
        }
        i += length;
        ++characters;
    }
    if (characters > longest_label) {
        return label_fault::too_long;
    }
    text.copy(label.bytes.data(), text.size());
    label.length = text.size();
    return label_fault::none;
}

class sheet_reader {
public:
    sheet_reader(std::streambuf& source, std::ostream& errors, std::string_view file_name)
        : text_(source), errors_(errors), file_name_(file_name)
    {
    }

    bool read(production_table& table, table_labels& labels)
    {
        text_.start();
        if (!choose_delimiter()) {
            return false;
        }
        long long number = 0;
        int blank_rows = 0;
        for (;;) {
            sheet_row& row = rows_ == 0 ? first_ : next_;
            const int limit = rows_ == 0 ? widest_row : width_;
            const row_result got = read_row(row, limit, ++number);
            if (got == row_result::failed) {
                return false;
            }
            if (got == row_result::ended) {
                break;
            }
            if (row.is_blank()) {
                if (++blank_rows > most_blank_rows) {
                    start_message(row.end_line)
                        << "more than " << most_blank_rows << " blank rows" << std::endl;
                    return false;
                }
                continue;
            }
            if (rows_ == 0) {
                width_ = row.count;
            } else if (!take_row(row)) {
                return false;
            }
            ++rows_;
        }
        return finish(table, labels);
    }

private:
    enum class row_result { row, ended, failed };

    // Where a message starts: the line, or the whole input.
    std::ostream& start_message(long long line)
    {
        errors_ << "production-report: ";
        if (file_name_.empty()) {
            errors_ << "line " << line << ": ";
        } else {
            errors_ << file_name_ << ":" << line << ": ";
        }
        return errors_;
    }

    std::ostream& start_sheet_message()
    {
        errors_ << "production-report: " << (file_name_.empty() ? "standard input" : file_name_)
                << ": ";
        return errors_;
    }

    void write_cell_name(int column, long long row)
    {
        std::array<char, 4> letters{};
        std::size_t count = 0;
        for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
            letters[count++] = static_cast<char>('A' + (rest - 1) % 26);
        }
        errors_ << "cell ";
        while (count > 0) {
            errors_ << letters[--count];
        }
        errors_ << row;
    }

    std::ostream& start_cell_message(long long line, int column, long long row)
    {
        start_message(line);
        write_cell_name(column, row);
        errors_ << ": ";
        return errors_;
    }

    void write_table_shapes()
    {
        errors_ << "; a table is " << year_count << " years by " << state_count << " states, or "
                << state_count << " states by " << year_count << " years" << std::endl;
    }

    void report_text_fault(long long line)
    {
        const sheet_text::fault fault = text_.failure();
        if (fault == sheet_text::fault::read_error) {
            const std::error_code error = text_.read_error();
            errors_ << "production-report: "
                    << (file_name_.empty() ? std::string_view("cannot read standard input")
                                           : file_name_)
                    << ": "
                    << (error == std::io_errc::stream ? "the stream reported an error"
                                                      : error.message())
                    << std::endl;
        } else {
            start_message(line) << "the UTF-16 text is broken: "
                                << (fault == sheet_text::fault::odd_byte
                                        ? "it ends in the middle of a character"
                                        : "a surrogate is unpaired")
                                << std::endl;
        }
    }

    // The delimiter is the one of comma, semicolon and tab that the first
    // line has outside quotes. Commas that all stand between digits beside
    // semicolons or tabs are decimal commas. Of two or three candidates left,
    // the one that splits the line into as many fields as a table has wins;
    // where none or several do, the line cannot tell.
    bool choose_delimiter()
    {
        const std::string_view line = text_.first_line();
        int tabs = 0;
        int semicolons = 0;
        int commas = 0;
        bool commas_between_digits = true;
        bool in_quotes = false;
        bool field_start = true;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (in_quotes) {
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;
                } else if (c == '"') {
                    in_quotes = false;
                }
                continue;
            }
            if (c == '"' && field_start) {
                in_quotes = true;
                continue;
            }
            field_start = c == ',' || c == ';' || c == '\t';
            tabs += c == '\t' ? 1 : 0;
            semicolons += c == ';' ? 1 : 0;
            if (c == ',') {
                ++commas;
                commas_between_digits = commas_between_digits && i > 0 && is_digit(line[i - 1]) &&
                                        i + 1 < line.size() && is_digit(line[i + 1]);
            }
        }
        if (commas_between_digits && (tabs > 0 || semicolons > 0)) {
            commas = 0;
        }
        const int candidates = (tabs > 0 ? 1 : 0) + (semicolons > 0 ? 1 : 0) + (commas > 0 ? 1 : 0);
        if (candidates <= 1) {
            delimiter_ = semicolons > 0 ? ';' : tabs > 0 ? '\t' : ',';
        } else {
            const bool by_tabs = tabs > 0 && is_row_width(tabs + 1);
            const bool by_semicolons = semicolons > 0 && is_row_width(semicolons + 1);
            const bool by_commas = commas > 0 && is_row_width(commas + 1);
            if ((by_tabs ? 1 : 0) + (by_semicolons ? 1 : 0) + (by_commas ? 1 : 0) != 1) {
                start_message(1) << "cannot tell how the fields are separated: the first line "
                                    "has more than one of commas, semicolons and tabs outside "
                                    "quotes, and not just one of them splits it into the fields "
                                    "of a table"
                                 << std::endl;
                return false;
            }
            delimiter_ = by_semicolons ? ';' : by_tabs ? '\t' : ',';
        }
        mark_ = delimiter_ == ',' ? decimal_mark::point : decimal_mark::unknown;
        return true;
    }

    // Reads one row into `row`, at most `limit` fields of it.
    row_result read_row(sheet_row& row, int limit, long long number)
    {
        row.count = 0;
        row.used = 0;
        row.number = number;
        if (text_.peek() == end_of_text) {
            if (text_.failure() != sheet_text::fault::none) {
                report_text_fault(line_);
                return row_result::failed;
            }
            return row_result::ended;
        }
        for (;;) {
            cell_place& cell = row.cells[static_cast<std::size_t>(row.count)];
            cell.start = row.used;
            cell.length = 0;
            cell.line = line_;
            int c = text_.get();
            if (c == '"') {
                const long long quote_line = line_;
                for (;;) {
                    c = text_.get();
                    if (c == '"') {
                        c = text_.get();
                        if (c != '"') {
                            break;
                        }
                    } else if (c == end_of_text) {
                        if (text_.failure() != sheet_text::fault::none) {
                            report_text_fault(line_);
                            return row_result::failed;
                        }
                        start_cell_message(quote_line, row.count, number)
                            << "the input ends inside the quotes that open the cell" << std::endl;
                        return row_result::failed;
                    } else if (c == '\n' || (c == '\r' && text_.peek() != '\n')) {
                        ++line_;
                    }
                    if (!append(row, c)) {
                        return row_result::failed;
                    }
                }
                if (c != delimiter_ && c != '\r' && c != '\n' && c != end_of_text) {
                    start_cell_message(line_, row.count, number)
                        << "the closing quote is followed by ";
                    const char after = static_cast<char>(c);
                    write_quoted(errors_, {&after, 1}, false);
                    errors_ << ", where the cell should end" << std::endl;
                    return row_result::failed;
                }
            } else {
                while (c != delimiter_ && c != '\r' && c != '\n' && c != end_of_text) {
                    if (!append(row, c)) {
                        return row_result::failed;
                    }
                    c = text_.get();
                }
            }
            if (c == end_of_text && text_.failure() != sheet_text::fault::none) {
                report_text_fault(line_);
                return row_result::failed;
            }
            ++row.count;
            if (row.count > limit) {
                if (rows_ == 0) {
                    start_cell_message(cell.line, row.count - 1, number)
                        << "row " << number << " has more than " << widest_row << " fields";
                    write_table_shapes();
                } else {
                    start_cell_message(cell.line, row.count - 1, number)
                        << "row " << number << " has more than the " << width_ << " fields of row "
                        << first_.number << " (";
                    write_quoted(errors_, row.text(row.count - 1), false);
                    errors_ << ")" << std::endl;
                }
                return row_result::failed;
            }
            if (c == delimiter_) {
                continue;
            }
            row.end_line = line_;
            if (c == '\r' && text_.peek() == '\n') {
                text_.get();
            }
            if (c != end_of_text) {
                ++line_;
            }
            return row_result::row;
        }
    }

    bool append(sheet_row& row, int c)
    {
        cell_place& cell = row.cells[static_cast<std::size_t>(row.count)];
        if (cell.length == longest_cell) {
            start_cell_message(cell.line, row.count, row.number);
            write_quoted(errors_, row.text(row.count), true);
            errors_ << " is too long for a cell (more than " << longest_cell << " characters)"
                    << std::endl;
            return false;
        }
        row.bytes[row.used++] = static_cast<char>(c);
        ++cell.length;
        return true;
    }

    bool has_label_column() const { return width_ == year_count + 1 || width_ == state_count + 1; }

    int most_rows() const
    {
        return is_row_width(width_) && width_ >= state_count ? year_count + 1 : longest_sheet;
    }

    // Checks a row after the first and takes its cells.
    bool take_row(const sheet_row& row)
    {
        if (row.count < width_) {
            start_cell_message(row.end_line, row.count, row.number)
                << "row " << row.number << " ends after " << row.count << " field"
                << (row.count == 1 ? "" : "s") << ", but row " << first_.number << " has " << width_
                << std::endl;
            return false;
        }
        if (rows_ == most_rows()) {
            start_message(row.cells[0].line)
                << "more than " << most_rows() << " rows of " << width_ << " fields";
            write_table_shapes();
            return false;
        }
        return !is_row_width(width_) || take_figures(row, rows_);
    }

    // The cells of a row of figures, the `ordinal`th row of the sheet that
    // is not blank (from 0).
    bool take_figures(const sheet_row& row, int ordinal)
    {
        const int first_figure = has_label_column() ? 1 : 0;
        const auto at = static_cast<std::size_t>(ordinal);
        if (first_figure == 1 && !take_label(row, 0, row_labels_[at])) {
            return false;
        }
        for (int cell = first_figure; cell < row.count; ++cell) {
            if (!take_figure(row, cell,
                             values_[at][static_cast<std::size_t>(cell - first_figure)])) {
                return false;
            }
        }
        return true;
    }

    bool take_label(const sheet_row& row, int cell, table_label& label)
    {
        const std::string_view text = trimmed(row.text(cell));
        const label_fault fault = check_label(text, label);
        if (fault == label_fault::none) {
            return true;
        }
        const long long line = row.cells[static_cast<std::size_t>(cell)].line;
        start_cell_message(line, cell, row.number);
        if (fault == label_fault::empty) {
            errors_ << "the label is empty" << std::endl;
            return false;
        }
        write_quoted(errors_, text, false);
        switch (fault) {
        case label_fault::not_utf8:
            errors_ << " is not UTF-8 text";
            break;
        case label_fault::control_character:
            errors_ << " has a control character, which a label may not have";
            break;
        default:
            errors_ << " is too long for a label (more than " << longest_label << " characters)";
            break;
        }
        errors_ << std::endl;
        return false;
    }

    bool take_figure(const sheet_row& row, int cell, cell_value& value)
    {
        const std::string_view text = trimmed(row.text(cell));
        const long long line = row.cells[static_cast<std::size_t>(cell)].line;
        if (text.empty()) {
            start_cell_message(line, cell, row.number)
                << "the cell is empty, where a figure is needed" << std::endl;
            return false;
        }
        const figure_reading point = read_with_mark(text, '.', ',', plain_, value.with_point);
        figure_reading comma = figure_reading::not_a_number;
        if (delimiter_ != ',') {
            comma = read_with_mark(text, ',', '.', plain_, value.with_comma);
        }
        value.point_reads = point == figure_reading::figure;
        value.comma_reads = comma == figure_reading::figure;
        if (!value.point_reads && !value.comma_reads) {
            start_cell_message(line, cell, row.number);
            write_quoted(errors_, text, false);
            if (point == figure_reading::out_of_range || comma == figure_reading::out_of_range) {
                errors_ << " is out of the range of a double" << std::endl;
            } else {
                errors_ << " is not a number";
                if (delimiter_ == ',' && text.find(',') != std::string_view::npos) {
                    errors_ << " (in a sheet separated by commas the decimal mark is a full stop)";
                }
                errors_ << std::endl;
            }
            return false;
        }
        if (value.point_reads && value.comma_reads) {
            if (bits_of(value.with_point) != bits_of(value.with_comma) && !ambiguous_.noted) {
                ambiguous_.note(text, line, row.number, cell);
            }
            return true;
        }
        const decimal_mark shown = value.point_reads ? decimal_mark::point : decimal_mark::comma;
        if (mark_ == decimal_mark::unknown) {
            mark_ = shown;
            settled_by_.note(text, line, row.number, cell);
            return true;
        }
        if (mark_ == shown) {
            return true;
        }
        start_cell_message(line, cell, row.number);
        write_quoted(errors_, text, false);
        errors_ << " has a decimal " << (shown == decimal_mark::point ? "point" : "comma")
                << ", but ";
        write_cell_name(settled_by_.column, settled_by_.row);
        errors_ << " (";
        write_quoted(errors_, settled_by_.kept(), settled_by_.cut);
        errors_ << ") has a decimal " << (shown == decimal_mark::point ? "comma" : "point")
                << std::endl;
        return false;
    }

    bool finish(production_table& table, table_labels& labels)
    {
        const bool years_down = width_ >= state_count;
        const int wanted = years_down ? year_count : state_count;
        if (!is_row_width(width_) || (rows_ != wanted && rows_ != wanted + 1)) {
            start_sheet_message();
            if (rows_ == 0) {
                errors_ << "no rows";
            } else {
                errors_ << rows_ << " row" << (rows_ == 1 ? "" : "s") << " of " << width_
                        << " field" << (width_ == 1 ? "" : "s");
            }
            write_table_shapes();
            return false;
        }
        const bool header = rows_ == wanted + 1;
        const int first_figure = has_label_column() ? 1 : 0;
        if (header) {
            for (int cell = first_figure; cell < width_; ++cell) {
                if (!take_label(first_, cell,
                                header_labels_[static_cast<std::size_t>(cell - first_figure)])) {
                    return false;
                }
            }
        } else if (!take_figures(first_, 0)) {
            return false;
        }
        if (mark_ == decimal_mark::unknown && ambiguous_.noted) {
            const bool comma = ambiguous_.kept().find(',') != std::string_view::npos;
            start_cell_message(ambiguous_.line, ambiguous_.column, ambiguous_.row);
            write_quoted(errors_, ambiguous_.kept(), ambiguous_.cut);
            errors_ << " could be read two ways, with the " << (comma ? "comma" : "full stop")
                    << " as the decimal mark or between thousands, and no other figure of the "
                       "sheet shows which"
                    << std::endl;
            return false;
        }
        const int first_row = header ? 1 : 0;
        for (int ordinal = first_row; ordinal < rows_; ++ordinal) {
            const auto data_row = static_cast<std::size_t>(ordinal - first_row);
            const std::array<cell_value, state_count>& row =
                values_[static_cast<std::size_t>(ordinal)];
            const int figures = width_ - first_figure;
            for (int cell = 0; cell < figures; ++cell) {
                const cell_value& value = row[static_cast<std::size_t>(cell)];
                const bool by_comma =
                    mark_ == decimal_mark::comma ? value.comma_reads : !value.point_reads;
                const double figure = by_comma ? value.with_comma : value.with_point;
                const auto other = static_cast<std::size_t>(cell);
                if (years_down) {
                    table[data_row][other] = figure;
                } else {
                    table[other][data_row] = figure;
                }
            }
            if (first_figure == 1) {
                table_label& label = years_down ? labels.years[data_row] : labels.states[data_row];
                label = row_labels_[static_cast<std::size_t>(ordinal)];
            }
        }
        if (first_figure == 1) {
            (years_down ? labels.years_given : labels.states_given) = true;
        }
        if (header) {
            for (int cell = 0; cell < width_ - first_figure; ++cell) {
                const auto at = static_cast<std::size_t>(cell);
                (years_down ? labels.states[at] : labels.years[at]) = header_labels_[at];
            }
            (years_down ? labels.states_given : labels.years_given) = true;
        }
        return true;
    }

    sheet_text text_;
    std::ostream& errors_;
    std::string_view file_name_;
    char delimiter_ = ',';
    decimal_mark mark_ = decimal_mark::unknown;
    long long line_ = 1;
    int rows_ = 0;
    int width_ = 0;
    sheet_row first_;
    sheet_row next_;
    std::array<std::array<cell_value, state_count>, longest_sheet> values_{};
    std::array<table_label, longest_sheet> row_labels_{};
    std::array<table_label, widest_row> header_labels_{};
    noted_cell ambiguous_;
    noted_cell settled_by_;
    // Room for a figure rewritten in plain form.
    std::array<char, longest_cell> plain_{};
};

}  // namespace

bool read_sheet(std::streambuf& source, std::ostream& errors, production_table& table,
                table_labels& labels, std::string_view file_name)
{
    sheet_reader reader(source, errors, file_name);
    return reader.read(table, labels);
}
