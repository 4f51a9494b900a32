// -o FILE: the output reaches FILE only when the run succeeds, with the
// permissions a shell redirection would give, and a failed run leaves FILE
// and its folder as they were.

#include <array>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// Gives each test an empty folder and a fixed umask. Leftovers show as extra names in the folder,
// so a test has to remove any link or pipe of its own before it expects the folder to be empty.
class output_file : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() overwrites the six X in place, so the pattern has to be a modifiable string
        // and becomes the folder's real name.
        std::string pattern = testing::TempDir() + "output_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder + "/report.txt";
        // The mask is inherited by the programs started later. With 027 a new file asked for as
        // 0666 comes out as 0640, whatever umask the tests were started under.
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
    // The link's target is its own name, resolved in its own folder, so following it never ends
    // and the system gives ELOOP.
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    // The causes differ in kind: a folder on the way is missing, a device opens but refuses the
    // data, the name is a folder, and a link leads nowhere. The message has the name as it was
    // given each time.
    const failing cases[] = {
        {missing_folder, "production-report: " + missing_folder + ": No such file or directory\n"},
        {"/dev/full", "production-report: /dev/full: No space left on device\n"},
        {folder, "production-report: " + folder + ": Is a directory\n"},
        {loop, "production-report: " + loop + ": Too many levels of symbolic links\n"},
    };
    for (const failing& c : cases) {
        const program_run run = run_program_on_text(good_table, {"-o", c.output});
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.out, "") << c.output;
        EXPECT_EQ(run.err, c.message) << c.output;
    }
    // The loop was made by the test, so it goes first; anything still listed was left by one of
    // the runs.
    unlink(loop.c_str());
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
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGQUIT}) {
        write_old_file(0644);
        int figures = -1;
        const pid_t child = start_on_pipe(
            path, {}, [] {}, figures);
        ASSERT_GE(child, 0);
        // The input stays open: the program waits for figures beside its
        // temporary file.
        const milliseconds patience(10000);
        // Two names are the old file and the temporary one. A signal sent earlier could arrive
        // before there is anything to clean up, and the test would prove nothing.
        EXPECT_TRUE(eventually([&] { return names_in_folder().size() == 2; }, patience))
            << "no temporary file appeared";
        kill(child, signal_number);
        int wait_status = 0;
        // The wait comes before the input is closed, so that the program ends by the signal and
        // not because its figures ran out.
        ASSERT_TRUE(ends_within(child, wait_status, patience));
        close(figures);
        // The program must die of the signal itself, not exit with a status of its own, so that
        // its caller can tell what ended it.
        EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number)
            << "signal " << signal_number << ": status " << wait_status;
        EXPECT_EQ(read_file(path), old_content);
        EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"))
            << "signal " << signal_number;
    }
}

TEST_F(output_file, a_signal_that_the_caller_ignores_stays_ignored)
{
    // As under nohup: the hang-up comes while the figures do, and the run
    // goes on.
    int figures = -1;
    // An ignored signal stays ignored across execv(), whereas a handler would be reset to the
    // default action.
    const pid_t child = start_on_pipe(
        path, {}, [] { signal(SIGHUP, SIG_IGN); }, figures);
    ASSERT_GE(child, 0);
    const milliseconds patience(10000);
    // There is no old file in this test, so a single name is already the temporary file.
    EXPECT_TRUE(eventually([&] { return names_in_folder().size() == 1; }, patience))
        << "no temporary file appeared";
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
    EXPECT_TRUE(eventually([&] { return names_in_folder().size() == 1; }, patience));
    // Made only once the temporary file exists, since a name that is a folder from the start is
    // refused, as errors_name_the_file checks.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    const std::string inside = path + "/kept";
    ASSERT_EQ(mkdir(inside.c_str(), 0700), 0);
    int wait_status = 0;
    ASSERT_NO_FATAL_FAILURE(give_figures_and_wait(child, figures, wait_status));
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1) << wait_status;
    // The one name is the folder made above, so the temporary file is gone although it could not
    // be renamed.
    EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt"));
    // Inner folder first: rmdir() takes only empty ones, and TearDown() removes none inside
    // `folder`.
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

TEST_F(output_file, a_link_to_standard_output_writes_into_it)
{
    // Standard output is a file here, and a pipe in the FIFO test's way.
    for (const char* link : {"/proc/self/fd/1", "/dev/stdout"}) {
        ASSERT_EQ(symlink(link, path.c_str()), 0);
        const program_run run = run_program_on_text(good_table, {"-o", path});
        EXPECT_EQ(run.status, 0) << link;
        EXPECT_EQ(run.out, good_report) << link;
        EXPECT_THAT(names_in_folder(), testing::ElementsAre("report.txt")) << link;
        struct stat status {};
        // lstat() looks at the link itself; stat() would follow it and report on its target.
        EXPECT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
        unlink(path.c_str());
    }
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
    int figures = -1;
    // Descriptor 1 is closed just before execv() and is still closed when the program starts.
    // Nothing can be read back from the null device, so the exit status is the whole check.
    const pid_t child = start_on_pipe(
        "/dev/null", {}, [] { close(1); }, figures);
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
