#include "data_entry.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct entry {
    bool complete = false;
    production_table table{};
    std::string prompts;
    std::string errors;
    std::string left;  // what remains unread in the input
};

entry enter(const std::string& input)
{
    std::istringstream figures(input);
    std::ostringstream prompts;
    std::ostringstream errors;
    entry result;
    result.complete = enter_table(figures, prompts, errors, result.table);
    result.prompts = prompts.str();
    result.errors = errors.str();
    figures.clear();
    std::getline(figures, result.left, '\0');
    return result;
}

// The figures 1 to `count`, one line per year.
std::string numbered_figures(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += std::to_string(i) + (i % state_count == 0 ? "\n" : " ");
    }
    return text;
}

TEST(data_entry, fills_the_table_year_by_year_and_reads_nothing_after_it)
{
    const entry e = enter(numbered_figures(450) + "451 more");
    ASSERT_TRUE(e.complete) << e.errors;
    for (int year = 0; year < year_count; ++year) {
        for (int state = 0; state < state_count; ++state) {
            EXPECT_EQ(e.table[year][state], year * state_count + state + 1);
        }
    }
    EXPECT_EQ(e.errors, "");
    EXPECT_EQ(e.left, "\n451 more");
}

TEST(data_entry, writes_the_instruction_line_and_one_prompt_per_year)
{
    std::string expected = "please enter the product of states in each year\n";
    for (int year = 1; year <= year_count; ++year) {
        expected += "year " + std::to_string(year) + " >>> ";
    }
    EXPECT_EQ(enter(numbered_figures(450)).prompts, expected);
}

TEST(data_entry, accepts_the_number_forms_of_the_standard_extraction)
{
    const entry e = enter("-12.5 .5 3e2 +7 1E-3 " + numbered_figures(445));
    ASSERT_TRUE(e.complete) << e.errors;
    EXPECT_EQ(e.table[0][0], -12.5);
    EXPECT_EQ(e.table[0][1], 0.5);
    EXPECT_EQ(e.table[0][2], 300);
    EXPECT_EQ(e.table[0][3], 7);
    EXPECT_EQ(e.table[0][4], 0.001);
    EXPECT_EQ(e.table[0][5], 1);
}

TEST(data_entry, stops_at_a_figure_that_is_not_a_number)
{
    struct bad {
        std::string input;
        std::string message;
    };
    const bad cases[] = {
        // A read stops where the text stops forming a number: 0x10 is 0, then x10.
        {"0x10", "line 1: cannot read the figure of year 1, state 2: 'x10' is not a number"},
        {"1 2\n\n\n  -", "line 4: cannot read the figure of year 1, state 3: '-' is not a number"},
        {"1\n2\n\n", "line 3: cannot read the figure of year 1, state 3: "
                     "the input ended after 2 of the 450 figures"},
        {numbered_figures(59) + " -1e999 9", "line 2: cannot read the figure of year 2, state 30: "
                                             "'-1e999' is out of the range of a double"},
        {"1.5e+x", "line 1: cannot read the figure of year 1, state 1: '1.5e+x' is not a number"},
        {",", "line 1: cannot read the figure of year 1, state 1: "
              "',' is not a number (the decimal point is a full stop)"},
        {"4 a\x01\x1b[2J", "line 1: cannot read the figure of year 1, state 2: "
                           "'a\\x01\\x1b[2J' is not a number"},
        {std::string(41, 'z'), "line 1: cannot read the figure of year 1, state 1: '" +
                                   std::string(40, 'z') + "...' is not a number"},
    };
    for (const bad& c : cases) {
        const entry e = enter(c.input);
        EXPECT_FALSE(e.complete) << c.input;
        EXPECT_EQ(e.errors, "production-report: " + c.message + "\n") << c.input;
    }
}

TEST(data_entry, stores_the_number_before_a_decimal_comma)
{
    const entry e = enter("1,5");
    EXPECT_FALSE(e.complete);
    EXPECT_EQ(e.table[0][0], 1);
}

TEST(data_entry, stops_without_reading_when_prompts_cannot_be_written)
{
    std::istringstream figures(numbered_figures(450));
    std::ostringstream prompts;
    prompts.setstate(std::ios::badbit);
    std::ostringstream errors;
    production_table table{};
    EXPECT_FALSE(enter_table(figures, prompts, errors, table));
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(figures.tellg(), 0);
}

}  // namespace
