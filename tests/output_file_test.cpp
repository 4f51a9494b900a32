// -o FILE: the output reaches FILE only when the run succeeds, with the
// permissions a shell redirection would give, and a failed run leaves FILE
// and its folder as they were.

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "terminal.h"

namespace {

const std::string fixtures = FIXTURE_DIR;
const std::string good_table = read_file(fixtures + "/grid_rows.txt");
const std::string good_report = read_file(fixtures + "/grid.expected");
const std::string bad_table = read_file(fixtures + "/bad_figure.txt");
const std::string bad_message = "production-report: line 2: cannot read the figure of year 1, "
                                "state 5: 'abc' is not a number\n";

class output_file : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "output_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder + "/report.txt";
        saved_umask = umask(027);
    }

    void TearDown() override
    {
        umask(saved_umask);
        chmod(folder.c_str(), 0700);
        for (const std::string& name : names_in_folder()) {
            unlink((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
    }

    std::vector<std::string> names_in_folder() const
    {
        std::vector<std::string> names;
        DIR* listing = opendir(folder.c_str());
        while (const dirent* entry = listing != nullptr ? readdir(listing) : nullptr) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        if (listing != nullptr) {
            closedir(listing);
        }
        return names;
    }

    void write_old_file(mode_t mode) const
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, old_content.data(), old_content.size()),
                  static_cast<ssize_t>(old_content.size()));
        close(fd);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    mode_t mode_of(const std::string& name) const
    {
        struct stat status {};
        EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
        return status.st_mode & 07777;
    }

    std::string folder;
    std::string path;
    mode_t saved_umask = 0;
    const std::string old_content = "the report of last year\n";
};

TEST_F(output_file, a_new_file_gets_the_output_and_the_mode_of_a_redirection)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-o", path},
                                                      {"--output=" + path},
                                                      {"-o" + path},
                                                      {"--out", path}}) {
        unlink(path.c_str());
        const program_run run = run_program_on_text(good_table, arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, "") << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];
        EXPECT_EQ(read_file(path), good_report) << arguments[0];
        EXPECT_EQ(mode_of(path), 0640) << "0666 less the umask 027";
        EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
    }
}

TEST_F(output_file, a_successful_run_replaces_a_file_and_keeps_its_mode)
{
    write_old_file(0604);
    const program_run run = run_program_on_text(good_table, {"-o", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(path), good_report);
    EXPECT_EQ(mode_of(path), 0604);
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
}

TEST_F(output_file, a_failed_run_leaves_the_old_file_and_no_temporary_file)
{
    write_old_file(0604);
    for (const char* format : {"text", "csv", "json"}) {
        const program_run run = run_program_on_text(bad_table, {"--format", format, "-o", path});
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_EQ(run.out, "") << format;
        EXPECT_EQ(run.err, bad_message) << format;
        EXPECT_EQ(read_file(path), old_content) << format;
        EXPECT_EQ(mode_of(path), 0604) << format;
        EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt")) << format;
    }
}

TEST_F(output_file, a_folder_that_cannot_be_written_fails_before_reading)
{
    write_old_file(0666);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // As the user nobody when the tests run as root, whom permissions do not
    // hold back.
    const program_run run = run_program_on_text(good_table, {"-o", path}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Its first line: a coverage build adds lines of its own, as it cannot
    // write its counters as nobody.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
              "production-report: " + path + ": Permission denied\n");
    EXPECT_EQ(run.input_offset, 0) << "the table was read though it could not be written";
    EXPECT_EQ(read_file(path), old_content);
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
}

TEST_F(output_file, errors_name_the_file)
{
    const std::string missing_folder = folder + "/no_such_folder/report.txt";
    struct failing {
        std::string output;
        std::string message;
    };
    const failing cases[] = {
        {missing_folder, "production-report: " + missing_folder + ": No such file or directory\n"},
        {"/dev/full", "production-report: /dev/full: No space left on device\n"},
    };
    for (const failing& c : cases) {
        const program_run run = run_program_on_text(good_table, {"-o", c.output});
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.out, "") << c.output;
        EXPECT_EQ(run.err, c.message) << c.output;
    }
    EXPECT_THAT(names_in_folder(), testing::IsEmpty());
}

TEST_F(output_file, a_fifo_is_written_into_and_stays_a_fifo)
{
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = read_file(fifo); });
    const program_run run = run_program_on_text(good_table, {"-o", fifo});
    reader.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(received, good_report);
    struct stat status {};
    ASSERT_EQ(stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("pipe"));
}

TEST_F(output_file, a_signal_while_the_figures_come_in_leaves_no_temporary_file)
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        write_old_file(0644);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            const int null = open("/dev/null", O_WRONLY);
            if (dup2(input[0], 0) < 0 || dup2(null, 2) < 0) {
                _exit(126);
            }
            close(input[1]);
            execl(PROGRAM_PATH, "production-report", "-o", path.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        // The input stays open: the program waits for figures beside its
        // temporary file.
        const milliseconds patience(10000);
        EXPECT_TRUE(eventually([&] { return names_in_folder().size() == 2; }, patience))
            << "no temporary file appeared";
        kill(child, signal_number);
        int wait_status = 0;
        ASSERT_TRUE(ends_within(child, wait_status, patience));
        close(input[1]);
        EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number)
            << "signal " << signal_number << ": status " << wait_status;
        EXPECT_EQ(read_file(path), old_content);
        EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"))
            << "signal " << signal_number;
    }
}

TEST_F(output_file, a_dash_is_standard_output)
{
    const program_run run = run_program_on_text(good_table, {"-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, good_report);
    EXPECT_THAT(names_in_folder(), testing::IsEmpty());
}

}  // namespace
