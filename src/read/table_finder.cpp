#include "read/table_finder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

#include "read/figure_reader.h"
#include "read/letter_scripts.h"
#include "text/quoting.h"
#include "text/utf8.h"

namespace {

bool is_table_shape(int columns, int rows)
{
    return (columns == state_count && rows == year_count) ||
           (columns == year_count && rows == state_count);
}

// Whether data of `columns` by `rows` figures is a table, or one with a
// column or a row of totals, or both.
bool could_be_a_table(int columns, int rows)
{
    for (int c = columns - 1; c <= columns; ++c) {
        for (int r = rows - 1; r <= rows; ++r) {
            if (is_table_shape(c, r)) {
                return true;
            }
        }
    }
    return false;
}

std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view text, std::string_view word)
{
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// Whether a label names a row or column of totals.
bool is_totals_label(std::string_view text)
{
    for (const std::string_view word :
         {"total", "totals", "sum", "grand total", "\xd8\xac\xd9\x85\xd8\xb9",
          "\xd9\x85\xd8\xac\xd9\x85\xd9\x88\xd8\xb9"}) {
        if (equals_ignoring_case(text, word)) {
            return true;
        }
    }
    return false;
}

enum class label_fault { none, empty, not_utf8, control_character, too_long };

// Checks a label and keeps it in `label`. In a workbook's cell, where
// `line_breaks` is true, a line break within it (Alt+Enter, CR LF) is a
// space, and at its ends nothing; elsewhere it is a control character.
label_fault check_label(std::string_view text, bool line_breaks, table_label& label)
{
    if (text.empty()) {
        return label_fault::empty;
    }
    std::size_t characters = 0;
    std::size_t length = 0;
    bool space = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code_point = 0;
        const std::size_t size = utf8_character(text.substr(i), code_point);
        if (size == 0) {
            return label_fault::not_utf8;
        }
        if (line_breaks && (code_point == '\r' || code_point == '\n')) {
            space = length > 0;
            i += size;
            continue;
        }
        if (code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f)) {
            return label_fault::control_character;
        }
        characters += space ? 2 : 1;
        if (characters > longest_label) {
            return label_fault::too_long;
        }
        if (space) {
            label.bytes[length++] = ' ';
            space = false;
        }
        text.copy(label.bytes.data() + length, size, i);
        length += size;
        i += size;
    }
    if (length == 0) {
        return label_fault::empty;
    }
    label.length = length;
    return label_fault::none;
}

enum class decimal_mark { unknown, point, comma };

// Whether `text` is digits, signs and separators, with a comma or a full
// stop between two digits: a figure whose groups are wrong.
bool has_separator_between_digits(std::string_view text)
{
    for (const char c : text) {
        if (!is_ascii_digit(c) && c != '+' && c != '-' && c != ',' && c != '.' && c != ' ' &&
            c != '\'') {
            return false;
        }
    }
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if ((text[i] == ',' || text[i] == '.') && is_ascii_digit(text[i - 1]) &&
            is_ascii_digit(text[i + 1])) {
            return true;
        }
    }
    return false;
}

// A cell that a message may name later.
struct noted_cell {
    bool noted = false;
    int row = 0;
    int column = 0;
};

class table_finder {
public:
    table_finder(const cell_grid& grid, sheet_delimiter delimiter, const sheet_choices& choices,
                 const reading_place& input, table_workspace& work, std::ostream& errors,
                 bool years_as_written)
        : grid_(grid), delimiter_(delimiter), input_(input), work_(work), errors_(errors),
          years_as_written_(years_as_written), code_page_(choices.code_page),
          mark_(choices.decimal_mark == given_decimal_mark::point   ? decimal_mark::point
                : choices.decimal_mark == given_decimal_mark::comma ? decimal_mark::comma
                                                                    : decimal_mark::unknown),
          mark_given_(choices.decimal_mark != given_decimal_mark::none)
    {
    }

    bool find(production_table& table, table_labels& labels)
    {
        labels_script_.label_signs = true;
        if (!find_body()) {
            return false;
        }
        if (body_rows_ == 0) {
            whole_sheet_message() << "no rows";
            write_table_shapes();
            return false;
        }
        find_index_column();
        find_labels();
        read_figure_labels_as_data();
        for (int i = header_ ? 1 : 0; i < body_rows_; ++i) {
            data_rows_[static_cast<std::size_t>(data_row_count_++)] =
                body_[static_cast<std::size_t>(i)];
        }
        const int data_end = width_ - (label_column_ && label_at_end_ ? 1 : 0);
        for (int column = first_column_ + (label_column_ && !label_at_end_ ? 1 : 0);
             column < data_end; ++column) {
            data_columns_[static_cast<std::size_t>(data_column_count_++)] = column;
        }
        if (!could_be_a_table(data_column_count_, data_row_count_)) {
            shape_refused_ = true;
            return false;
        }
        if (!read_figures() || !settle_decimal_mark()) {
            return false;
        }
        if (!leave_out_totals() || !refuse_totals_labels()) {
            return false;
        }
        if (!is_table_shape(data_column_count_, data_row_count_)) {
            shape_refused_ = true;
            return false;
        }
        if (!place(table, labels)) {
            return false;
        }
        write_totals_notes();
        return true;
    }

    // Whether find() refused the grid for its shape, the message not yet
    // written: write_shape_message() writes it.
    bool shape_refused() const { return shape_refused_; }

    void write_shape_message()
    {
        const int fields = width_ - left_;
        whole_sheet_message() << body_rows_ << " row" << (body_rows_ == 1 ? "" : "s") << " of "
                              << fields << " field" << (fields == 1 ? "" : "s");
        if (header_ || label_column_ || first_column_ > left_) {
            errors_ << " (" << data_row_count_ << " of " << data_column_count_
                    << " figures, after ";
            const char* separator = "";
            if (first_column_ > left_) {
                errors_ << "an index column";
                separator = " and ";
            }
            if (header_) {
                errors_ << separator << "a header row";
                separator = " and ";
            }
            if (label_column_) {
                errors_ << separator << "a label column";
            }
            errors_ << ")";
        }
        write_table_shapes();
    }

private:
    const grid_cell& cell(int row, int column) const
    {
        return grid_.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }

    std::string_view text_of(int row, int column) const
    {
        return grid_.cell_text(cell(row, column));
    }

    bool is_empty(int row, int column) const { return cell(row, column).kind == cell_kind::empty; }

    cell_figure reading_of(int row, int column) const
    {
        const grid_cell& c = cell(row, column);
        if (c.kind == cell_kind::text) {
            return read_cell_figure(grid_.cell_text(c));
        }
        cell_figure figure;
        if (c.kind == cell_kind::number) {
            figure.with_point = c.number;
            figure.with_comma = c.number;
            figure.point = figure_reading::figure;
            figure.comma = figure_reading::figure;
            const std::string_view shown = grid_.cell_text(c);
            const std::size_t mark = shown.find('.');
            const int decimals =
                mark == std::string_view::npos ? 0 : static_cast<int>(shown.size() - mark - 1);
            figure.point_decimals = decimals;
            figure.comma_decimals = decimals;
            figure.whole = std::isfinite(c.number) && c.number == std::floor(c.number) &&
                           std::fabs(c.number) < 1e15;
            figure.digits = figure.whole ? (std::fabs(c.number) < 1000 ? 3 : 4) : 0;
        }
        return figure;
    }

    // A label by its form: a word, a date, anything but a figure; given
    // the cell's reading.
    bool is_word(int row, int column, const cell_figure& figure) const
    {
        const cell_kind kind = cell(row, column).kind;
        if (kind != cell_kind::text) {
            return kind == cell_kind::date;
        }
        return !figure.point_reads() && !figure.comma_reads() &&
               figure.point != figure_reading::out_of_range &&
               figure.comma != figure_reading::out_of_range;
    }

    // Whether a cell that reads the same with either decimal mark is a
    // whole number of at most three digits, its sign written as a minus or
    // as parentheses: `-12` and `(12)` alike.
    bool is_short_whole_number(int row, int column, const cell_figure& figure) const
    {
        if (figure.whole) {
            return figure.digits <= 3;
        }
        const std::string_view text = text_of(row, column);
        if (cell(row, column).kind != cell_kind::text || text.size() < 3 || text.front() != '(' ||
            text.back() != ')') {
            return false;
        }
        const cell_figure inside = read_cell_figure(text.substr(1, text.size() - 2));
        return inside.whole && inside.digits <= 3;
    }

    bool is_word(int row, int column) const
    {
        return !is_empty(row, column) && is_word(row, column, reading_of(row, column));
    }

    // Whether the cells of a row (`along_row`) or column from `first` to
    // before `end` are labels: words or dates, at least as many as the
    // figures among them, or figures that are whole numbers rising or
    // falling by one, at least two of them, beside any words (years and a
    // `Total`). A figure or two among words is a fault in the labels, a word
    // or two among figures one in the data.
    bool are_labels(bool along_row, int fixed, int first, int end) const
    {
        bool run = true;
        int count = 0;
        int words = 0;
        int figures = 0;
        double previous = 0.0;
        double step = 0.0;
        for (int i = first; i < end; ++i) {
            const int row = along_row ? fixed : body_[static_cast<std::size_t>(i)];
            const int column = along_row ? i : fixed;
            if (is_empty(row, column)) {
                continue;
            }
            ++count;
            const cell_figure figure = reading_of(row, column);
            if (is_word(row, column, figure)) {
                ++words;
                continue;
            }
            ++figures;
            if (!figure.whole || !run) {
                run = false;
                continue;
            }
            const double value = figure.with_point;
            if (figures > 1) {
                const double difference = value - previous;
                if ((difference != 1.0 && difference != -1.0) ||
                    (figures > 2 && difference != step)) {
                    run = false;
                }
                step = difference;
            }
            previous = value;
        }
        return (words > 0 && 2 * words >= count) || (run && figures >= 2) ||
               (years_as_written_ && words == 0 && are_years(along_row, fixed, first, end));
    }

    // The year that a cell shows, as people write years: a whole number
    // from 1000 to 2999 by the one reading that gives one, `2001`, `2001.0`,
    // `2,001.00` or `2.001,00` alike.
    bool year_of(int row, int column, double& year) const
    {
        const cell_figure figure = reading_of(row, column);
        const auto is_year = [](figure_reading reading, double value) {
            return reading == figure_reading::figure && value >= 1000.0 && value <= 2999.0 &&
                   value == std::floor(value);
        };
        const bool by_point = is_year(figure.point, figure.with_point);
        const bool by_comma = is_year(figure.comma, figure.with_comma);
        if ((!by_point && !by_comma) ||
            (by_point && by_comma && figure.with_point != figure.with_comma)) {
            return false;
        }
        year = by_point ? figure.with_point : figure.with_comma;
        return true;
    }

    // Whether the cells of a row or column (as for are_labels()) are years
    // as people write them, at least two: every one rising from the one
    // before it, or every one falling, by any steps.
    bool are_years(bool along_row, int fixed, int first, int end) const
    {
        int count = 0;
        int direction = 0;
        double previous = 0.0;
        for (int i = first; i < end; ++i) {
            const int row = along_row ? fixed : body_[static_cast<std::size_t>(i)];
            const int column = along_row ? i : fixed;
            if (is_empty(row, column)) {
                continue;
            }
            double year = 0.0;
            if (!year_of(row, column, year)) {
                return false;
            }
            if (count > 0) {
                const int step = year > previous ? 1 : (year < previous ? -1 : 0);
                if (step == 0 || (direction != 0 && step != direction)) {
                    return false;
                }
                direction = step;
            }
            previous = year;
            ++count;
        }
        return count >= 2;
    }

    // The first column with a cell that is not empty in the rows from
    // `first` to before `end`; 0 where there is none.
    int leftmost_column(int first, int end) const
    {
        int leftmost = grid_.columns;
        for (int row = first; row < end; ++row) {
            for (int column = 0; column < leftmost; ++column) {
                if (!is_empty(row, column)) {
                    leftmost = column;
                }
            }
        }
        return leftmost == grid_.columns ? 0 : leftmost;
    }

    // The first and the last row that hold more than a word in their first
    // cell from left_ on.
    void find_table_rows(int& first, int& last) const
    {
        first = -1;
        last = -1;
        for (int row = 0; row < grid_.rows; ++row) {
            bool other = false;
            for (int column = left_ + 1; column < grid_.columns && !other; ++column) {
                other = !is_empty(row, column);
            }
            other = other || (!is_empty(row, left_) && !is_word(row, left_));
            if (other) {
                first = first < 0 ? row : first;
                last = row;
            }
        }
    }

    // The rows from the first to the last that hold more than a word in
    // their first cell, less blank ones; each no wider than the first. The
    // table's first column, left_, is the first that is not empty in them:
    // empty columns before it are no part of the table, nor are titles in
    // a column before it.
    bool find_body()
    {
        int first = -1;
        int last = -1;
        left_ = leftmost_column(0, grid_.rows);
        find_table_rows(first, last);
        if (first >= 0) {
            const int left = leftmost_column(first, last + 1);
            if (left != left_) {
                left_ = left;
                find_table_rows(first, last);
            }
        }
        first_column_ = left_;
        for (int row = first; row >= 0 && row <= last; ++row) {
            int row_width = 0;
            for (int column = 0; column < grid_.columns; ++column) {
                row_width = is_empty(row, column) ? row_width : column + 1;
            }
            if (row_width == 0) {
                continue;
            }
            if (body_rows_ > 0 && row_width > first_fields_) {
                const auto top = static_cast<std::size_t>(body_[0]);
                message(row, first_fields_)
                    << "row " << grid_.origin.row_numbers[static_cast<std::size_t>(row)]
                    << " has more than the " << first_fields_ - left_ << " fields of row "
                    << grid_.origin.row_numbers[top] << " (";
                write_quoted(errors_, text_of(row, first_fields_), false);
                errors_ << ")" << std::endl;
                return false;
            }
            if (body_rows_ == 0) {
                const auto written =
                    static_cast<int>(grid_.origin.fields[static_cast<std::size_t>(row)]);
                first_fields_ = written > row_width ? written : row_width;
            }
            body_[static_cast<std::size_t>(body_rows_++)] = row;
            width_ = row_width > width_ ? row_width : width_;
        }
        return true;
    }

    // pandas writes its row numbers as a first column under an empty cell.
    void find_index_column()
    {
        // Read as written, the column may be headed by a word, as `No.`,
        // before a column of years.
        const bool headed = years_as_written_ && is_word(body_[0], left_) && left_ + 1 < width_ &&
                            are_years(false, left_ + 1, 1, body_rows_);
        if (body_rows_ < 3 || width_ - left_ <= year_count ||
            (!is_empty(body_[0], left_) && !headed)) {
            return;
        }
        double expected = 0.0;
        for (int i = 1; i < body_rows_; ++i) {
            const int row = body_[static_cast<std::size_t>(i)];
            if (is_empty(row, left_)) {
                return;
            }
            const cell_figure figure = reading_of(row, left_);
            if (!figure.whole) {
                return;
            }
            if (i == 1) {
                if (figure.with_point != 0.0 && figure.with_point != 1.0) {
                    return;
                }
                expected = figure.with_point;
            } else if (figure.with_point != expected) {
                return;
            }
            expected += 1.0;
        }
        first_column_ = left_ + 1;
    }

    void find_labels()
    {
        const int top = body_[0];
        header_ = are_labels(true, top, first_column_ + 1, width_);
        label_column_ = are_labels(false, first_column_, 1, body_rows_);
        if (!header_) {
            label_column_ = are_labels(false, first_column_, 0, body_rows_);
        }
        if (!label_column_) {
            header_ = are_labels(true, top, first_column_, width_);
        }
        if (body_rows_ == 1) {
            header_ = false;
        }
        // Read as written, the years may stand in the last column.
        if (years_as_written_ && !label_column_ && body_rows_ > 1 && width_ - first_column_ > 1 &&
            has_no_words(false, width_ - 1, header_ ? 1 : 0, body_rows_) &&
            are_labels(false, width_ - 1, header_ ? 1 : 0, body_rows_)) {
            label_column_ = true;
            label_at_end_ = true;
        }
        label_index_ = label_at_end_ ? width_ - 1 : first_column_;
    }

    // Whether the cells of a row (`along_row`) or column from `first` to
    // before `end` hold no word: labels only by being figures in a run.
    bool has_no_words(bool along_row, int fixed, int first, int end) const
    {
        for (int i = first; i < end; ++i) {
            const int row = along_row ? fixed : body_[static_cast<std::size_t>(i)];
            const int column = along_row ? i : fixed;
            if (is_word(row, column)) {
                return false;
            }
        }
        return true;
    }

    // A header row or label column of figures alone (0 to 29, 1 to 15,
    // years) where there is no room for it: when the labels leave too few
    // figures for a table, and reading those figures as data instead gives
    // one, as the one reading that does, they are data.
    void read_figure_labels_as_data()
    {
        const int columns = width_ - first_column_;
        if ((!header_ && !label_column_) || label_at_end_) {
            return;
        }
        if (could_be_a_table(columns - (label_column_ ? 1 : 0), body_rows_ - (header_ ? 1 : 0))) {
            return;
        }
        const int top = body_[0];
        const bool header_figures =
            header_ && has_no_words(true, top, first_column_ + (label_column_ ? 1 : 0), width_);
        const bool column_figures =
            label_column_ && has_no_words(false, first_column_, header_ ? 1 : 0, body_rows_);
        int readings = 0;
        bool keep_header = header_;
        bool keep_column = label_column_;
        for (const bool drop_header : {false, true}) {
            for (const bool drop_column : {false, true}) {
                if ((!drop_header && !drop_column) || (drop_header && !header_figures) ||
                    (drop_column && !column_figures)) {
                    continue;
                }
                const bool header = header_ && !drop_header;
                const bool column = label_column_ && !drop_column;
                // The label that stays takes in the corner cell.
                if ((header && drop_column && !are_labels(true, top, first_column_, width_)) ||
                    (column && drop_header && !are_labels(false, first_column_, 0, body_rows_))) {
                    continue;
                }
                if (is_table_shape(columns - (column ? 1 : 0), body_rows_ - (header ? 1 : 0))) {
                    ++readings;
                    keep_header = header;
                    keep_column = column;
                }
            }
        }
        if (readings == 1) {
            header_ = keep_header;
            label_column_ = keep_column;
        }
    }

    std::ostream& message(int row, int column)
    {
        reading_place place = input_;
        const auto r = static_cast<std::size_t>(row);
        place.line = cell(row, column).line != 0 ? cell(row, column).line : grid_.origin.lines[r];
        place.sheet = grid_.origin.sheet_name;
        place.column = column;
        place.row = grid_.origin.row_numbers[r];
        return start_reading_message(errors_, place);
    }

    std::ostream& whole_sheet_message()
    {
        reading_place place;
        place.file_name = input_.file_name;
        place.sheet = grid_.origin.sheet_name;
        return start_reading_message(errors_, place);
    }

    void write_table_shapes()
    {
        errors_ << "; a table is " << year_count << " years by " << state_count << " states, or "
                << state_count << " states by " << year_count << " years" << std::endl;
    }

    figure_value& value_of(int row, int column)
    {
        return work_.values[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }

    // The message of an empty cell where a figure is needed.
    void write_empty_cell(int row, int column)
    {
        const auto r = static_cast<std::size_t>(row);
        if (static_cast<std::uint32_t>(column) >= grid_.origin.fields[r]) {
            // Counted from the table's first column.
            const auto written = static_cast<int>(grid_.origin.fields[r]);
            const int fields = written > left_ ? written - left_ : 0;
            message(row, column) << "row " << grid_.origin.row_numbers[r] << " ends after "
                                 << fields << " field" << (fields == 1 ? "" : "s") << ", but row "
                                 << grid_.origin.row_numbers[static_cast<std::size_t>(body_[0])]
                                 << " has " << width_ - left_ << std::endl;
        } else {
            message(row, column) << "the cell is empty, where a figure is needed" << std::endl;
        }
    }

    // The message of a cell that reads as a figure neither way.
    void write_no_figure(int row, int column, const cell_figure& figure)
    {
        const std::string_view text = text_of(row, column);
        message(row, column);
        write_quoted(errors_, text, false);
        if (figure.point == figure_reading::out_of_range ||
            figure.comma == figure_reading::out_of_range) {
            errors_ << " is out of the range of a double" << std::endl;
            return;
        }
        errors_ << " is not a number";
        const std::string_view before_minus = figure_before_a_minus(text);
        if (!before_minus.empty()) {
            write_minus_after(before_minus);
        } else if (figure.percent) {
            errors_ << " (a percentage; give the figure itself)";
        } else if (figure.mixed_scripts[1] != nullptr) {
            errors_ << " (its digits are of two scripts, " << figure.mixed_scripts[0] << " and "
                    << figure.mixed_scripts[1] << ")";
        } else if (has_separator_between_digits(text)) {
            errors_ << " (digits are grouped in threes between separators)";
        }
        errors_ << std::endl;
    }

    // The message of a figure whose decimal mark, `shown`, is not the one
    // that the figure settled_by_ showed.
    void write_marks_disagree(int row, int column, decimal_mark shown)
    {
        message(row, column);
        write_quoted(errors_, text_of(row, column), false);
        errors_ << " has a decimal " << (shown == decimal_mark::point ? "point" : "comma")
                << ", but ";
        write_cell_name(errors_, settled_by_.column,
                        grid_.origin.row_numbers[static_cast<std::size_t>(settled_by_.row)]);
        errors_ << " (";
        write_quoted(errors_, text_of(settled_by_.row, settled_by_.column), false);
        errors_ << ") has a decimal " << (shown == decimal_mark::point ? "comma" : "point")
                << std::endl;
    }

    bool read_figure_cell(int row, int column)
    {
        figure_value& value = value_of(row, column);
        const grid_cell& c = cell(row, column);
        if (c.kind == cell_kind::empty) {
            write_empty_cell(row, column);
            return false;
        }
        const cell_figure figure = reading_of(row, column);
        if (!figure.point_reads() && !figure.comma_reads()) {
            write_no_figure(row, column, figure);
            return false;
        }
        if (mark_given_) {
            return read_with_given_mark(row, column, figure);
        }
        value.with_point = figure.with_point;
        value.with_comma = figure.with_comma;
        value.point_reads = figure.point_reads();
        value.comma_reads = figure.comma_reads();
        value.point_decimals =
            static_cast<std::int8_t>(figure.point_decimals > 100 ? 100 : figure.point_decimals);
        value.comma_decimals =
            static_cast<std::int8_t>(figure.comma_decimals > 100 ? 100 : figure.comma_decimals);
        if (value.point_reads && value.comma_reads) {
            if (bits_of(value.with_point) != bits_of(value.with_comma)) {
                if (!ambiguous_.noted) {
                    ambiguous_ = {true, row, column};
                }
                // Three digits after the one separator, a comma or a full stop.
                const bool by_comma = value.comma_decimals == 3 && value.point_decimals == 0;
                noted_cell& grouped = by_comma ? grouped_by_comma_ : grouped_by_point_;
                if (!grouped.noted) {
                    grouped = {true, row, column};
                }
                ++(by_comma ? grouped_by_commas_ : grouped_by_points_);
                return true;
            }
            if (!is_short_whole_number(row, column, figure)) {
                only_grouped_whole_numbers_ = false;
                alike_short_whole_numbers_ = false;
            } else {
                any_short_whole_number_ = true;
            }
            return true;
        }
        only_grouped_whole_numbers_ = false;
        ++one_way_;
        const decimal_mark shown = value.point_reads ? decimal_mark::point : decimal_mark::comma;
        if (mark_ == decimal_mark::unknown) {
            mark_ = shown;
            settled_by_ = {true, row, column};
            return true;
        }
        if (mark_ == shown) {
            return true;
        }
        write_marks_disagree(row, column, shown);
        return false;
    }

    // The hint for a figure written with its minus after it.
    void write_minus_after(std::string_view figure)
    {
        errors_ << " (a figure with its minus after it; write the minus first: ";
        std::array<char, longest_figure_text + 1> negative{};
        negative[0] = '-';
        figure.copy(negative.data() + 1, figure.size());
        write_quoted(errors_, {negative.data(), figure.size() + 1}, false);
        errors_ << ")";
    }

    // Keeps the figure as the given mark reads it, as with_point.
    bool read_with_given_mark(int row, int column, const cell_figure& figure)
    {
        const bool by_point = mark_ == decimal_mark::point;
        const figure_reading reading = by_point ? figure.point : figure.comma;
        if (reading != figure_reading::figure) {
            message(row, column);
            write_quoted(errors_, text_of(row, column), false);
            if (reading == figure_reading::out_of_range) {
                errors_ << " is out of the range of a double" << std::endl;
            } else {
                errors_ << " is not a number with a decimal " << (by_point ? "point" : "comma")
                        << ", as --decimal-mark=" << (by_point ? '.' : ',') << " has it"
                        << std::endl;
            }
            return false;
        }
        figure_value& value = value_of(row, column);
        value.with_point = by_point ? figure.with_point : figure.with_comma;
        value.point_decimals = static_cast<std::int8_t>(
            std::min(by_point ? figure.point_decimals : figure.comma_decimals, 100));
        value.point_reads = true;
        value.comma_reads = false;
        return true;
    }

    bool read_figures()
    {
        for (int i = 0; i < data_row_count_; ++i) {
            for (int j = 0; j < data_column_count_; ++j) {
                if (!read_figure_cell(data_rows_[static_cast<std::size_t>(i)],
                                      data_columns_[static_cast<std::size_t>(j)])) {
                    return false;
                }
            }
        }
        return true;
    }

    // Whether the figures that read two ways are whole numbers grouped in
    // thousands by the very mark that a figure shows to be decimal: every
    // figure that reads alike either way is a whole number of at most three
    // digits, as a sheet that groups its whole numbers writes them, and one
    // at least is; and they are more than the figures that show the mark.
    // A cell typed as text among them shows no decimal mark of the sheet's.
    // Writes the message.
    bool contradicts_grouping()
    {
        const bool by_comma = mark_ == decimal_mark::comma;
        const noted_cell& grouped = by_comma ? grouped_by_comma_ : grouped_by_point_;
        if (!settled_by_.noted || !grouped.noted || !alike_short_whole_numbers_ ||
            !any_short_whole_number_ ||
            (by_comma ? grouped_by_commas_ : grouped_by_points_) <= one_way_) {
            return false;
        }
        const char* const name = mark_ == decimal_mark::comma ? "comma" : "full stop";
        message(settled_by_.row, settled_by_.column);
        write_quoted(errors_, text_of(settled_by_.row, settled_by_.column), false);
        errors_ << " has a decimal " << (mark_ == decimal_mark::comma ? "comma" : "point")
                << ", but ";
        write_cell_name(errors_, grouped.column,
                        grid_.origin.row_numbers[static_cast<std::size_t>(grouped.row)]);
        errors_ << " (";
        write_quoted(errors_, text_of(grouped.row, grouped.column), false);
        errors_ << ") has a " << name
                << " between thousands, as every whole number of the sheet over 999 has ";
        write_decimal_mark_choice(name);
        errors_ << std::endl;
        return true;
    }

    // The way out of figures that could be read two ways.
    void write_decimal_mark_choice(const char* name)
    {
        errors_ << "(say which the " << name << " is with --decimal-mark=. or --decimal-mark=,)";
    }

    bool settle_decimal_mark()
    {
        if (!mark_given_ && mark_ != decimal_mark::unknown && contradicts_grouping()) {
            return false;
        }
        if (mark_ == decimal_mark::unknown && ambiguous_.noted) {
            if (delimiter_ == sheet_delimiter::comma && !only_grouped_whole_numbers_) {
                mark_ = decimal_mark::point;
            } else {
                const std::string_view text = text_of(ambiguous_.row, ambiguous_.column);
                const bool comma = text.find(',') != std::string_view::npos;
                message(ambiguous_.row, ambiguous_.column);
                write_quoted(errors_, text, false);
                errors_ << " could be read two ways, with the " << (comma ? "comma" : "full stop")
                        << " as the decimal mark or between thousands, and no other figure of the "
                           "sheet shows which ";
                write_decimal_mark_choice(comma ? "comma" : "full stop");
                errors_ << std::endl;
                return false;
            }
        }
        // Each figure as the sheet's mark reads it, kept as with_point.
        for (int i = 0; i < data_row_count_; ++i) {
            for (int j = 0; j < data_column_count_; ++j) {
                figure_value& value = value_of(data_rows_[static_cast<std::size_t>(i)],
                                               data_columns_[static_cast<std::size_t>(j)]);
                const bool by_comma =
                    mark_ == decimal_mark::comma ? value.comma_reads : !value.point_reads;
                if (by_comma) {
                    value.with_point = value.with_comma;
                    value.point_decimals = value.comma_decimals;
                }
            }
        }
        return true;
    }

    double figure(int i, int j)
    {
        return value_of(data_rows_[static_cast<std::size_t>(i)],
                        data_columns_[static_cast<std::size_t>(j)])
            .with_point;
    }

    int decimals(int i, int j)
    {
        return value_of(data_rows_[static_cast<std::size_t>(i)],
                        data_columns_[static_cast<std::size_t>(j)])
            .point_decimals;
    }

    // Whether the line `line` of the data (a column when `columns`, else a
    // row) holds the sums of the others, to the decimals that they show.
    bool holds_totals(bool columns, int line)
    {
        const int lines = columns ? data_row_count_ : data_column_count_;
        const int across = columns ? data_column_count_ : data_row_count_;
        bool any_nonzero = false;
        for (int k = 0; k < lines; ++k) {
            double sum = 0.0;
            double magnitude = 0.0;
            int most_decimals = 0;
            for (int m = 0; m < across; ++m) {
                const int i = columns ? k : m;
                const int j = columns ? m : k;
                const double value = figure(i, j);
                const int shown = decimals(i, j);
                most_decimals = shown > most_decimals ? shown : most_decimals;
                if (m != line) {
                    sum += value;
                    magnitude += std::fabs(value);
                }
            }
            const double total = columns ? figure(k, line) : figure(line, k);
            any_nonzero = any_nonzero || total != 0.0;
            const double rounding = 0.5 * std::pow(10.0, -most_decimals) * across;
            if (!(std::fabs(total - sum) <= rounding + 1e-9 * magnitude)) {
                return false;
            }
        }
        return any_nonzero;
    }

    // The header's label of a data column, or the label column's of a data
    // row, if the sheet has one.
    bool line_label(bool columns, int line, std::string_view& text) const
    {
        if (columns && header_) {
            text = text_of(body_[0], data_columns_[static_cast<std::size_t>(line)]);
            return true;
        }
        if (!columns && label_column_) {
            text = text_of(data_rows_[static_cast<std::size_t>(line)], label_index_);
            return true;
        }
        return false;
    }

    void write_line_name(bool columns, int line)
    {
        std::string_view label;
        line_label(columns, line, label);
        write_line_name(
            columns, (columns ? data_columns_ : data_rows_)[static_cast<std::size_t>(line)], label);
    }

    // Names a column or row of the grid, with its label if it has one.
    void write_line_name(bool columns, int index, std::string_view label)
    {
        if (columns) {
            errors_ << "column ";
            write_column_name(errors_, index);
        } else {
            errors_ << "row " << grid_.origin.row_numbers[static_cast<std::size_t>(index)];
        }
        if (!label.empty()) {
            errors_ << " (";
            write_quoted(errors_, label, false);
            errors_ << ")";
        }
    }

    // The notes on the totals left out, once the table has been read.
    void write_totals_notes()
    {
        for (int i = 0; i < totals_left_out_; ++i) {
            const left_out& totals = totals_[static_cast<std::size_t>(i)];
            whole_sheet_message();
            write_line_name(totals.columns, totals.index, totals.label);
            errors_ << " holds the totals; left out" << std::endl;
        }
    }

    // Leaves out a column, then a row, of totals where the data has one
    // more than a table.
    bool leave_out_totals()
    {
        for (const bool columns : {true, false}) {
            const int count = columns ? data_column_count_ : data_row_count_;
            const int other = columns ? data_row_count_ : data_column_count_;
            const bool one_too_many =
                columns ? (is_table_shape(count - 1, other) || is_table_shape(count - 1, other - 1))
                        : is_table_shape(other, count - 1);
            if (!one_too_many) {
                continue;
            }
            int found = -1;
            int candidates = 0;
            for (int line = 0; line < count; ++line) {
                if (holds_totals(columns, line)) {
                    found = found < 0 ? line : found;
                    ++candidates;
                }
            }
            if (candidates == 0) {
                continue;
            }
            if (candidates > 1) {
                whole_sheet_message() << "cannot tell which " << (columns ? "column" : "row")
                                      << " holds the totals: ";
                write_line_name(columns, found);
                errors_ << " and others are each the sum of the rest" << std::endl;
                return false;
            }
            left_out& totals = totals_[static_cast<std::size_t>(totals_left_out_++)];
            totals.columns = columns;
            totals.index = (columns ? data_columns_ : data_rows_)[static_cast<std::size_t>(found)];
            line_label(columns, found, totals.label);
            std::array<int, grid_column_limit>& lines = columns ? data_columns_ : data_rows_;
            int& kept = columns ? data_column_count_ : data_row_count_;
            for (int line = found; line + 1 < kept; ++line) {
                const auto at = static_cast<std::size_t>(line);
                lines[at] = lines[at + 1];
            }
            --kept;
        }
        return true;
    }

    bool refuse_totals_labels()
    {
        for (const bool columns : {true, false}) {
            const int count = columns ? data_column_count_ : data_row_count_;
            for (int line = 0; line < count; ++line) {
                std::string_view label;
                if (line_label(columns, line, label) && is_totals_label(label)) {
                    whole_sheet_message();
                    write_line_name(columns, line);
                    errors_ << " is labelled as totals, but its figures are not the sums of the "
                            << (columns ? "other columns" : "other rows") << std::endl;
                    return false;
                }
            }
        }
        return true;
    }

    bool take_label(int row, int column, table_label& label)
    {
        const std::string_view text = text_of(row, column);
        std::array<char, 32> number{};
        std::string_view shown = text;
        double year = 0.0;
        if (years_as_written_ && cell(row, column).kind == cell_kind::text &&
            year_of(row, column, year)) {
            // A year as the figures are written, `2,001.00`, by its digits.
            const std::to_chars_result written =
                std::to_chars(number.data(), number.data() + number.size(), static_cast<int>(year));
            shown = {number.data(), static_cast<std::size_t>(written.ptr - number.data())};
        } else if (shown.empty() && cell(row, column).kind == cell_kind::number) {
            const std::to_chars_result written = std::to_chars(
                number.data(), number.data() + number.size(), cell(row, column).number);
            shown = {number.data(), static_cast<std::size_t>(written.ptr - number.data())};
        }
        const label_fault fault = check_label(shown, delimiter_ == sheet_delimiter::none, label);
        if (fault == label_fault::none) {
            if (code_page_.empty() || read_script(shown, labels_script_)) {
                return true;
            }
            message(row, column);
            write_quoted(errors_, shown, false);
            errors_ << " is not in letters of one script with the labels before it, as the code "
                       "page "
                    << code_page_
                    << " reads them: the sheet is likely in another code page; name it with "
                       "--encoding=NAME"
                    << std::endl;
            return false;
        }
        message(row, column);
        if (fault == label_fault::empty) {
            errors_ << "the label is empty" << std::endl;
            return false;
        }
        write_quoted(errors_, shown, false);
        switch (fault) {
        case label_fault::not_utf8:
            errors_ << " is not UTF-8 text (if the sheet was saved in a code page, name it with "
                       "--encoding=NAME)";
            break;
        case label_fault::control_character:
            errors_ << " has a control character, which a label may not have";
            // As a byte of another code page reads in this one, often.
            if (!code_page_.empty()) {
                errors_ << ", as the code page " << code_page_
                        << " reads it: the sheet is likely in another code page; name it with "
                           "--encoding=NAME";
            }
            break;
        default:
            errors_ << " is too long for a label (more than " << longest_label << " characters)";
            break;
        }
        errors_ << std::endl;
        return false;
    }

    bool place(production_table& table, table_labels& labels)
    {
        const bool years_down = data_column_count_ == state_count;
        if (header_) {
            for (int j = 0; j < data_column_count_; ++j) {
                const auto at = static_cast<std::size_t>(j);
                if (!take_label(body_[0], data_columns_[at],
                                years_down ? labels.states[at] : labels.years[at])) {
                    return false;
                }
            }
            (years_down ? labels.states_given : labels.years_given) = true;
        }
        if (label_column_) {
            for (int i = 0; i < data_row_count_; ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (!take_label(data_rows_[at], label_index_,
                                years_down ? labels.years[at] : labels.states[at])) {
                    return false;
                }
            }
            (years_down ? labels.years_given : labels.states_given) = true;
        }
        for (int i = 0; i < data_row_count_; ++i) {
            for (int j = 0; j < data_column_count_; ++j) {
                const double value = figure(i, j);
                const auto row = static_cast<std::size_t>(i);
                const auto column = static_cast<std::size_t>(j);
                if (years_down) {
                    table[row][column] = value;
                } else {
                    table[column][row] = value;
                }
            }
        }
        return true;
    }

    const cell_grid& grid_;
    sheet_delimiter delimiter_;
    const reading_place& input_;
    table_workspace& work_;
    std::ostream& errors_;
    // Whether years are labels as people write them, by any steps, as
    // figures are written, or beside a numbered column headed by a word.
    bool years_as_written_;
    bool shape_refused_ = false;
    std::string_view code_page_;
    // The script of the labels so far, where they were in a code page.
    script_reading labels_script_;
    // The rows of the grid that the table spans, less blank ones.
    std::array<int, grid_row_limit> body_{};
    int body_rows_ = 0;
    int width_ = 0;
    // The fields of the table's first row, as written.
    int first_fields_ = 0;
    // The table's first column, and the first of its labels or figures
    // (after an index column).
    int left_ = 0;
    int first_column_ = 0;
    bool header_ = false;
    bool label_column_ = false;
    // Whether the label column is the last, and its column.
    bool label_at_end_ = false;
    int label_index_ = 0;
    std::array<int, grid_column_limit> data_rows_{};
    int data_row_count_ = 0;
    std::array<int, grid_column_limit> data_columns_{};
    int data_column_count_ = 0;
    decimal_mark mark_;
    // Whether mark_ was given, not found from the figures.
    bool mark_given_;
    noted_cell ambiguous_;
    noted_cell settled_by_;
    bool only_grouped_whole_numbers_ = true;
    // The first figure that reads two ways with three digits after a comma,
    // and after a full stop.
    noted_cell grouped_by_comma_;
    noted_cell grouped_by_point_;
    // How many figures read two ways so, and how many read one way only.
    int grouped_by_commas_ = 0;
    int grouped_by_points_ = 0;
    int one_way_ = 0;
    // Whether every figure that reads alike either way is a whole number of
    // at most three digits, and whether there is one.
    bool alike_short_whole_numbers_ = true;
    bool any_short_whole_number_ = false;
    // A column or row of totals left out: its index in the grid.
    struct left_out {
        bool columns = false;
        int index = 0;
        std::string_view label;
    };
    std::array<left_out, 2> totals_{};
    int totals_left_out_ = 0;
};

}  // namespace

bool find_table(const cell_grid& grid, sheet_delimiter delimiter, const sheet_choices& choices,
                const reading_place& input, table_workspace& work, std::ostream& errors,
                production_table& table, table_labels& labels)
{
    table_finder finder(grid, delimiter, choices, input, work, errors, false);
    if (finder.find(table, labels)) {
        return true;
    }
    if (!finder.shape_refused()) {
        return false;
    }
    // Where the grid gives no table, years as people write them may be the
    // labels that leave one: read so when that reading gives a table,
    // first without a word to `errors`.
    std::ostream silent(nullptr);
    table_finder trial(grid, delimiter, choices, input, work, silent, true);
    if (trial.find(table, labels)) {
        table_finder again(grid, delimiter, choices, input, work, errors, true);
        return again.find(table, labels);
    }
    finder.write_shape_message();
    return false;
}
