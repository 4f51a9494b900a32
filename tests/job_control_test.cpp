// Runs the program from an interactive shell in a pseudo-terminal, where job
// control is real, to check when the closing key wait holds the terminal:
// only for a report on the screen, in the foreground. Into a pipe, into a
// file or in the background, and for --help or a usage error, the program
// ends by itself; stopped with Ctrl-Z it gives the terminal back, and it
// waits on after `fg` but not after `bg`.

#include <cstdlib>
#include <string>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "terminal.h"

namespace {

const std::string fixtures = FIXTURE_DIR;
const milliseconds patience(10000);

// An interactive shell with its prompt set to `prompt`, reading plain lines
// (no line editing), so that at its prompt the terminal has the settings it
// was given: bash, which puts its own settings back when a job stops, or
// dash, which leaves them as the job left them.
class shell_in_a_terminal {
public:
    static constexpr const char* prompt = "ready> ";

    explicit shell_in_a_terminal(const std::string& shell = "bash")
    {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            setenv("PS1", prompt, 1);
            setenv("TERM", "dumb", 1);
            setenv("HISTFILE", "/dev/null", 1);
            unsetenv("PROMPT_COMMAND");
            unsetenv("ENV");
            if (shell == "dash") {
                execl("/bin/dash", "dash", "-i", static_cast<char*>(nullptr));
            } else {
                execl("/bin/bash", "bash", "--norc", "--noprofile", "--noediting", "-i",
                      static_cast<char*>(nullptr));
            }
            _exit(127);
        }
    }

    shell_in_a_terminal(const shell_in_a_terminal&) = delete;
    shell_in_a_terminal& operator=(const shell_in_a_terminal&) = delete;

    ~shell_in_a_terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }

    void type(const std::string& keys)
    {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Whether the terminal shows `text` within the test's patience; what it
    // showed up to the end of `text` is then taken.
    bool shows(const std::string& text)
    {
        std::size_t found = std::string::npos;
        eventually(
            [&] {
                shown_ += read_for(master_, milliseconds(20));
                found = shown_.find(text);
                return found != std::string::npos;
            },
            patience);
        if (found == std::string::npos) {
            return false;
        }
        shown_.erase(0, found + text.size());
        return true;
    }

    // What the terminal has shown and no shows() has taken yet.
    const std::string& rest() const { return shown_; }

    termios settings() const
    {
        termios now{};
        tcgetattr(master_, &now);
        return now;
    }

    // Whether the program's key wait has the terminal: no echo, no lines.
    bool waits_for_a_key() const
    {
        return eventually([&] { return (settings().c_lflag & (ECHO | ICANON)) == 0; }, patience);
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string shown_;
};

// The command that runs the program on a fixture table.
std::string program_on_table()
{
    return std::string("'") + PROGRAM_PATH + "' < '" + fixtures + "/grid_rows.txt'";
}

const std::string last_line = "weakest state is ";

struct unheld_case {
    const char* name;
    std::string command;  // then ; echo "status=<the program's status>"
    int status;
};

void PrintTo(const unheld_case& c, std::ostream* out)
{
    *out << c.name;
}

class report_not_on_the_screen : public testing::TestWithParam<unheld_case> {};

TEST_P(report_not_on_the_screen, ends_at_once_and_leaves_the_terminal_alone)
{
    shell_in_a_terminal shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.shows(shell_in_a_terminal::prompt));
    const termios before = shell.settings();

    shell.type(GetParam().command + "\n");
    const std::string status = "status=" + std::to_string(GetParam().status) + "\r\n";
    EXPECT_TRUE(shell.shows(status)) << "it did not end by itself: " << shell.rest();
    EXPECT_TRUE(shell.shows(shell_in_a_terminal::prompt)) << shell.rest();
    EXPECT_TRUE(same_settings(shell.settings(), before));

    // The shell still reads what is typed next, all of it.
    shell.type("echo next\n");
    EXPECT_TRUE(shell.shows("next\r\nnext\r\n")) << shell.rest();
}

// The program with `arguments`, standard input and output on the terminal.
std::string program_with(const std::string& arguments)
{
    return std::string("'") + PROGRAM_PATH + "' " + arguments + "; echo \"status=$?\"";
}

INSTANTIATE_TEST_SUITE_P(
    jobs, report_not_on_the_screen,
    testing::Values(
        unheld_case{"into_a_pipe",
                    program_on_table() + " | cat >/dev/null; echo \"status=${PIPESTATUS[0]}\"", 0},
        unheld_case{"into_a_file", program_on_table() + " > \"$(mktemp)\"; echo \"status=$?\"", 0},
        unheld_case{"in_the_background", program_on_table() + " & wait $!; echo \"status=$?\"", 0},
        // Neither reads the terminal nor waits for a key on it.
        unheld_case{"help", program_with("--help"), 0},
        unheld_case{"usage_error", program_with("--bogus"), 2}),
    [](const testing::TestParamInfo<unheld_case>& info) { return info.param.name; });

struct stop_case {
    const char* shell;
    const char* resume;  // fg or bg
};

void PrintTo(const stop_case& c, std::ostream* out)
{
    *out << c.shell << " then " << c.resume;
}

class stopped_during_the_wait : public testing::TestWithParam<stop_case> {};

TEST_P(stopped_during_the_wait, gives_the_terminal_back_until_it_is_continued)
{
    const std::string resume = GetParam().resume;
    shell_in_a_terminal shell(GetParam().shell);
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.shows(shell_in_a_terminal::prompt));
    const termios before = shell.settings();

    // The program is the job itself, so that the shell sees it stop only
    // once it has stopped.
    shell.type(program_on_table() + "\n");
    ASSERT_TRUE(shell.shows(last_line)) << shell.rest();
    ASSERT_TRUE(shell.waits_for_a_key());

    shell.type("\x1a");  // Ctrl-Z
    ASSERT_TRUE(shell.shows("Stopped")) << shell.rest();
    ASSERT_TRUE(shell.shows(shell_in_a_terminal::prompt)) << shell.rest();
    EXPECT_TRUE(same_settings(shell.settings(), before)) << "the settings while stopped";

    // One line each, so that the shell reports the job's own status.
    if (resume == "fg") {
        shell.type("fg; echo \"status=$?\"\n");
        ASSERT_TRUE(shell.waits_for_a_key()) << "no wait after fg";
        shell.type("x");
    } else {
        shell.type("bg; wait %%; echo \"status=$?\"\n");
    }
    EXPECT_TRUE(shell.shows("status=0\r\n")) << shell.rest();
    EXPECT_TRUE(shell.shows(shell_in_a_terminal::prompt)) << shell.rest();
    EXPECT_TRUE(same_settings(shell.settings(), before)) << "the settings at the end";
    shell.type("echo next\n");
    EXPECT_TRUE(shell.shows("next\r\nnext\r\n")) << shell.rest();
}

INSTANTIATE_TEST_SUITE_P(jobs, stopped_during_the_wait,
                         testing::Values(stop_case{"bash", "fg"}, stop_case{"bash", "bg"},
                                         stop_case{"dash", "fg"}, stop_case{"dash", "bg"}),
                         [](const testing::TestParamInfo<stop_case>& info) {
                             return std::string(info.param.shell) + "_then_" + info.param.resume;
                         });

}  // namespace
