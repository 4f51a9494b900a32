// Runs the program in a pseudo-terminal with the figures typed in, as a user
// at a console types them, to check that one end of input ends the entry.

#include <string>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal.h"

namespace {

struct typed_case {
    const char* name;
    std::string typed;     // typed after the first prompt, and echoed
    std::string end_keys;  // then typed to end the input
};

void PrintTo(const typed_case& c, std::ostream* out)
{
    *out << c.name;
}

class typed_entry_in_a_terminal : public testing::TestWithParam<typed_case> {};

TEST_P(typed_entry_in_a_terminal, ends_at_the_first_end_of_input)
{
    const typed_case& c = GetParam();
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(PROGRAM_PATH, "production-report", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto ends_with = [](const std::string& end) { return testing::EndsWith(end); };
    const milliseconds patience(10000);

    EXPECT_THAT(read_until(master, "year 1 >>> ", patience), ends_with("year 1 >>> "));
    ASSERT_EQ(write(master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    EXPECT_THAT(read_until(master, as_on_terminal(c.typed), patience),
                ends_with(as_on_terminal(c.typed)));
    ASSERT_EQ(write(master, c.end_keys.data(), c.end_keys.size()),
              static_cast<ssize_t>(c.end_keys.size()));

    // The message comes at once, with no further end of input typed.
    const std::string message = "production-report: line 1: cannot read the figure of year 1, "
                                "state 4: the input ended after 3 of the 450 figures\r\n";
    EXPECT_THAT(read_until(master, message, patience), ends_with(message));

    // Then the closing wait: one key ends the run, with status 1.
    termios during{};
    EXPECT_TRUE(eventually(
        [&] { return tcgetattr(master, &during) == 0 && (during.c_lflag & ECHO) == 0; }, patience))
        << "the program did not wait for a key";
    ASSERT_EQ(write(master, "x", 1), 1);
    int wait_status = 0;
    if (!ends_within(child, wait_status, patience)) {
        FAIL() << "the program did not end";
    }
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1) << wait_status;
    close(master);
}

INSTANTIATE_TEST_SUITE_P(
    keys, typed_entry_in_a_terminal,
    testing::Values(typed_case{"ctrl_d_at_the_start_of_a_line", "1 2 3\n", "\x04"},
                    typed_case{"two_ctrl_d_after_text", "1 2 3", "\x04\x04"}),
    [](const testing::TestParamInfo<typed_case>& info) { return info.param.name; });

// Typed figures are read as words as they come, even where a first line of
// commas would make other input a sheet: the message comes at the line's
// end, with no end of input typed.
TEST(typed_entry_in_a_terminal, reads_a_line_of_commas_as_words)
{
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(PROGRAM_PATH, "production-report", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto ends_with = [](const std::string& end) { return testing::EndsWith(end); };
    const milliseconds patience(10000);
    EXPECT_THAT(read_until(master, "year 1 >>> ", patience), ends_with("year 1 >>> "));
    const std::string typed = "1,2,3\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const std::string message =
        "production-report: line 1: cannot read the figure of year 1, state 1: '1,2,3' is not a "
        "number (figures are separated by white space and written without grouping)\r\n";
    EXPECT_THAT(read_until(master, message, patience), ends_with(message));
    termios during{};
    EXPECT_TRUE(eventually(
        [&] { return tcgetattr(master, &during) == 0 && (during.c_lflag & ECHO) == 0; }, patience))
        << "the program did not wait for a key";
    ASSERT_EQ(write(master, "x", 1), 1);
    int wait_status = 0;
    if (!ends_within(child, wait_status, patience)) {
        FAIL() << "the program did not end";
    }
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1) << wait_status;
    close(master);
}

}  // namespace
