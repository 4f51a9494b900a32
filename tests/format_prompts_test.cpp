// Runs in a terminal with the output elsewhere: typed entry with a machine
// format, where the person typing sees the prompts on the terminal through
// standard error and the output holds only the document; and -o, with which
// nothing waits for a key.

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "terminal.h"

namespace {

const std::string fixtures = FIXTURE_DIR;

TEST(machine_format_typed_in, shows_the_prompts_on_the_terminal_and_writes_only_the_document)
{
    for (const char* format : {"--format=csv", "--format=json"}) {
        char output_path[] = "/tmp/format_prompts_XXXXXX";
        const int output = mkstemp(output_path);
        ASSERT_GE(output, 0);
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Standard input and standard error stay on the terminal.
            if (dup2(output, 1) < 0) {
                _exit(126);
            }
            execl(PROGRAM_PATH, "production-report", format, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output);
        const milliseconds patience(10000);
        const std::string first = "please enter the product of states in each year\r\nyear 1 >>> ";
        EXPECT_THAT(read_until(master, first, patience), testing::EndsWith(first)) << format;

        // Each year's row is typed once its prompt shows; the rows of the
        // grid table are its years.
        const std::string table = read_file(fixtures + "/grid_rows.txt");
        std::size_t start = 0;
        for (int year = 1; year <= 15; ++year) {
            const std::size_t end = table.find('\n', start) + 1;
            const std::string row = table.substr(start, end - start);
            start = end;
            ASSERT_EQ(write(master, row.data(), row.size()), static_cast<ssize_t>(row.size()));
            const std::string next =
                as_on_terminal(row) +
                (year < 15 ? "year " + std::to_string(year + 1) + " >>> " : "");
            EXPECT_THAT(read_until(master, next, patience), testing::EndsWith(next))
                << format << " year " << year;
        }
        // No key wait: the output is not on the screen.
        int wait_status = 0;
        ASSERT_TRUE(ends_within(child, wait_status, patience)) << format;
        EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << format;
        const std::string document = read_file(output_path);
        EXPECT_THAT(document,
                    testing::StartsWith(std::string(format) == "--format=csv"
                                            ? "measure,year,state,value\r\nfigure,1,1,1\r\n"
                                            : "{\n  \"year_labels\": [\"1\", "))
            << format;
        EXPECT_THAT(document, testing::Not(testing::HasSubstr(">>>"))) << format;
        close(master);
        unlink(output_path);
    }
}

TEST(output_to_a_file, ends_without_a_key_wait_in_a_terminal)
{
    char output_path[] = "/tmp/output_to_a_file_XXXXXX";
    const int output = mkstemp(output_path);
    ASSERT_GE(output, 0);
    close(output);
    const std::string table = fixtures + "/grid_rows.txt";
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(PROGRAM_PATH, "production-report", "-o", output_path, table.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int wait_status = 0;
    EXPECT_TRUE(ends_within(child, wait_status, milliseconds(10000))) << "it waited for a key";
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
    EXPECT_EQ(read_file(output_path), read_file(fixtures + "/grid.expected"));
    close(master);
    unlink(output_path);
}

// With the figures in a FILE nobody types them: a terminal on standard
// input and standard error shows no prompt, whatever the format.
TEST(figures_from_a_file, show_no_prompt_on_the_terminal)
{
    const std::string table = fixtures + "/grid_rows.txt";
    for (const char* format : {"--format=text", "--format=csv", "--format=json"}) {
        char output_path[] = "/tmp/figures_from_a_file_XXXXXX";
        const int output = mkstemp(output_path);
        ASSERT_GE(output, 0);
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (dup2(output, 1) < 0) {
                _exit(126);
            }
            execl(PROGRAM_PATH, "production-report", format, table.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output);
        int wait_status = 0;
        ASSERT_TRUE(ends_within(child, wait_status, milliseconds(10000))) << format;
        EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << format;
        // The program has ended: whatever it wrote to the terminal is there.
        EXPECT_EQ(read_for(master, milliseconds(200)), "") << format;
        EXPECT_THAT(read_file(output_path), testing::Not(testing::IsEmpty())) << format;
        close(master);
        unlink(output_path);
    }
}

}  // namespace
