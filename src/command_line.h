#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <iosfwd>

#include "run_report.h"

// What the command line asks for.
enum class request { report, help, version, usage_error };

struct command_line {
    request asked = request::report;
    // The file to read the figures from; nullptr: standard input.
    const char* file = nullptr;
    // The file to write the output to; nullptr: standard output.
    const char* output = nullptr;
    output_format format = output_format::text;
    // The code page of the figures' text; nullptr: UTF-8.
    const char* encoding = nullptr;
    // The sheet of a workbook to read; nullptr: the one it opens on.
    const char* sheet = nullptr;
};

// The exit status of a command line that cannot be followed.
constexpr int usage_error_status = 2;

// Reads the arguments as GNU programs read theirs: the long options
// --format=FORMAT, --output=FILE, --encoding=NAME, --sheet=SHEET, --help and
// --version (or any unambiguous beginning of them, as --he; an option's
// argument may also follow as the next argument), the short options -o FILE
// and -h (which may be grouped, as -ho), `--` to end the options, and at
// most one operand, FILE; `-` means standard input as FILE and standard
// output as -o's FILE. A later --format
// or -o overrides an earlier one; the first option that decides the run
// (--help, --version, or a usage error) wins. On a usage error (an unknown
// option or format, a missing or surplus argument, a second operand) writes
// one line naming the problem and a pointer to --help to `errors`.
command_line read_command_line(int argc, const char* const* argv, std::ostream& errors);

// Answers a request other than a report: writes the help or the version to
// `out` and returns 0, or 1 with a message on `errors` if it cannot be
// written; for a usage error, whose message is written already, returns
// usage_error_status.
int answer_without_report(const command_line& command, std::ostream& out, std::ostream& errors);

#endif
