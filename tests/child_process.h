#ifndef CHILD_PROCESS_H
#define CHILD_PROCESS_H

#include <string>
#include <vector>

// How a run of the built program ended and what it wrote.
struct program_run {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // exit status, or the signal's number
    std::string out;
    std::string err;
    long long input_offset = -1;  // how far standard input was read, if known
};

// Runs the program in a new session, so it has no controlling terminal,
// with standard input read from the file at `input_path`. Standard output
// goes to `output_path` when given, else it is captured like standard error.
program_run run_program_on_file(const std::string& input_path, const char* output_path = nullptr,
                                const std::vector<std::string>& arguments = {});

// The same, with standard input holding exactly `input`, and the program
// given `arguments`; when `unprivileged` and the tests run as root, as the
// user nobody, so that file permissions hold for it.
program_run run_program_on_text(const std::string& input,
                                const std::vector<std::string>& arguments = {},
                                bool unprivileged = false);

// The same, with the descriptor `input_fd` as standard input, or with
// standard input closed when it is negative.
program_run run_program_on_descriptor(int input_fd);

// The whole content of a file.
std::string read_file(const std::string& path);

#endif
