// is_terminal() on each standard stream, in a child process whose streams
// are a terminal, a pipe and a file in every arrangement.

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/console.h"

namespace {

enum class kind { terminal, pipe_end, file };

struct streams_case {
    const char* name;
    kind input;
    kind output;
    kind error;
};

// GoogleTest calls this to show a case in its messages by name, in place of a dump of the struct's
// bytes.
void PrintTo(const streams_case& c, std::ostream* out)
{
    *out << c.name;
}

// A descriptor of `what` kind, open for reading and writing where it can be.
int open_kind(kind what, int terminal)
{
    if (what == kind::terminal) {
        return dup(terminal);
    }
    if (what == kind::file) {
        std::FILE* file = std::tmpfile();
        return file == nullptr ? -1 : dup(fileno(file));
    }
    int ends[2];
    // The write end stands in even for standard input, since the child only asks what a descriptor
    // is and reads nothing from it.
    return pipe(ends) == 0 ? ends[1] : -1;
}

class is_terminal_on : public testing::TestWithParam<streams_case> {};

TEST_P(is_terminal_on, tells_a_terminal_from_a_pipe_and_a_file)
{
    const streams_case& c = GetParam();
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The child replaces descriptors 0 to 2, so the fork keeps the test runner's own streams
    // intact.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The answers come back as the bits of the exit status.
        const kind kinds[] = {c.input, c.output, c.error};
        for (int fd = 0; fd < 3; ++fd) {
            const int opened = open_kind(kinds[fd], slave);
            if (opened < 0 || dup2(opened, fd) < 0) {
                // 64 lies outside the 0 to 7 that the three answers can add up to, so a failed
                // setup can't pass for a result. _exit() also keeps the child from flushing stdio
                // buffers copied from the parent or running its exit handlers.
                _exit(64);
            }
        }
        // Input gives bit 1, output bit 2 and error bit 4: a terminal on output alone exits with
        // 2, on all three with 7.
        _exit((is_terminal(standard_stream::input) ? 1 : 0) |
              (is_terminal(standard_stream::output) ? 2 : 0) |
              (is_terminal(standard_stream::error) ? 4 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    close(slave);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    const int expected = (c.input == kind::terminal ? 1 : 0) |
                         (c.output == kind::terminal ? 2 : 0) | (c.error == kind::terminal ? 4 : 0);
    EXPECT_EQ(WEXITSTATUS(status), expected);
}

// The expected statuses are 7, 0, 1, 2 and 4. With each stream as the only terminal once, an
// answer taken from the wrong descriptor shows up.
INSTANTIATE_TEST_SUITE_P(
    streams, is_terminal_on,
    testing::Values(streams_case{"all_terminal", kind::terminal, kind::terminal, kind::terminal},
                    streams_case{"none_terminal", kind::pipe_end, kind::file, kind::pipe_end},
                    streams_case{"only_input", kind::terminal, kind::pipe_end, kind::file},
                    streams_case{"only_output", kind::file, kind::terminal, kind::pipe_end},
                    streams_case{"only_error", kind::pipe_end, kind::file, kind::terminal}),
    [](const testing::TestParamInfo<streams_case>& info) { return info.param.name; });

}  // namespace
