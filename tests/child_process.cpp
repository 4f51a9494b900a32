/*
 * Runs the program under test as a child process and collects its output, its error text and the
 * way it ended. The public functions differ in where standard input comes from and all lead to
 * run_program(), which forks, sets up the descriptors, executes and waits. Trouble in the parent
 * is thrown; trouble in the child before the program starts appears as exit status 125, 126 or
 * 127.
 */
#include "child_process.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string read_stream(std::FILE* file)
{
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // output.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

program_run run_program(int input_fd, const char* output_path,
                        const std::vector<std::string>& arguments, bool unprivileged = false)
{
    std::vector<char*> argv;
    std::string name = "production-report";
    argv.push_back(name.data());
    // execv() wants writable strings, so the arguments are copied. The copies are made before any
    // pointer is taken and are not resized later.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("cannot make temporary files");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (child == 0) {
        setsid();
        // nobody's user and group on Debian.
        constexpr uid_t nobody = 65534;
        // The order matters: once setuid() has given up root, the groups could no longer be
        // changed. Without root the switch is skipped.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(125);
        }
        // Opened before descriptor 0 may be closed, since open() takes the lowest free number. The
        // path must exist already, and run.out then stays empty.
        const int out_fd = output_path != nullptr ? open(output_path, O_WRONLY) : fileno(out);
        // A negative input_fd starts the program without standard input; EBADF means it was closed
        // already.
        const bool input_ready =
            input_fd < 0 ? close(0) == 0 || errno == EBADF : dup2(input_fd, 0) == 0;
        if (out_fd < 0 || !input_ready || dup2(out_fd, 1) < 0 || dup2(fileno(err), 2) < 0) {
            _exit(126);
        }
        execv(PROGRAM_PATH, argv.data());
        // Reached only if execv() fails. _exit() leaves the stdio buffers inherited from the
        // parent unwritten.
        _exit(127);
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0) {
    }
    program_run run;
    // The child shares this offset, so it tells how far the program read; it is -1 for a pipe too.
    run.input_offset = input_fd < 0 ? -1 : lseek(input_fd, 0, SEEK_CUR);
    run.exited = WIFEXITED(wait_status);
    run.status = run.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
    run.out = read_stream(out);
    run.err = read_stream(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

}  // namespace

program_run run_program_on_file(const std::string& input_path, const char* output_path,
                                const std::vector<std::string>& arguments)
{
    const int input_fd = open(input_path.c_str(), O_RDONLY);
    if (input_fd < 0) {
        throw std::runtime_error("cannot open " + input_path);
    }
    program_run run = run_program(input_fd, output_path, arguments);
    close(input_fd);
    return run;
}

program_run run_program_on_text(const std::string& input, const std::vector<std::string>& arguments,
                                bool unprivileged)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr || std::fwrite(input.data(), 1, input.size(), file) != input.size()) {
        throw std::runtime_error("cannot write the input file");
    }
    // The child sees only the descriptor, so the text must leave stdio's buffer and the offset
    // must return to 0.
    std::fflush(file);
    std::rewind(file);
    program_run run = run_program(fileno(file), nullptr, arguments, unprivileged);
    std::fclose(file);
    return run;
}

program_run run_program_on_descriptor(int input_fd)
{
    return run_program(input_fd, nullptr, {});
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
