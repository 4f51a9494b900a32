// production-report: reads a table of yearly production figures from a file
// or standard input and writes a report on it to standard output.

#include <iostream>

#include "command_line.h"
#include "key_wait.h"
#include "run_report.h"

int main(int argc, char* argv[])
{
    // Only the C++ streams are used, so they need not keep in step with C's
    // stdio; unsynchronised, they read and write through their own buffers
    // rather than one stdio call per character.
    std::ios::sync_with_stdio(false);
    read_input_as_bytes();

    const command_line command = read_command_line(argc, argv, std::cerr);
    if (command.asked != request::report) {
        return answer_without_report(command, std::cout, std::cerr);
    }
    const int status = command.file == nullptr
                           ? run_report(std::cin, std::cout, std::cerr)
                           : run_report_on_file(command.file, std::cout, std::cerr);
    wait_for_key();
    return status;
}
