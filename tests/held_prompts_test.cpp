// In-process tests of the prompts of figures that are not typed: held until
// the report, they reach the document with it in one piece, a message still
// follows the prompts written before it, and a document that cannot take
// them gives the write error alone, as when each prompt was flushed.

#include <array>
#include <cstddef>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "prompt_text.h"
#include "run_report.h"

namespace {

// A string buffer that keeps how much it held when it was first flushed.
class flush_noting_buffer : public std::stringbuf {
public:
    std::size_t held_at_first_flush = std::string::npos;

protected:
    int sync() override
    {
        if (held_at_first_flush == std::string::npos) {
            held_at_first_flush = str().size();
        }
        return std::stringbuf::sync();
    }
};

// A document that takes nothing.
class full_buffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

// The figures 1 to `count`, one line for each year.
std::string figures(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += std::to_string(i) + (i % 30 == 0 ? "\n" : " ");
    }
    return text;
}

TEST(held_prompts, reach_the_document_with_the_report_and_no_flush_before_it)
{
    for (const char* input : {"words", "sheet"}) {
        // 1.5 2.5 ...: a first row of whole numbers would pass for a header.
        std::string table;
        for (int i = 1; i <= 450; ++i) {
            table += std::to_string(i) + ".5" + (i % 30 == 0 ? "\n" : " ");
        }
        if (std::string(input) == "sheet") {
            for (char& c : table) {
                c = c == ' ' ? ',' : c;
            }
        }
        std::istringstream in(table);
        flush_noting_buffer document;
        std::ostream out(&document);
        std::ostringstream errors;
        EXPECT_EQ(run_report(in, out, errors), 0) << input;
        EXPECT_EQ(document.held_at_first_flush, document.str().size()) << input;
        const std::string start = prompts_up_to(15) + "1.5\t2.5\t";
        EXPECT_EQ(document.str().substr(0, start.size()), start) << input;
        EXPECT_EQ(errors.str(), "") << input;
    }
}

TEST(held_prompts, come_before_a_message_in_a_stream_that_shows_both)
{
    struct held_case {
        const char* name;
        std::string input;
        std::string shown_first;
    };
    const std::array<held_case, 3> cases{{
        {"a word that is no figure", figures(40) + " x\n", prompts_up_to(2)},
        {"the end of the input", figures(70), prompts_up_to(3)},
        {"a sheet too short", "1,2,3\n4,5,6\n",
         "please enter the product of states in each year\n"},
    }};
    // Two streams on one screen, and one stream for both.
    for (const bool one_stream : {false, true}) {
        for (const auto& c : cases) {
            std::istringstream in(c.input);
            std::stringbuf screen;
            std::ostream out(&screen);
            std::ostream errors(&screen);
            EXPECT_EQ(run_report(in, out, one_stream ? out : errors), 1) << c.name;
            const std::string message = "production-report: ";
            EXPECT_EQ(screen.str().substr(0, c.shown_first.size() + message.size()),
                      c.shown_first + message)
                << c.name << (one_stream ? ", one stream" : "");
        }
    }
}

TEST(held_prompts, that_the_document_cannot_take_give_the_write_error_alone)
{
    std::istringstream in(figures(40) + " x\n");
    full_buffer document;
    std::ostream out(&document);
    std::ostringstream errors;
    EXPECT_EQ(run_report(in, out, errors), 1);
    EXPECT_EQ(errors.str().rfind("production-report: write error: ", 0), 0U) << errors.str();
    EXPECT_EQ(errors.str().find('\n'), errors.str().size() - 1) << errors.str();
}

}  // namespace
