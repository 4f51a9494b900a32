// Runs the program in a pseudo-terminal, as a user at a console would, to
// check the closing key wait: it comes after all output, blocks, does not
// echo, ends on one key, and leaves the terminal as it found it.

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "terminal.h"

namespace {

const std::string fixtures = FIXTURE_DIR;

struct key_case {
    const char* name;
    std::string typed_ahead;  // typed while the report is still being written
    std::string key;          // typed during the wait, unless a signal is sent
    int key_gap_ms;           // between the bytes of the key, as over a slow line
    int sent_signal;          // sent during the wait in place of a key, or 0
    bool exits;               // exits with status 0, else dies by `end_signal`
    int end_signal;
};

void PrintTo(const key_case& c, std::ostream* out)
{
    *out << c.name;
}

class key_wait_in_a_terminal : public testing::TestWithParam<key_case> {};

TEST_P(key_wait_in_a_terminal, ends_on_one_key_and_restores_the_terminal)
{
    const key_case& c = GetParam();
    int start[2];
    ASSERT_EQ(pipe(start), 0);

    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Start only once the test has read the terminal's settings.
        char go = 0;
        close(start[1]);
        const int input = open((fixtures + "/grid_rows.txt").c_str(), O_RDONLY);
        const rlimit no_core_file{0, 0};  // SIGQUIT would dump one
        if (read(start[0], &go, 1) != 1 || input < 0 || dup2(input, 0) < 0 ||
            setrlimit(RLIMIT_CORE, &no_core_file) != 0) {
            _exit(126);
        }
        execl(PROGRAM_PATH, "production-report", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(start[0]);

    // Settings a little off the defaults, to tell restoring from resetting.
    termios before{};
    ASSERT_EQ(tcgetattr(master, &before), 0);
    before.c_cc[VERASE] = 0x08;
    before.c_iflag &= ~static_cast<tcflag_t>(IXON);
    ASSERT_EQ(tcsetattr(master, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(master, &before), 0);
    // A second descriptor on the terminal shows, after the program has
    // ended, what it left unread for the next program.
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);

    if (!c.typed_ahead.empty()) {
        // Keys typed before the program runs wait in the terminal, echoed.
        ASSERT_EQ(write(master, c.typed_ahead.data(), c.typed_ahead.size()),
                  static_cast<ssize_t>(c.typed_ahead.size()));
        ASSERT_EQ(read_for(master, milliseconds(10000), c.typed_ahead.size()), c.typed_ahead);
    }
    ASSERT_EQ(write(start[1], "g", 1), 1);
    close(start[1]);

    // Everything is written before the wait.
    const std::string expected = as_on_terminal(read_file(fixtures + "/grid.expected"));
    EXPECT_EQ(read_for(master, milliseconds(10000), expected.size()), expected);

    termios during{};
    EXPECT_TRUE(
        eventually([&] { return tcgetattr(master, &during) == 0 && (during.c_lflag & ECHO) == 0; },
                   milliseconds(10000)))
        << "echo was not switched off";
    EXPECT_EQ(during.c_lflag & ICANON, 0U);

    // It blocks, whatever was typed before.
    int wait_status = 0;
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_EQ(waitpid(child, &wait_status, WNOHANG), 0) << "the program did not wait for a key";

    if (c.sent_signal != 0) {
        kill(child, c.sent_signal);
    } else if (c.key_gap_ms == 0) {
        ASSERT_EQ(write(master, c.key.data(), c.key.size()), static_cast<ssize_t>(c.key.size()));
    } else {
        for (const char byte : c.key) {
            ASSERT_EQ(write(master, &byte, 1), 1);
            std::this_thread::sleep_for(milliseconds(c.key_gap_ms));
        }
    }
    if (!ends_within(child, wait_status, milliseconds(10000))) {
        FAIL() << "the program did not end after the key";
    }
    if (c.exits) {
        EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
    } else {
        EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == c.end_signal)
            << wait_status;
    }

    // Nothing echoed, the settings as they were, nothing of the key left over.
    EXPECT_EQ(read_for(master, milliseconds(200)), "");
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(same_settings(before, after));
    ASSERT_EQ(write(master, "\n", 1), 1);
    EXPECT_EQ(read_for(terminal, milliseconds(1000), 1), "\n");

    close(terminal);
    close(master);
}

INSTANTIATE_TEST_SUITE_P(
    keys, key_wait_in_a_terminal,
    testing::Values(key_case{"plain_key", "", "x", 0, 0, true, 0},
                    key_case{"arrow_key", "", "\x1b[A", 0, 0, true, 0},
                    key_case{"arrow_key_bytes_30_ms_apart", "", "\x1b[A", 30, 0, true, 0},
                    key_case{"key_typed_before_the_wait", "zz", "x", 0, 0, true, 0},
                    key_case{"ctrl_c", "", "\x03", 0, 0, false, SIGINT},
                    key_case{"ctrl_backslash", "", "\x1c", 0, 0, false, SIGQUIT},
                    key_case{"sigterm", "", "", 0, SIGTERM, false, SIGTERM},
                    key_case{"sighup", "", "", 0, SIGHUP, false, SIGHUP},
                    key_case{"sigquit", "", "", 0, SIGQUIT, false, SIGQUIT}),
    [](const testing::TestParamInfo<key_case>& info) { return info.param.name; });

}  // namespace
