// Runs the built program as a separate process, with no controlling
// terminal, and checks its output byte for byte.

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "prompt_text.h"

namespace {

const std::string fixtures = FIXTURE_DIR;

// `count` figures: 1 2 3 ..., ten to a line.
std::string figures(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += std::to_string(i) + (i % 10 == 0 ? "\n" : " ");
    }
    return text;
}

class same_table_any_layout : public testing::TestWithParam<const char*> {};

TEST_P(same_table_any_layout, gives_the_expected_report)
{
    const program_run run = run_program_on_file(fixtures + "/" + GetParam());
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, read_file(fixtures + "/grid.expected"));
}

INSTANTIATE_TEST_SUITE_P(grid, same_table_any_layout,
                         testing::Values("grid_rows.txt", "grid_one_line.txt",
                                         "grid_one_per_line.txt", "grid_no_final_newline.txt"));

TEST(example_table, gives_its_expected_report)
{
    const program_run run = run_program_on_file(EXAMPLE_DIR "/wheat.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, read_file(EXAMPLE_DIR "/wheat.expected"));
}

struct bad_input {
    const char* name;
    std::string input;
    int prompted_years;  // prompts written before the failure
    std::string message;
};

void PrintTo(const bad_input& c, std::ostream* out)
{
    *out << c.name;
}

class bad_input_fails : public testing::TestWithParam<bad_input> {};

TEST_P(bad_input_fails, with_status_1_a_message_and_no_report)
{
    const bad_input& c = GetParam();
    const program_run run = run_program_on_text(c.input);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, prompts_up_to(c.prompted_years));
    EXPECT_EQ(run.err, "production-report: " + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    cases, bad_input_fails,
    testing::Values(
        bad_input{"empty", "", 1,
                  "line 1: cannot read the figure of year 1, state 1: "
                  "the input ended after 0 of the 450 figures"},
        bad_input{"only_100_figures", figures(100), 4,
                  "line 10: cannot read the figure of year 4, state 11: "
                  "the input ended after 100 of the 450 figures"},
        bad_input{"word", figures(36) + "abc 5\n", 2,
                  "line 4: cannot read the figure of year 2, state 7: 'abc' is not a number"},
        bad_input{"decimal_comma", "1,5 2 3\n", 1,
                  "line 1: cannot read the figure of year 1, state 1: "
                  "'1,5' is not a number (the decimal point is a full stop)"},
        bad_input{"unit_after_the_last_figure_of_a_year", figures(89) + "12kg 5\n", 3,
                  "line 9: cannot read the figure of year 3, state 30: '12kg' is not a number"},
        bad_input{"grouped_last_figure", figures(449) + "1,848.8\n", 15,
                  "line 45: cannot read the figure of year 15, state 30: '1,848.8' is not a "
                  "number (figures are separated by white space and written without grouping)"},
        bad_input{"decimal_comma_in_the_last_figure", figures(449) + "1848,8", 15,
                  "line 45: cannot read the figure of year 15, state 30: "
                  "'1848,8' is not a number (the decimal point is a full stop)"},
        bad_input{"unit_after_the_last_figure", figures(449) + "1848.8t\n", 15,
                  "line 45: cannot read the figure of year 15, state 30: "
                  "'1848.8t' is not a number"},
        bad_input{"range", "1 1-2 3\n", 1,
                  "line 1: cannot read the figure of year 1, state 2: '1-2' is not a number"},
        bad_input{"thousands_separator", "1,234.5\n", 1,
                  "line 1: cannot read the figure of year 1, state 1: '1,234.5' is not a number "
                  "(the figures look grouped in thousands; write them without grouping, with a "
                  "full stop as the decimal point)"},
        // A comma in the first line makes a sheet, here one of the wrong shape.
        bad_input{"comma_separated_values", "2151.3,598.3\n", 0,
                  "standard input: 1 row of 2 fields; a table is 15 years by 30 states, or 30 "
                  "states by 15 years"},
        bad_input{"word_too_long", "1 " + std::string(1001, '1'), 1,
                  "line 1: cannot read the figure of year 1, state 2: '" + std::string(40, '1') +
                      "...' is too long to be a figure (more than 1000 characters)"},
        bad_input{"too_large", figures(300) + "1e400\n", 11,
                  "line 31: cannot read the figure of year 11, state 1: "
                  "'1e400' is out of the range of a double"},
        bad_input{"exponent_without_digits", "7 3e", 1,
                  "line 1: cannot read the figure of year 1, state 2: '3e' is not a number"},
        bad_input{"infinity", figures(449) + "inf\n", 15,
                  "line 45: cannot read the figure of year 15, state 30: 'inf' is not a number"},
        bad_input{"not_a_number", "\n\nnan\n", 1,
                  "line 3: cannot read the figure of year 1, state 1: 'nan' is not a number"}),
    [](const testing::TestParamInfo<bad_input>& info) { return info.param.name; });

// The lines of the example table, one year each, without their line ends.
std::vector<std::string> example_lines()
{
    std::vector<std::string> lines;
    const std::string text = read_file(EXAMPLE_DIR "/wheat.txt");
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The `index`th word of `line`, counted from 0.
std::string word_of(const std::string& line, int index)
{
    std::istringstream words(line);
    std::string word;
    for (int i = 0; i <= index; ++i) {
        words >> word;
    }
    return word;
}

TEST(table_layout, a_figure_after_the_table_fails_without_a_report)
{
    const std::vector<std::string> lines = example_lines();
    ASSERT_EQ(lines.size(), 15U);
    const auto joined = [](const std::vector<std::string>& rows) {
        std::string text;
        for (const std::string& row : rows) {
            text += row + "\n";
        }
        return text;
    };
    std::vector<std::string> year_column;
    std::vector<std::string> total_column;
    for (std::size_t year = 0; year < lines.size(); ++year) {
        year_column.push_back(std::to_string(2011 + year) + " " + lines[year]);
        total_column.push_back(lines[year] + " 60000.5");
    }
    // Of a row of totals only the first is read: state 1's, 36359.1.
    std::vector<std::string> totals_row = lines;
    totals_row.push_back("36359.1 9999.9 8888.8");
    std::vector<std::string> second_table = lines;
    second_table.push_back("");
    second_table.insert(second_table.end(), lines.begin(), lines.end());
    const std::string causes = " follows the 450 figures of the table (a year or a total column, "
                               "a row of totals or a second table?)";
    struct layout {
        const char* name;
        std::string input;
        std::string message;
    };
    // 14 lines of 31 words hold 434: word 451 is the 17th of line 15, its
    // 16th figure with a year in front, its 17th with a total at the end.
    const layout cases[] = {
        {"year_column", joined(year_column), "line 15: '" + word_of(lines[14], 15) + "'" + causes},
        {"total_column", joined(total_column),
         "line 15: '" + word_of(lines[14], 16) + "'" + causes},
        {"row_of_totals", joined(totals_row), "line 16: '36359.1'" + causes},
        {"second_table", joined(second_table), "line 17: '" + word_of(lines[0], 0) + "'" + causes},
    };
    for (const layout& c : cases) {
        const program_run run = run_program_on_text(c.input);
        EXPECT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, prompts_up_to(15)) << c.name;
        EXPECT_EQ(run.err, "production-report: " + c.message + "\n") << c.name;
    }
    // A word that is not a figure, after the table, is no part of it.
    const program_run noted = run_program_on_text(joined(lines) + "harvest of 2025: 1.5\n");
    EXPECT_EQ(noted.status, 0);
    EXPECT_EQ(noted.err, "");
    EXPECT_EQ(noted.out, read_file(EXAMPLE_DIR "/wheat.expected"));
}

TEST(byte_order_mark, at_the_start_of_the_input_is_skipped)
{
    const program_run run =
        run_program_on_text("\xef\xbb\xbf" + read_file(fixtures + "/grid_rows.txt"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, read_file(fixtures + "/grid.expected"));
}

TEST(unreadable_input, fails_with_status_1_and_says_why)
{
    struct unreadable {
        const char* name;
        int input_fd;
        std::string message;
    };
    const int directory = open("/", O_RDONLY);
    const int write_only = open("/dev/null", O_WRONLY);
    ASSERT_GE(directory, 0);
    ASSERT_GE(write_only, 0);
    const unreadable cases[] = {
        {"directory", directory, "Is a directory"},
        {"closed", -1, "Bad file descriptor"},
        {"write_only", write_only, "Bad file descriptor"},
    };
    for (const unreadable& c : cases) {
        const program_run run = run_program_on_descriptor(c.input_fd);
        EXPECT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, prompts_up_to(1)) << c.name;
        EXPECT_EQ(run.err, "production-report: cannot read standard input: " + c.message + "\n")
            << c.name;
    }
    close(directory);
    close(write_only);
}

struct command_case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;  // standard input
    int status;
    testing::Matcher<std::string> out;
    std::string err;
    bool reads_input;  // whether standard input is read at all
};

void PrintTo(const command_case& c, std::ostream* out)
{
    *out << c.name;
}

class command_line_run : public testing::TestWithParam<command_case> {};

TEST_P(command_line_run, gives_the_status_and_the_output_expected)
{
    const command_case& c = GetParam();
    const program_run run = run_program_on_text(c.input, c.arguments);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    if (!c.reads_input) {
        EXPECT_EQ(run.input_offset, 0) << "standard input was read";
    }
}

const std::string table_file = fixtures + "/grid_rows.txt";
const std::string bad_file = fixtures + "/bad_figure.txt";
const std::string missing_file = fixtures + "/no_such_table.txt";
const std::string try_help = "Try 'production-report --help' for more information.\n";
const std::string version_line = "production-report " PRODUCTION_REPORT_VERSION "\n";

testing::Matcher<std::string> is_the_help()
{
    using testing::HasSubstr;
    return testing::AllOf(testing::StartsWith("Usage: production-report [OPTION]... [FILE]\n"),
                          HasSubstr("standard input"), HasSubstr("-h, --help "),
                          HasSubstr("  --version "), HasSubstr("  html  "),
                          HasSubstr("--format=html -o wheat.html"), HasSubstr("Exit status"));
}

INSTANTIATE_TEST_SUITE_P(
    arguments, command_line_run,
    testing::Values(
        command_case{"help", {"--help"}, "1 2 3", 0, is_the_help(), "", false},
        command_case{"help_abbreviated_after_an_operand",
                     {"table.txt", "--he"},
                     "1 2 3",
                     0,
                     is_the_help(),
                     "",
                     false},
        command_case{"short_help", {"-h"}, "1 2 3", 0, is_the_help(), "", false},
        command_case{
            "help_before_version", {"--help", "--version"}, "1 2 3", 0, is_the_help(), "", false},
        command_case{"version", {"--version"}, "1 2 3", 0, testing::Eq(version_line), "", false},
        command_case{"version_before_help",
                     {"--version", "-h"},
                     "1 2 3",
                     0,
                     testing::Eq(version_line),
                     "",
                     false},
        command_case{"csv_format",
                     {"--format=csv", table_file},
                     "1 2 3",
                     0,
                     testing::StartsWith("measure,year,state,value\r\nfigure,1,1,1\r\n"
                                         "figure,1,2,2\r\n"),
                     "",
                     false},
        command_case{"json_format_abbreviated_with_its_argument_apart",
                     {"--fo", "json", table_file},
                     "1 2 3",
                     0,
                     testing::StartsWith("{\n  \"year_labels\": [\"1\", \"2\", "),
                     "",
                     false},
        command_case{"last_format_wins",
                     {"--format=json", "--format=text", table_file},
                     "1 2 3",
                     0,
                     testing::Eq(read_file(fixtures + "/grid.expected")),
                     "",
                     false},
        command_case{"unknown_format",
                     {"--format=xml", table_file},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: invalid argument 'xml' for '--format'\n"
                     "Valid arguments are: 'text' 'csv' 'json' 'html' 'xlsx'\n" +
                         try_help,
                     false},
        command_case{"unknown_encoding",
                     {"--encoding=klingon-1", table_file},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: invalid argument 'klingon-1' for '--encoding'\n"
                     "Valid arguments are the code pages that iconv names, such as "
                     "'windows-1252', 'windows-1256' and 'iso-8859-1'\n" +
                         try_help,
                     false},
        command_case{"unknown_decimal_mark",
                     {"--decimal-mark=;", table_file},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: invalid argument ';' for '--decimal-mark'\n"
                     "Valid arguments are: '.' ','\n" +
                         try_help,
                     false},
        // Words have a decimal point: the option can only agree with it.
        command_case{"decimal_point_for_words",
                     {"--decimal-mark", ".", table_file},
                     "1 2 3",
                     0,
                     testing::Eq(read_file(fixtures + "/grid.expected")),
                     "",
                     false},
        command_case{"decimal_comma_for_words",
                     {"--dec=,", table_file},
                     "1 2 3",
                     1,
                     testing::Eq(prompts_up_to(0)),
                     "production-report: " + table_file +
                         ": --decimal-mark=, gives the decimal mark of a sheet's figures, but the "
                         "figures are separated by white space, which have a decimal point\n",
                     false},
        command_case{"byte_that_the_code_page_lacks",
                     {"--encoding=windows-1252"},
                     "1 2 \x81\n",
                     1,
                     testing::Eq(prompts_up_to(1)),
                     "production-report: cannot read standard input: a byte is no character of "
                     "the code page that --encoding names\n",
                     true},
        command_case{"encoding_of_ascii_figures_changes_nothing",
                     {"--enc=iso-8859-1", table_file},
                     "1 2 3",
                     0,
                     testing::Eq(read_file(fixtures + "/grid.expected")),
                     "",
                     false},
        command_case{"format_without_its_argument",
                     {table_file, "--format"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: option '--format' requires an argument\n" + try_help,
                     false},
        command_case{"output_without_its_argument",
                     {"-o"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: option requires an argument -- 'o'\n" + try_help,
                     false},
        command_case{"double_dash_before_a_name_with_a_dash",
                     {"--", "-odd.txt"},
                     "1 2 3",
                     1,
                     testing::Eq(""),
                     "production-report: -odd.txt: No such file or directory\n",
                     false},
        command_case{"file",
                     {table_file},
                     "1 2 3",
                     0,
                     testing::Eq(read_file(fixtures + "/grid.expected")),
                     "",
                     false},
        command_case{"dash_for_standard_input",
                     {"-"},
                     read_file(table_file),
                     0,
                     testing::Eq(read_file(fixtures + "/grid.expected")),
                     "",
                     true},
        command_case{"double_dash_then_file",
                     {"--", table_file},
                     "1 2 3",
                     0,
                     testing::Eq(read_file(fixtures + "/grid.expected")),
                     "",
                     false},
        command_case{"missing_file",
                     {missing_file},
                     "1 2 3",
                     1,
                     testing::Eq(""),
                     "production-report: " + missing_file + ": No such file or directory\n",
                     false},
        // A name that the shell would split or expand is quoted, as GNU
        // tools quote it.
        command_case{"missing_file_with_a_space",
                     {"/no such dir/table.txt"},
                     "1 2 3",
                     1,
                     testing::Eq(""),
                     "production-report: '/no such dir/table.txt': No such file or directory\n",
                     false},
        command_case{"long_option_without_a_name",
                     {"--=csv", table_file},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: unrecognized option '--=csv'\n" + try_help,
                     false},
        command_case{"dash_after_a_file",
                     {table_file, "-"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: extra operand '-'\n" + try_help,
                     false},
        // A name here, as on any system but Windows.
        command_case{"slash_question_mark",
                     {"/?"},
                     "1 2 3",
                     1,
                     testing::Eq(""),
                     "production-report: '/?': No such file or directory\n",
                     false},
        command_case{"missing_file_named_empty",
                     {""},
                     "1 2 3",
                     1,
                     testing::Eq(""),
                     "production-report: '': No such file or directory\n",
                     false},
        command_case{"directory_as_file",
                     {fixtures},
                     "1 2 3",
                     1,
                     testing::Eq(prompts_up_to(1)),
                     "production-report: " + fixtures + ": Is a directory\n",
                     false},
        command_case{"bad_figure_in_file",
                     {bad_file},
                     "1 2 3",
                     1,
                     testing::Eq(prompts_up_to(1)),
                     "production-report: " + bad_file +
                         ":2: cannot read the figure of year 1, state 5: 'abc' is not a number\n",
                     false},
        command_case{"html_page",
                     {"--format=html", table_file},
                     "1 2 3",
                     0,
                     testing::AllOf(testing::StartsWith("<!DOCTYPE html>\n"),
                                    testing::HasSubstr("<table class=\"heat-map\">"),
                                    testing::EndsWith("</html>\n")),
                     "",
                     false},
        command_case{"html_page_from_an_abbreviated_option",
                     {"--fo", "html", "-"},
                     read_file(table_file),
                     0,
                     testing::AllOf(testing::StartsWith("<!DOCTYPE html>\n"),
                                    testing::Not(testing::HasSubstr("year 1 >>>"))),
                     "",
                     true},
        command_case{"unknown_option",
                     {"--bogus"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: unrecognized option '--bogus'\n" + try_help,
                     false},
        command_case{"unknown_short_option",
                     {"-x"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: invalid option -- 'x'\n" + try_help,
                     false},
        command_case{"option_with_an_argument",
                     {"--version=2"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: option '--version' doesn't allow an argument\n" + try_help,
                     false},
        command_case{"three_operands",
                     {table_file, "second.txt", "third.txt"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: extra operand 'second.txt'\n" + try_help,
                     false},
        command_case{"two_operands",
                     {table_file, "other.txt"},
                     "1 2 3",
                     2,
                     testing::Eq(""),
                     "production-report: extra operand 'other.txt'\n" + try_help,
                     false}),
    [](const testing::TestParamInfo<command_case>& info) { return info.param.name; });

// The example table kept as spreadsheets export it: the report is the very
// text of the same table given as words, from the file and from standard
// input alike.
class example_sheet : public testing::TestWithParam<const char*> {};

TEST_P(example_sheet, gives_the_report_of_the_same_table_as_words)
{
    const std::string expected = read_file(EXAMPLE_DIR "/wheat.expected");
    const std::string sheet = GetParam();
    const program_run from_input = run_program_on_file(sheet);
    EXPECT_EQ(from_input.status, 0);
    EXPECT_EQ(from_input.err, "");
    EXPECT_EQ(from_input.out, expected);
    const program_run from_file = run_program_on_text("", {sheet});
    EXPECT_EQ(from_file.status, 0);
    EXPECT_EQ(from_file.err, "");
    EXPECT_EQ(from_file.out, expected);
}

INSTANTIATE_TEST_SUITE_P(exports, example_sheet,
                         // Commas, grouped thousands in quotes, CRLF, a header row and a year
                         // column; semicolons, decimal commas, a UTF-8 byte-order mark, states
                         // down; Excel's Unicode text: UTF-16 with tabs and a header row.
                         // Workbooks: the example's by LibreOffice, and states down by
                         // LibreOffice and by openpyxl.
                         testing::Values(EXAMPLE_DIR "/wheat.csv",
                                         FIXTURE_DIR "/wheat_states_down.csv",
                                         FIXTURE_DIR "/wheat_unicode_text.txt",
                                         EXAMPLE_DIR "/wheat.xlsx",
                                         FIXTURE_DIR "/workbooks/states_down.ods",
                                         FIXTURE_DIR "/workbooks/states_down.xls",
                                         FIXTURE_DIR "/workbooks/states_down_openpyxl.xlsx"));

// A workbook that holds no table fails with status 1, no output and one
// message that names the file, the sheet and the cell.
TEST(workbook, without_a_table_fails_with_a_message_that_names_the_cell)
{
    const std::string books = FIXTURE_DIR "/workbooks/";
    struct failing {
        std::vector<std::string> arguments;
        std::string message;
    };
    const failing cases[] = {
        {{books + "truth_value_in_table.xlsx"},
         "production-report: " + books +
             "truth_value_in_table.xlsx: sheet 'Wheat': cell D7: 'TRUE' is not a number\n"},
        {{books + "error_in_table.xlsx"},
         "production-report: " + books +
             "error_in_table.xlsx: sheet 'Wheat': cell D7: '#DIV/0!' is not a number\n"},
        // The same as .xls: as gnumeric saves them (a truth value and an error
        // as such) and as LibreOffice does (formulas with their results).
        {{books + "truth_value_in_table_gnumeric.xls"},
         "production-report: " + books +
             "truth_value_in_table_gnumeric.xls: sheet 'Wheat': cell D7: 'TRUE' is not a number\n"},
        {{books + "error_in_table_gnumeric.xls"},
         "production-report: " + books +
             "error_in_table_gnumeric.xls: sheet 'Wheat': cell D7: '#DIV/0!' is not a number\n"},
        {{books + "truth_value_in_table.xls"},
         "production-report: " + books +
             "truth_value_in_table.xls: sheet 'Wheat': cell D7: 'TRUE' is not a number\n"},
        {{books + "error_in_table.xls"},
         "production-report: " + books +
             "error_in_table.xls: sheet 'Wheat': cell D7: '#DIV/0!' is not a number\n"},
        {{"--sheet=Notes", books + "titled.ods"},
         "production-report: " + books +
             "titled.ods: sheet 'Notes': no rows; a table is 15 years by 30 states, or "
             "30 states by 15 years\n"},
        {{"--sheet=Totals", books + "titled.xlsx"},
         "production-report: " + books +
             "titled.xlsx: no sheet is named 'Totals'; the sheets are 'Notes', 'Data'\n"},
        {{"--encoding=windows-1252", EXAMPLE_DIR "/wheat.xlsx"},
         "production-report: " EXAMPLE_DIR
         "/wheat.xlsx: --encoding names the code page of a text, but the input is a workbook\n"},
        {{"--sheet=Data", EXAMPLE_DIR "/wheat.csv"},
         "production-report: " EXAMPLE_DIR
         "/wheat.csv: --sheet names a sheet of a workbook, but the input is not a workbook\n"},
    };
    for (const failing& c : cases) {
        std::vector<std::string> arguments{"--format=csv"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const program_run run = run_program_on_text("", arguments);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
    }
}

// A workbook that opens on a sheet without a table, as LibreOffice's .xls
// of a notes sheet and this program's own workbook (its Summary) do: the
// message names the sheets that hold one, and the option that reads it.
TEST(workbook, opening_on_a_sheet_without_a_table_names_the_sheets_that_hold_one)
{
    const std::string books = FIXTURE_DIR "/workbooks/";
    const std::string no_rows = "no rows; a table is 15 years by 30 states, or 30 states by 15 "
                                "years\n";
    const std::string two = ": sheets 'Wheat' and 'Barley' hold tables of 15 years by 30 states; "
                            "read one with --sheet=NAME\n";
    struct refused {
        std::string book;
        std::string message;
    };
    const refused cases[] = {
        {books + "titled.xls", "production-report: " + books + "titled.xls: sheet 'Notes': " +
                                   no_rows + "production-report: " + books +
                                   "titled.xls: sheet 'Data' holds a table of 15 years by 30 "
                                   "states; read it with --sheet=Data\n"},
        {books + "two_tables.xlsx", "production-report: " + books +
                                        "two_tables.xlsx: sheet 'Summary': " + no_rows +
                                        "production-report: " + books + "two_tables.xlsx" + two},
        {books + "two_tables.ods", "production-report: " + books +
                                       "two_tables.ods: sheet 'Summary': " + no_rows +
                                       "production-report: " + books + "two_tables.ods" + two},
    };
    for (const refused& c : cases) {
        const program_run run = run_program_on_text("", {"--format=csv", c.book});
        EXPECT_EQ(run.status, 1) << c.book;
        EXPECT_EQ(run.out, "") << c.book;
        EXPECT_EQ(run.err, c.message);
    }

    // The program's own workbook, read back as its message says.
    std::string folder = testing::TempDir() + "own_workbook_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string own = folder + "/results.xlsx";
    ASSERT_EQ(
        run_program_on_text("", {"--format=xlsx", "-o", own, EXAMPLE_DIR "/wheat.txt"}).status, 0);
    const program_run refused_run = run_program_on_text("", {own});
    EXPECT_EQ(refused_run.status, 1);
    EXPECT_THAT(refused_run.err,
                testing::EndsWith("production-report: " + own +
                                  ": sheet 'Figures' holds a table of 15 years by 30 states; "
                                  "read it with --sheet=Figures\n"));
    const program_run read_run = run_program_on_text("", {"--sheet=Figures", own});
    EXPECT_EQ(read_run.status, 0) << read_run.err;
    EXPECT_EQ(read_run.out, read_file(EXAMPLE_DIR "/wheat.expected"));
    std::remove(own.c_str());
    rmdir(folder.c_str());
}

// A title row, Persian labels, years as dates shown as years, a totals row
// of formulas and a note row: the report of the example table, with a note
// that the totals are left out, from every kind of workbook.
TEST(titled_workbook, gives_the_report_of_the_table_with_its_totals_left_out)
{
    const std::string expected = read_file(EXAMPLE_DIR "/wheat.expected");
    const std::string books = FIXTURE_DIR "/workbooks/";
    for (const char* name : {"titled.xlsx", "titled.ods", "titled.xls"}) {
        const program_run run = run_program_on_text("", {"--sheet=Data", books + name});
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out, expected) << name;
        EXPECT_EQ(run.err, "production-report: " + books + name +
                               ": sheet 'Data': row 18 ('Total') holds the totals; left out\n");
    }
}

// A workbook gives the same results as its export, labels and all.
TEST(example_workbook, gives_the_json_of_its_export)
{
    const program_run sheet = run_program_on_text("", {"--format=json", EXAMPLE_DIR "/wheat.csv"});
    const program_run workbook =
        run_program_on_text("", {"--format=json", EXAMPLE_DIR "/wheat.xlsx"});
    EXPECT_EQ(workbook.status, 0);
    EXPECT_EQ(workbook.err, "");
    EXPECT_EQ(workbook.out, sheet.out);
}

TEST(example_sheet, gives_its_labels_to_the_json_output)
{
    const program_run run = run_program_on_text("", {"--format=json", EXAMPLE_DIR "/wheat.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, testing::HasSubstr("\"year_labels\": [\"2001\", \"2002\", "));
    EXPECT_THAT(run.out, testing::HasSubstr("\"State 29\", \"State 30\"],\n"));
}

TEST(unwritable_output, fails_with_status_1_and_says_why)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--format=json"}, {"--help"}, {"--version"}}) {
        const program_run run =
            run_program_on_file(fixtures + "/grid_rows.txt", "/dev/full", arguments);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "production-report: write error: No space left on device\n");
    }
}

// The help text is the one that the README shows after its marker line.
TEST(help, is_the_text_the_readme_shows)
{
    const std::string readme = read_file(README_PATH);
    const std::string marker = "<!-- help text -->\n```text\n";
    const std::size_t start = readme.find(marker);
    ASSERT_NE(start, std::string::npos) << "the README has no help text";
    const std::size_t end = readme.find("```\n", start + marker.size());
    ASSERT_NE(end, std::string::npos);
    const program_run run = run_program_on_text("", {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, readme.substr(start + marker.size(), end - start - marker.size()));
}

}  // namespace
