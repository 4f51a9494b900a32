// -o FILE: the output reaches FILE only when the run succeeds, with the
// permissions a shell redirection would give, and a failed run leaves FILE
// and its folder as they were.

#include <array>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "terminal.h"

namespace {

// Runs the program as a child process against a fresh folder for each test, then checks the exit
// status, the text it wrote and what the folder holds afterwards. Tests that need only the outcome
// hand the whole table to run_program_on_text(). Those that must act during a run use
// start_on_pipe(), wait with eventually() until the temporary file shows up among the folder's
// names, and then send a signal or finish with give_figures_and_wait(). The strings here are
// initialized in the order written, and the tables are read through `fixtures`, so it has to stay
// first.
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
        std::array<char, PATH_MAX> real{};
        ASSERT_NE(realpath(pattern.c_str(), real.data()), nullptr);
        folder = real.data();
        path = folder + "/report.txt";
        saved_umask = umask(027);
    }

    // Removes files and links only: unlink() does not remove a folder, and rmdir() then fails on
    // one that is not empty. A test that makes subfolders removes them itself.
    void TearDown() override
    {
        umask(saved_umask);
        // One test takes write permission off the folder; without it back, an ordinary user could
        // not unlink anything inside.
        chmod(folder.c_str(), 0700);
        for (const std::string& name : names_in_folder()) {
            unlink((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
    }

    // Lists everything but the two dot entries, hidden names included, so a temporary file is seen
    // whatever it is called. The order is that of readdir(), which is unspecified, and a folder
    // that cannot be opened gives an empty list.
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

    // Whether the process `child` holds a file of the folder open: the
    // temporary file of -o, which has no name there until it is complete.
    bool holds_file_in_folder(pid_t child) const
    {
        const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
        DIR* listing = opendir(descriptors.c_str());
        bool held = false;
        while (const dirent* entry = listing != nullptr && !held ? readdir(listing) : nullptr) {
            std::array<char, PATH_MAX> target{};
            const ssize_t length =
                readlink((descriptors + "/" + entry->d_name).c_str(), target.data(), target.size());
            held = length > 0 && std::string(target.data(), static_cast<std::size_t>(length))
                                         .rfind(folder + "/", 0) == 0;
        }
        if (listing != nullptr) {
            closedir(listing);
        }
        return held;
    }

    // The memory device `minor` (/dev/null 3, /dev/full 7) as a node of the
    // folder, so that no fault of the program can replace the system's:
    // that needs root, as replacing the system's does, so without root the
    // system's is named.
    std::string device_of_the_folder(const char* name, unsigned minor) const
    {
        const std::string node = folder + "/" + name;
        constexpr unsigned memory_devices = 1;
        if (geteuid() == 0 &&
            mknod(node.c_str(), S_IFCHR | 0666, makedev(memory_devices, minor)) == 0) {
            return node;
        }
        return std::string("/dev/") + name;
    }

    // Puts `old_content` at `path` with exactly `mode`, over whatever file was there.
    void write_old_file(mode_t mode) const
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, old_content.data(), old_content.size()),
                  static_cast<ssize_t>(old_content.size()));
        close(fd);
        // The umask does not apply to chmod(), as it does to open(): 0604 asked of open() under
        // 027 would end up as 0600.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    // The permission bits with set-user-ID, set-group-ID and sticky, but without the file type.
    // stat() follows links, so for a link this is the mode of its target. A name that cannot be
    // read fails the test and gives 0.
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
        // Each spelling of the option has to create the file anew; otherwise the later passes
        // would see the mode of the file left by the one before.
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
    // 0604 differs from the 0640 that a new file gets under this umask, so a mode that was not
    // carried over shows up below.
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
    // The file itself may be written by anybody, so the refusal can only come from the folder,
    // where no temporary file can be made.
    write_old_file(0666);
    // 0555 still lets another user list and enter the folder, which mkdtemp() made as 0700; only
    // creating names in it is refused.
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
    const std::string loop = folder + "/loop";
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    const std::string full = device_of_the_folder("full", 7);
    const failing cases[] = {
        {missing_folder, "production-report: " + missing_folder + ": No such file or directory\n"},
        {full, "production-report: " + full + ": No space left on device\n"},
        {folder, "production-report: " + folder + ": Is a directory\n"},
        {loop, "production-report: " + loop + ": Too many levels of symbolic links\n"},
    };
    for (const failing& c : cases) {
        const program_run run = run_program_on_text(good_table, {"-o", c.output});
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.out, "") << c.output;
        EXPECT_EQ(run.err, c.message) << c.output;
    }
    unlink(loop.c_str());
    if (full != "/dev/full") {
        unlink(full.c_str());
    }
    EXPECT_THAT(names_in_folder(), testing::IsEmpty());
}

TEST_F(output_file, a_fifo_is_written_into_and_stays_a_fifo)
{
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO to write waits for a reader, and the reader goes on until the writer closes,
    // so the two must run at once. `received` may be looked at only after join().
    std::thread reader([&] { received = read_file(fifo); });
    const program_run run = run_program_on_text(good_table, {"-o", fifo});
    reader.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(received, good_report);
    struct stat status {};
    // A rename over the name would have left a regular file here, even if its text were right.
    ASSERT_EQ(stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("pipe"));
}

// The program started on the end of a pipe, with `-o path` and `arguments`,
// after `prepare` has run in the child; its standard error goes to the null
// device. Returns the child and the pipe's end to write the figures into.
template <typename Prepare>
pid_t start_on_pipe(const std::string& path, const std::vector<std::string>& arguments,
                    Prepare prepare, int& figures)
{
    // If the pipe or the fork fails, the result is -1, which callers check before they use
    // `figures`.
    int input[2];
    if (pipe(input) != 0) {
        return -1;
    }
    // execv() takes pointers to modifiable characters, so the arguments are copied into strings
    // that live until the call.
    std::vector<std::string> copies{"production-report", "-o", path};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    const pid_t child = fork();
    if (child == 0) {
        // A session of its own cuts the child off from the tests' terminal and its process group,
        // so the signals it gets are those sent to it by number.
        setsid();
        std::vector<char*> argv;
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        if (dup2(input[0], 0) < 0 || dup2(null, 2) < 0) {
            _exit(126);
        }
        // A copy of the writing end kept in the child would hold its own input open, and the
        // program would never see the end of the figures.
        close(input[1]);
        // Runs last before execv(), because what it sets survives that call: ignored signals,
        // resource limits and closed descriptors.
        prepare();
        execv(PROGRAM_PATH, argv.data());
        // Reached only when execv() fails. _exit() skips the exit handlers and buffered output
        // that the child shares with the test process by fork().
        _exit(127);
    }
    close(input[0]);
    figures = input[1];
    return child;
}

// Writes the figures into the program started by start_on_pipe(), ends its
// input and waits for it to end, in at most 10 s.
void give_figures_and_wait(pid_t child, int figures, int& wait_status)
{
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(write(figures, good_table.data(), good_table.size()),
              static_cast<ssize_t>(good_table.size()));
    // The program is waited for only after this, as it may read until its input ends.
    close(figures);
    ASSERT_TRUE(ends_within(child, wait_status, milliseconds(10000)));
}

TEST_F(output_file, a_signal_while_the_figures_come_in_leaves_no_temporary_file)
{
    // SIGKILL too, which nothing can catch: the temporary file has no name
    // to leave.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGQUIT, SIGKILL}) {
        write_old_file(0644);
        int figures = -1;
        const pid_t child = start_on_pipe(
            path, {}, [] {}, figures);
        ASSERT_GE(child, 0);
        // The input stays open: the program waits for figures beside its
        // temporary file.
        const milliseconds patience(10000);
        EXPECT_TRUE(eventually([&] { return holds_file_in_folder(child); }, patience))
            << "no temporary file was made";
        kill(child, signal_number);
        int wait_status = 0;
        ASSERT_TRUE(ends_within(child, wait_status, patience));
        close(figures);
        EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number)
            << "signal " << signal_number << ": status " << wait_status;
        EXPECT_EQ(read_file(path), old_content);
        EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"))
            << "signal " << signal_number;
    }
}

// Runs `start()` (which starts the program and returns it) once to its
// end, to time a whole run; then `runs` times more, each time sending
// SIGTERM, SIGINT or SIGHUP in turn at a moment between its start and
// half as long again as the timed run took, drawn from `seed`, and calling
// `check(when, completed)` once it has ended: `when` names the run and the
// moment, for messages. Returns how many runs ended before their signal.
template <typename Start, typename Check>
int signal_at_random_moments(unsigned seed, int runs, Start start, Check check)
{
    const auto began = std::chrono::steady_clock::now();
    int wait_status = 0;
    pid_t child = start();
    if (child < 0 || !ends_within(child, wait_status, milliseconds(10000))) {
        ADD_FAILURE() << "the timed run did not end";
        return 0;
    }
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - began);
    check(std::string("the timed run"), WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> microseconds(0, length.count() * 3 / 2);
    constexpr std::array signals{SIGTERM, SIGINT, SIGHUP};
    int completed = 0;
    for (int run = 0; run < runs; ++run) {
        const int signal_number = signals[static_cast<std::size_t>(run) % signals.size()];
        const std::chrono::microseconds moment(microseconds(random));
        child = start();
        if (child < 0) {
            ADD_FAILURE() << "cannot start the program";
            return completed;
        }
        // The moment itself is what is tested, not a wait for something
        // to happen; the processor stays free for the program meanwhile.
        std::this_thread::sleep_for(moment);
        kill(child, signal_number);
        if (!ends_within(child, wait_status, milliseconds(10000))) {
            ADD_FAILURE() << "run " << run << " did not end";
            return completed;
        }
        const bool ended_first = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
        completed += ended_first ? 1 : 0;
        check("seed " + std::to_string(seed) + ", run " + std::to_string(run) + ": signal " +
                  std::to_string(signal_number) + " after " + std::to_string(moment.count()) +
                  " us of " + std::to_string(length.count()),
              ended_first);
    }
    return completed;
}

// The ways to run the program in the tests of signals at random moments:
// as it runs, and (with root) with an empty file system over its
// /proc/self/fd, so that a temporary file without a name could not be given
// one, and named ones are made instead, which the signal handler must
// remove.
struct temporary_files {
    const char* name;
    bool hide_descriptors;
};
constexpr std::array<temporary_files, 2> ways_of_temporary_files{{
    {"without names", false},
    {"named, /proc/self/fd hidden", true},
}};

// In the child, before the program starts (with the same process number):
// what `way` asks for, or _exit.
void run_so(const temporary_files& way)
{
    const std::string descriptors = "/proc/" + std::to_string(getpid()) + "/fd";
    if (way.hide_descriptors &&
        (unshare(CLONE_NEWNS) != 0 ||
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount("tmpfs", descriptors.c_str(), "tmpfs", 0, "size=16k") != 0)) {
        _exit(125);
    }
}

TEST_F(output_file, a_signal_at_any_moment_leaves_one_whole_file_and_nothing_else)
{
    // From the start to the rename: the old file or the new one stays (the
    // new one too when the signal comes just after the rename), and never a
    // temporary file.
    for (const temporary_files& way : ways_of_temporary_files) {
        if (way.hide_descriptors && geteuid() != 0) {
            continue;  // mounting needs root
        }
        SCOPED_TRACE(way.name);
        const int completed = signal_at_random_moments(
            20270103, 60,
            [&] {
                write_old_file(0644);
                int figures = -1;
                const pid_t child = start_on_pipe(
                    path, {}, [&] { run_so(way); }, figures);
                if (child >= 0) {
                    EXPECT_EQ(write(figures, good_table.data(), good_table.size()),
                              static_cast<ssize_t>(good_table.size()));
                    close(figures);
                }
                return child;
            },
            [&](const std::string& when, bool ended_first) {
                const std::string written = read_file(path);
                EXPECT_TRUE(written == good_report || (!ended_first && written == old_content))
                    << when;
                EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt")) << when;
            });
        // The moments reach past the end of a run, so some runs end first.
        EXPECT_GT(completed, 0);
    }
}

TEST_F(output_file, a_signal_at_any_moment_leaves_no_scratch_file)
{
    // An .xls read from standard input is copied to a scratch file for the
    // library that reads it, and the workbook written is built in one:
    // neither stays in the folder for temporary files.
    const std::string scratch = folder + "/scratch";
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    const std::string workbook = fixtures + "/workbooks/states_down.xls";
    const std::string output = folder + "/report.xlsx";
    for (const temporary_files& way : ways_of_temporary_files) {
        if (way.hide_descriptors && geteuid() != 0) {
            continue;  // mounting needs root
        }
        SCOPED_TRACE(way.name);
        const int completed = signal_at_random_moments(
            20270104, 60,
            [&] {
                int figures = -1;
                const pid_t child = start_on_pipe(
                    output, {"--format=xlsx"},
                    [&] {
                        run_so(way);
                        setenv("TMPDIR", scratch.c_str(), 1);
                        const int input = open(workbook.c_str(), O_RDONLY);
                        if (input < 0 || dup2(input, 0) < 0) {
                            _exit(126);
                        }
                    },
                    figures);
                close(figures);
                return child;
            },
            [&](const std::string& when, bool ended_first) {
                DIR* listing = opendir(scratch.c_str());
                ASSERT_NE(listing, nullptr);
                std::vector<std::string> left;
                while (const dirent* entry = readdir(listing)) {
                    const std::string name = entry->d_name;
                    if (name != "." && name != "..") {
                        left.push_back(name);
                        unlinkat(dirfd(listing), name.c_str(), 0);
                    }
                }
                closedir(listing);
                EXPECT_THAT(left, testing::IsEmpty()) << when;
                if (ended_first) {
                    EXPECT_EQ(access(output.c_str(), F_OK), 0) << when;
                }
                EXPECT_THAT(names_in_folder(), testing::IsSubsetOf({"report.xlsx", "scratch"}))
                    << when;
                unlink(output.c_str());
            });
        EXPECT_GT(completed, 0);
    }
    rmdir(scratch.c_str());
}

TEST_F(output_file, a_signal_that_the_caller_ignores_stays_ignored)
{
    // As under nohup: the hang-up comes while the figures do, and the run
    // goes on.
    int figures = -1;
    const pid_t child = start_on_pipe(
        path, {}, [] { signal(SIGHUP, SIG_IGN); }, figures);
    ASSERT_GE(child, 0);
    const milliseconds patience(10000);
    EXPECT_TRUE(eventually([&] { return holds_file_in_folder(child); }, patience))
        << "no temporary file was made";
    kill(child, SIGHUP);
    int wait_status = 0;
    ASSERT_NO_FATAL_FAILURE(give_figures_and_wait(child, figures, wait_status));
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
    EXPECT_EQ(read_file(path), good_report);
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
}

TEST_F(output_file, a_file_size_limit_leaves_no_temporary_file)
{
    // As `ulimit -f 4`: the page is larger than 4 KiB, so SIGXFSZ ends the
    // run while it writes.
    write_old_file(0644);
    int figures = -1;
    const pid_t child = start_on_pipe(
        path, {"--format=html"},
        [] {
            // Both the soft and the hard limit are 4096 bytes. They are set in the child, so the
            // tests' own files are not limited.
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        },
        figures);
    ASSERT_GE(child, 0);
    int wait_status = 0;
    ASSERT_NO_FATAL_FAILURE(give_figures_and_wait(child, figures, wait_status));
    EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGXFSZ) << wait_status;
    EXPECT_EQ(read_file(path), old_content);
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
}

TEST_F(output_file, a_failed_rename_fails_the_run)
{
    // The name becomes a folder while the figures come in: the temporary
    // file cannot be renamed over it.
    int figures = -1;
    const pid_t child = start_on_pipe(
        path, {}, [] {}, figures);
    ASSERT_GE(child, 0);
    const milliseconds patience(10000);
    EXPECT_TRUE(eventually([&] { return holds_file_in_folder(child); }, patience));
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    const std::string inside = path + "/kept";
    ASSERT_EQ(mkdir(inside.c_str(), 0700), 0);
    int wait_status = 0;
    ASSERT_NO_FATAL_FAILURE(give_figures_and_wait(child, figures, wait_status));
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1) << wait_status;
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
    rmdir(inside.c_str());
    rmdir(path.c_str());
}

TEST_F(output_file, a_link_is_followed_and_stays_a_link)
{
    // The link is report.txt; what it leads to is replaced, or made.
    struct link_case {
        const char* name;
        std::string leads_to;  // as the link holds it
        std::string file;      // the file replaced, from the folder
        bool file_exists;
    };
    // A relative target counts from the folder of the link that holds it. In the last case
    // report.txt leads to `second`, which leads to old.txt, so old.txt is replaced and both links
    // stay.
    const link_case cases[] = {
        {"to_a_file", "old.txt", "old.txt", true},
        {"dangling", "new.txt", "new.txt", false},
        {"into_a_folder", "sub/old.txt", "sub/old.txt", true},
        {"to_a_link", "second", "old.txt", true},
    };
    for (const link_case& c : cases) {
        ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
        ASSERT_EQ(symlink("old.txt", (folder + "/second").c_str()), 0);
        const std::string file = folder + "/" + c.file;
        if (c.file_exists) {
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
            ASSERT_EQ(chmod(file.c_str(), 0604), 0);
        }
        ASSERT_EQ(symlink(c.leads_to.c_str(), path.c_str()), 0);
        const program_run run = run_program_on_text(good_table, {"-o", path});
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(read_file(file), good_report) << c.name;
        // An existing target keeps its 0604; the dangling link's target is new and gets 0666 less
        // 027, which is 0640.
        EXPECT_EQ(mode_of(file), c.file_exists ? 0604 : 0640) << c.name;
        // readlink() adds no terminating zero. The array starts as zeros and the targets are far
        // shorter than 64, so it can be compared as a string below.
        std::array<char, 64> held{};
        // On a name that is no longer a link readlink() returns -1, which cannot match the length.
        EXPECT_EQ(readlink(path.c_str(), held.data(), held.size()),
                  static_cast<ssize_t>(c.leads_to.size()))
            << c.name << ": the link is gone";
        EXPECT_EQ(held.data(), c.leads_to) << c.name;
        // The file goes before `sub`, which may hold it. A temporary file left in `sub` would make
        // rmdir() fail, and `sub` would then show in the listing.
        unlink(file.c_str());
        unlink((folder + "/second").c_str());
        rmdir((folder + "/sub").c_str());
        unlink(path.c_str());
        EXPECT_THAT(names_in_folder(), testing::IsEmpty()) << c.name << ": a file was left";
    }
}

TEST_F(output_file, a_name_that_leads_to_standard_output_writes_into_it)
{
    // Standard output is the file out.txt here: written through, never
    // replaced by a new file of that name. The test's own link to
    // /proc/self/fd/1 stands in for /dev/stdout, which a faulty build must
    // not be able to replace.
    const std::string input = folder + "/input.txt";
    const std::string out = folder + "/out.txt";
    const std::string own_stdout = folder + "/stdout";
    {
        std::ofstream(input, std::ios::binary) << good_table;
    }
    ASSERT_EQ(symlink("/proc/self/fd/1", own_stdout.c_str()), 0);
    for (const char* link : {"/proc/self/fd/1", "stdout", "out.txt"}) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
        struct stat before {};
        ASSERT_EQ(stat(out.c_str(), &before), 0);
        ASSERT_EQ(symlink(link, path.c_str()), 0);
        const program_run run = run_program_on_file(input, out.c_str(), {"-o", path});
        EXPECT_EQ(run.status, 0) << link;
        EXPECT_EQ(run.err, "") << link;
        EXPECT_EQ(read_file(out), good_report) << link;
        struct stat after {};
        ASSERT_EQ(stat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << link << ": standard output's file was replaced";
        EXPECT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_TRUE(S_ISLNK(after.st_mode)) << link;
        EXPECT_THAT(names_in_folder(),
                    testing::UnorderedElementsAre("input.txt", "out.txt", "report.txt", "stdout"))
            << link;
        unlink(path.c_str());
    }
}

TEST_F(output_file, the_folder_found_at_the_start_is_written_whatever_its_name_leads_to_later)
{
    // The folder is renamed, and a link to another put in its place, while
    // the figures come in: the report goes into the folder that the name
    // led to when the run began, and nothing into the other.
    const std::string first = folder + "/first";
    const std::string moved = folder + "/moved";
    const std::string other = folder + "/other";
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    int figures = -1;
    const pid_t child = start_on_pipe(
        first + "/report.txt", {}, [] {}, figures);
    ASSERT_GE(child, 0);
    EXPECT_TRUE(eventually([&] { return holds_file_in_folder(child); }, milliseconds(10000)));
    ASSERT_EQ(rename(first.c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink("other", first.c_str()), 0);
    int wait_status = 0;
    ASSERT_NO_FATAL_FAILURE(give_figures_and_wait(child, figures, wait_status));
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
    EXPECT_EQ(read_file(moved + "/report.txt"), good_report);
    EXPECT_EQ(rmdir(other.c_str()), 0) << "something was written into the other folder";
    unlink((moved + "/report.txt").c_str());
    rmdir(moved.c_str());
}

// Runs `body` as the user nobody in a child process, which it ends:
// returns the child, for the caller to end when it does not end itself.
template <typename Body>
pid_t as_nobody(Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
            _exit(125);
        }
        body();
        _exit(0);
    }
    return child;
}

// A sticky folder that everyone may write, as /tmp is, made in `folder`.
std::string make_shared_folder(const std::string& folder)
{
    std::string shared = folder + "/shared";
    if (mkdir(shared.c_str(), 0700) != 0 || chmod(shared.c_str(), 01777) != 0 ||
        chmod(folder.c_str(), 0755) != 0) {
        return "";
    }
    return shared;
}

void remove_shared_folder(const std::string& shared)
{
    DIR* listing = opendir(shared.c_str());
    while (const dirent* entry = listing != nullptr ? readdir(listing) : nullptr) {
        unlinkat(dirfd(listing), entry->d_name, 0);
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    rmdir(shared.c_str());
}

TEST_F(output_file, in_a_shared_folder_a_link_of_another_user_is_refused)
{
    // The kernel's rule for links in sticky folders that all may write
    // (fs.protected_symlinks), kept whether the kernel keeps it or not: a
    // link is followed only when it is the follower's own or the folder's
    // owner's.
    if (geteuid() != 0) {
        GTEST_SKIP() << "a link of another user needs root to make";
    }
    constexpr uid_t nobody = 65534;
    struct link_case {
        const char* name;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    };
    const std::array<link_case, 3> cases{{
        {"another_users_link", 0, nobody, false},
        {"the_folder_owners_link", nobody, nobody, true},
        {"ones_own_link", nobody, 0, true},
    }};
    const std::string victim = folder + "/victim.txt";
    for (const link_case& c : cases) {
        const std::string shared = make_shared_folder(folder);
        ASSERT_NE(shared, "");
        ASSERT_EQ(chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
        {
            std::ofstream(victim, std::ios::binary) << old_content;
        }
        const std::string name = shared + "/report.txt";
        ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
        ASSERT_EQ(lchown(name.c_str(), c.link_owner, c.link_owner), 0);
        const program_run run = run_program_on_text(good_table, {"-o", name});
        if (c.followed) {
            EXPECT_EQ(run.status, 0) << c.name;
            EXPECT_EQ(read_file(victim), good_report) << c.name;
        } else {
            EXPECT_EQ(run.status, 1) << c.name;
            EXPECT_EQ(run.err, "production-report: " + name + ": Permission denied\n") << c.name;
            EXPECT_EQ(read_file(victim), old_content) << c.name;
        }
        struct stat status {};
        EXPECT_EQ(lstat(name.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << c.name;
        remove_shared_folder(shared);
        unlink(victim.c_str());
    }
}

TEST_F(output_file, a_name_swapped_for_a_link_in_a_shared_folder_never_leads_elsewhere)
{
    // The user nobody swaps the name, in a sticky folder that all may
    // write, between a file of his own and a link to a file of root's, as
    // fast as he can, while root writes a report to it again and again:
    // root's file is never replaced.
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user to swap the name needs root";
    }
    const std::string shared = make_shared_folder(folder);
    ASSERT_NE(shared, "");
    const std::string victim = folder + "/victim.txt";
    {
        std::ofstream(victim, std::ios::binary) << old_content;
    }
    const std::string name = shared + "/report.txt";
    const pid_t swapper = as_nobody([&] {
        const std::string plain = shared + "/plain";
        const std::string link = shared + "/link";
        for (;;) {
            close(open(plain.c_str(), O_WRONLY | O_CREAT, 0644));
            rename(plain.c_str(), name.c_str());
            symlink(victim.c_str(), link.c_str());
            rename(link.c_str(), name.c_str());
        }
    });
    ASSERT_GE(swapper, 0);
    ASSERT_TRUE(eventually([&] { return access(name.c_str(), F_OK) == 0; }, milliseconds(10000)));
    const std::string refused = "production-report: " + name + ": Permission denied\n";
    const std::string changing =
        "production-report: " + name + ": kept changing while it was opened\n";
    for (int run = 0; run < 40; ++run) {
        const program_run result = run_program_on_text(good_table, {"-o", name});
        EXPECT_TRUE(result.status == 0 || result.err == refused || result.err == changing)
            << "run " << run << ": " << result.err;
        ASSERT_EQ(read_file(victim), old_content) << "root's file was replaced on run " << run;
        // A report that took the name is root's, which nobody may not
        // replace in a sticky folder: it goes, for the swapping to go on.
        struct stat status {};
        if (lstat(name.c_str(), &status) == 0 && status.st_uid == 0) {
            unlink(name.c_str());
        }
    }
    kill(swapper, SIGKILL);
    int wait_status = 0;
    waitpid(swapper, &wait_status, 0);
    remove_shared_folder(shared);
}

TEST_F(output_file, modes_owners_and_groups_are_kept_where_the_process_may)
{
    constexpr uid_t nobody = 65534;
    struct mode_case {
        const char* name;
        bool needs_root;
        uid_t owner;     // of the file replaced
        bool as_nobody;  // the run
        mode_t mode;     // of the file replaced
        uid_t owner_after;
        mode_t mode_after;
    };
    const uid_t me = geteuid();
    // The first case needs no rights beyond the user's own. In the second, root can hand the new
    // file to the old owner and so keeps 04755. In the third, the file ends up owned by nobody, so
    // 06755 loses both set-ID bits and becomes 0755: a program must not go on running as root with
    // contents another user wrote.
    const mode_case cases[] = {
        {"sticky_and_set_group_id_of_ones_own", false, me, false, 03751, me, 03751},
        {"set_user_id_of_another_user_replaced_by_root", true, nobody, false, 04755, nobody, 04755},
        {"set_user_id_of_root_replaced_by_another_user", true, 0, true, 06755, nobody, 0755},
    };
    for (const mode_case& c : cases) {
        if (c.needs_root && me != 0) {
            continue;
        }
        write_old_file(0600);
        // Owner before mode, because chown() can clear the set-user-ID and set-group-ID bits that
        // chmod() then sets.
        ASSERT_EQ(chown(path.c_str(), c.owner, c.owner == me ? getegid() : c.owner), 0) << c.name;
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0) << c.name;
        // The run as nobody has to create its temporary file here and rename it over a file of
        // root's, which takes write permission on the folder, not on the file.
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        const program_run run = run_program_on_text(good_table, {"-o", path}, c.as_nobody);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(read_file(path), good_report) << c.name;
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.owner_after) << c.name;
        EXPECT_EQ(status.st_mode & 07777, c.mode_after) << c.name;
        // The next case starts from a file that the test process creates and owns, not from the
        // one the program left.
        unlink(path.c_str());
    }
}

TEST_F(output_file, with_standard_output_closed_the_null_device_is_written)
{
    // The null device then holds standard output's number, read-only: it
    // is no standard output to write through, and -o /dev/null opens it.
    // With root, the program runs where /dev/null is a node of the folder
    // mounted over the system's, which no fault of it can replace.
    const std::string null = device_of_the_folder("null", 3);
    int figures = -1;
    const pid_t child = start_on_pipe(
        "/dev/null", {},
        [&] {
            close(1);
            if (null != "/dev/null" &&
                (unshare(CLONE_NEWNS) != 0 ||
                 mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 mount(null.c_str(), "/dev/null", nullptr, MS_BIND, nullptr) != 0)) {
                _exit(125);
            }
        },
        figures);
    ASSERT_GE(child, 0);
    int wait_status = 0;
    ASSERT_NO_FATAL_FAILURE(give_figures_and_wait(child, figures, wait_status));
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
}

TEST_F(output_file, a_full_file_system_leaves_the_old_file)
{
    // A small file system of its own in the folder, which the page does not
    // fit: the temporary file's write fails, not a device's.
    if (geteuid() != 0 || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    write_old_file(0644);
    const program_run run = run_program_on_text(good_table, {"--format=html", "-o", path});
    EXPECT_EQ(run.status, 1);
    // The message has the name given with -o, not that of the temporary file whose write failed.
    EXPECT_EQ(run.err, "production-report: " + path + ": No space left on device\n");
    EXPECT_EQ(read_file(path), old_content);
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
    unlink(path.c_str());
    // TearDown() could not remove the folder while something is mounted on it.
    EXPECT_EQ(umount(folder.c_str()), 0);
}

TEST_F(output_file, an_empty_name_fails_before_reading)
{
    const program_run run = run_program_on_text(good_table, {"-o", ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "production-report: '': No such file or directory\n");
    EXPECT_EQ(run.input_offset, 0) << "the table was read though it could not be written";
}

TEST_F(output_file, with_standard_error_closed_the_prompts_stay_out_of_the_file)
{
    // Typed at a terminal, csv: the prompts are for standard error, which
    // is closed, so they go nowhere, never into the file.
    termios quiet{};
    // Raw mode turns off echo and the translation of line ends, so the typed table does not come
    // back on the master, which nobody reads. ICANON is put back so that input arrives line by
    // line, as from a usual terminal.
    cfmakeraw(&quiet);
    quiet.c_lflag |= ICANON;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, &quiet, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The lowest free descriptor is given to the next file opened. With 2 free, the output
        // file could get that number, and prompts written to standard error would land in it.
        close(2);
        execl(PROGRAM_PATH, "production-report", "--format=csv", "-o", path.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_EQ(write(master, good_table.data(), good_table.size()),
              static_cast<ssize_t>(good_table.size()));
    int wait_status = 0;
    // No end of input is sent, so the program has to stop by itself once the table is complete.
    // Closing the master earlier would hang up its terminal and could end it by SIGHUP.
    ASSERT_TRUE(ends_within(child, wait_status, milliseconds(10000)));
    close(master);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << wait_status;
    const std::string written = read_file(path);
    EXPECT_THAT(written, testing::StartsWith("measure,year,state,value\r\nfigure,1,1,1\r\n"));
    EXPECT_THAT(written, testing::Not(testing::HasSubstr(">>>")));
}

TEST_F(output_file, a_dash_is_standard_output)
{
    const program_run run = run_program_on_text(good_table, {"-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, good_report);
    EXPECT_THAT(names_in_folder(), testing::IsEmpty());
}

}  // namespace
