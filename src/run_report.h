#ifndef RUN_REPORT_H
#define RUN_REPORT_H

#include <iosfwd>
#include <string_view>

// The whole run short of the closing key wait: reads the table from
// `figures`, writes the prompts and the report to `out`, and returns the exit
// status: 0 when the report was written in full, 1 when a figure could not be
// read (then no report is written) or writing to `out` failed. Each failure
// is described in one message on `errors`; a figure's place is given in the
// file `file_name`, or on standard input when it is empty. Ends with `out`
// flushed.
int run_report(std::istream& figures, std::ostream& out, std::ostream& errors,
               std::string_view file_name = {});

// The same on the file at `path`. A file that cannot be opened gives one
// message, `production-report: PATH: ` and the system's reason, and status 1.
int run_report_on_file(const char* path, std::ostream& out, std::ostream& errors);

// Flushes `out` and returns `status`, or, when the output cannot be written,
// writes a message saying why to `errors` and returns 1.
int flushed(std::ostream& out, std::ostream& errors, int status);

#endif
