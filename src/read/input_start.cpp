#include "read/input_start.h"

#include <algorithm>
#include <array>
#include <ios>
#include <ostream>

#include "read/figure_reader.h"
#include "read/reading_messages.h"
#include "read/text_decoder.h"
#include "results/production_table.h"
#include "text/held_bytes.h"
#include "text/quoting.h"
#include "text/utf8.h"

namespace {

// The longest word that is read as a figure with a decimal comma.
constexpr std::size_t longest_figure = longest_figure_text;

using traits = std::streambuf::traits_type;

bool is_white_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A word of the first line, by what it would mean as a figure.
enum class word_form {
    figure,
    // Digits grouped in thousands by commas (`1,234`, `1,234.5`) or by full
    // stops with a decimal comma (`1.234,5`, `1.234.567`).
    grouped,
    // A figure with a decimal comma between digits and no grouping (`12,5`).
    decimal_comma,
    other,
};

// Whether `text`, after an optional sign, is 1 to 3 digits and then groups
// of a separator and three digits (at least `least_groups` of them), then
// optionally `mark` and digits.
bool is_grouped(std::string_view text, char separator, char mark, int least_groups)
{
    std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    const std::size_t lead_start = i;
    while (i < text.size() && is_ascii_digit(text[i])) {
        ++i;
    }
    const std::size_t lead = i - lead_start;
    if (lead == 0 || lead > 3 || text[lead_start] == '0') {
        return false;
    }
    int groups = 0;
    while (i + 3 < text.size() && text[i] == separator && is_ascii_digit(text[i + 1]) &&
           is_ascii_digit(text[i + 2]) && is_ascii_digit(text[i + 3]) &&
           (i + 4 == text.size() || !is_ascii_digit(text[i + 4]))) {
        i += 4;
        ++groups;
    }
    if (groups < least_groups) {
        return false;
    }
    if (i < text.size() && text[i] == mark) {
        ++i;
        while (i < text.size() && is_ascii_digit(text[i])) {
            ++i;
        }
    }
    return i == text.size();
}

word_form form_of(std::string_view word)
{
    double value = 0.0;
    if (read_figure(word, value) == figure_reading::figure) {
        return word_form::figure;
    }
    if (is_grouped(word, ',', '.', 1) || is_grouped(word, '.', ',', 2) ||
        (word.find(',') != std::string_view::npos && is_grouped(word, '.', ',', 1))) {
        return word_form::grouped;
    }
    const std::size_t comma = word.find(',');
    const bool between_digits = comma != std::string_view::npos && comma > 0 &&
                                comma + 1 < word.size() && is_ascii_digit(word[comma - 1]) &&
                                is_ascii_digit(word[comma + 1]);
    if (between_digits && word.find('.') == std::string_view::npos &&
        word.size() <= longest_figure) {
        std::array<char, longest_figure> with_point{};
        word.copy(with_point.data(), word.size());
        with_point[comma] = '.';
        if (read_figure({with_point.data(), word.size()}, value) == figure_reading::figure) {
            return word_form::decimal_comma;
        }
    }
    return word_form::other;
}

// Whether the number of fields could be that of a sheet's row.
bool is_row_width(std::size_t fields)
{
    return fields == year_count || fields == year_count + 1 || fields == state_count ||
           fields == state_count + 1;
}

// What a file is by its first bytes, when they are those of a kind of file
// that is no text; or an empty text.
std::string_view kind_of_file(std::string_view start)
{
    struct signature {
        std::string_view bytes;
        std::string_view what;
    };
    static constexpr std::array<signature, 7> signatures{{
        {"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1",
         "an OLE2 compound file, such as an .xls workbook; save it as CSV"},
        {"%PDF-", "a PDF document"},
        {"\x89PNG\r\n\x1a\n", "a PNG image"},
        {"\xff\xd8\xff", "a JPEG image"},
        {"\x1f\x8b", "a gzip-compressed file"},
        {"\x7f"
         "ELF",
         "an executable"},
        {"MZ", "a Windows executable"},
    }};
    for (const signature& s : signatures) {
        if (start.substr(0, s.bytes.size()) == s.bytes) {
            // A text may start with "MZ"; an executable has NUL bytes soon.
            if (s.bytes == "MZ" && start.substr(0, 64).find('\0') == std::string_view::npos) {
                continue;
            }
            return s.what;
        }
    }
    return {};
}

// The likely code page of a line that is not UTF-8: Arabic script, whose
// words are all bytes beyond ASCII, or a Latin one, whose words have a few.
std::string_view likely_code_page(std::string_view line)
{
    std::size_t run = 0;
    for (const char c : line) {
        run = static_cast<unsigned char>(c) >= 0x80 ? run + 1 : 0;
        if (run >= 3) {
            return "windows-1256";
        }
    }
    return "windows-1252";
}

// Whether `line` is UTF-8; a character that the capacity cut short (`cut`)
// at its end is no fault.
bool is_utf8(std::string_view line, bool cut)
{
    for (std::size_t i = 0; i < line.size();) {
        char32_t code_point = 0;
        const std::size_t length = utf8_character(line.substr(i), code_point);
        if (length == 0) {
            return cut && line.size() - i < 4;
        }
        i += length;
    }
    return true;
}

// Finds text in a code page: a line without control characters that is
// not UTF-8.
bool find_code_page(std::string_view line, bool cut, input_finding& finding)
{
    if (is_utf8(line, cut)) {
        return false;
    }
    finding.kind = input_kind::code_page;
    finding.what = likely_code_page(line);
    return true;
}

// Finds input that is no text table by its first line, which is `ascii` or
// not and has `control` characters or not: NUL bytes, or control characters
// beside bytes that are not UTF-8; or else text in a code page.
bool find_no_text(std::string_view line, bool cut, bool ascii, bool control, input_finding& finding)
{
    if (!control) {
        return !ascii && find_code_page(line, cut, finding);
    }
    if (line.find('\0') != std::string_view::npos) {
        finding.kind = input_kind::not_a_table;
        finding.what = "it has NUL bytes";
        return true;
    }
    if (ascii || is_utf8(line, cut)) {
        return false;
    }
    finding.kind = input_kind::not_a_table;
    finding.what = "its first line is neither UTF-8 nor text in a code page";
    return true;
}

// The fields of a line between tabs, up to its last that is not blank.
std::size_t tab_fields(std::string_view line)
{
    std::size_t fields = 1;
    std::size_t tabs = 0;
    for (const char c : line) {
        if (c == '\t') {
            ++tabs;
        } else if (!is_white_space(c)) {
            fields = tabs + 1;
        }
    }
    return fields;
}

// The first line up to a lone CR outside double quotes, which ends a line
// as LF does (Excel's "Macintosh" formats end each with one).
std::string_view up_to_a_lone_carriage_return(std::string_view line)
{
    bool in_quotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        in_quotes = in_quotes != (line[i] == '"');
        if (line[i] == '\r' && !in_quotes && i + 1 < line.size() && line[i + 1] != '\n') {
            return line.substr(0, i + 1);
        }
    }
    return line;
}

}  // namespace

std::string_view input_start::take_first_line()
{
    constexpr std::size_t word_limit = static_cast<std::size_t>(year_count) * state_count;
    std::size_t length = 0;
    std::size_t words = 0;
    bool in_word = false;
    bool in_quotes = false;
    // Blank lines before the first are taken with it, and the first four
    // bytes of UTF-16 (with a NUL) whatever their line breaks.
    bool blank = true;
    bool nul = false;
    try {
        while (length < capacity) {
            const int c = source_->sbumpc();
            if (traits::eq_int_type(c, traits::eof())) {
                break;
            }
            const char byte = traits::to_char_type(c);
            taken_[length++] = byte;
            if (length == 2 && recognise_text_start({taken_.data(), 2}).mark_length == 2) {
                break;
            }
            in_quotes = in_quotes != (byte == '"');
            if (is_white_space(byte)) {
                if (in_word && ++words == word_limit) {
                    break;
                }
                in_word = false;
                if (byte == '\n' && !in_quotes && !blank && (length >= 4 || !nul)) {
                    break;
                }
            } else {
                in_word = true;
                blank = false;
                nul = nul || byte == '\0';
            }
        }
    } catch (...) {
        read_error_ = std::current_exception();
    }
    setg(taken_.data(), taken_.data(), taken_.data() + length);
    return {taken_.data(), length};
}

input_start::int_type input_start::underflow()
{
    if (read_error_) {
        std::exception_ptr error = read_error_;
        read_error_ = nullptr;
        std::rethrow_exception(error);
    }
    // Then on from the source, in the pieces that it holds already, so that
    // nothing is read from the source's own source for it that a reader of
    // the source alone would not have read.
    if (traits::eq_int_type(source_->sgetc(), traits::eof())) {
        return traits::eof();
    }
    const std::size_t moved = take_held_bytes(*source_, taken_.data(), capacity);
    setg(taken_.data(), taken_.data(), taken_.data() + moved);
    return traits::to_int_type(taken_[0]);
}

input_finding classify_input(std::string_view first_line)
{
    input_finding finding;
    const text_start opening = recognise_text_start(first_line.substr(0, 4));
    if (opening.encoding != text_encoding::utf8) {
        finding.kind = input_kind::sheet;
        return finding;
    }
    if (first_line.substr(0, 4) == "PK\x03\x04") {
        finding.kind = input_kind::workbook;
        return finding;
    }
    finding.what = kind_of_file(first_line);
    if (!finding.what.empty()) {
        finding.kind = input_kind::not_a_table;
        return finding;
    }
    std::string_view line = first_line.substr(opening.mark_length);
    bool has_tab = false;
    bool has_semicolon = false;
    bool has_comma = false;
    bool ascii = true;
    bool control = false;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (static_cast<unsigned char>(byte - 0x20) < 0x5f) {
            has_semicolon = has_semicolon || c == ';';
            has_comma = has_comma || c == ',';
            continue;
        }
        has_tab = has_tab || c == '\t';
        ascii = ascii && byte < 0x80;
        control = control || (byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7f;
    }
    if (find_no_text(line, first_line.size() == input_start::capacity, ascii, control, finding)) {
        return finding;
    }
    // The words, by form: all figures, or the first that is not one.
    bool all_foreign_figures = true;
    bool found = false;
    std::size_t words = 0;
    std::size_t start = 0;
    while (start < line.size()) {
        if (is_white_space(line[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < line.size() && !is_white_space(line[end])) {
            ++end;
        }
        const std::string_view word = line.substr(start, end - start);
        const word_form form = form_of(word);
        all_foreign_figures = all_foreign_figures && form != word_form::other;
        if (form != word_form::figure && !found) {
            found = true;
            finding.word = word;
            finding.word_index = words;
        }
        ++words;
        start = end;
    }
    if (!found) {
        // Figures between tabs, as many in the first row as a table's row
        // has: a sheet, read by its shape.
        if (has_tab && is_row_width(tab_fields(up_to_a_lone_carriage_return(line)))) {
            finding.kind = input_kind::sheet;
        }
        return finding;
    }
    if (has_tab) {
        finding.kind = input_kind::sheet;
        return finding;
    }
    if (!has_comma && !has_semicolon) {
        return finding;
    }
    if (has_semicolon || !all_foreign_figures) {
        finding.kind = input_kind::sheet;
        return finding;
    }
    if (form_of(finding.word) != word_form::grouped) {
        return finding;
    }
    std::size_t commas = 0;
    for (const char c : finding.word) {
        commas += c == ',' ? 1 : 0;
    }
    const bool could_be_a_row =
        words == 1 && finding.word.find('.') == std::string_view::npos && is_row_width(commas + 1);
    finding.kind = could_be_a_row ? input_kind::undecided : input_kind::grouped_figures;
    return finding;
}

void report_unreadable_start(const input_finding& finding, std::string_view file_name,
                             std::ostream& errors)
{
    reading_place place;
    place.file_name = file_name;
    switch (finding.kind) {
    case input_kind::workbook:
        start_reading_message(errors, place)
            << "a spreadsheet workbook; save it as CSV" << std::endl;
        return;
    case input_kind::not_a_table:
        start_reading_message(errors, place)
            << "not a text table (" << finding.what << ")" << std::endl;
        return;
    case input_kind::code_page:
        place.line = 1;
        start_reading_message(errors, place)
            << "the text is not UTF-8; if it was saved in a code page, name it with "
               "--encoding=NAME (likely --encoding="
            << finding.what << ")" << std::endl;
        return;
    default:
        break;
    }
    place.line = 1;
    start_reading_message(errors, place);
    if (finding.kind == input_kind::undecided) {
        std::size_t fields = 1;
        for (const char c : finding.word) {
            fields += c == ',' ? 1 : 0;
        }
        errors << "cannot tell whether ";
        write_quoted(errors, finding.word, false);
        errors << " is one figure grouped in thousands or a row of " << fields
               << " figures separated by commas (write figures without grouping, or give the "
                  "sheet a header row)"
               << std::endl;
        return;
    }
    errors << "cannot read the figure of year " << finding.word_index / state_count + 1
           << ", state " << finding.word_index % state_count + 1 << ": ";
    write_quoted(errors, finding.word, false);
    errors << " is not a number (the figures look grouped in thousands; write them without "
              "grouping, with a full stop as the decimal point)"
           << std::endl;
}
