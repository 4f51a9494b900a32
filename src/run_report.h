#ifndef RUN_REPORT_H
#define RUN_REPORT_H

#include <iosfwd>

// The whole run short of the closing key wait: reads the table from
// `figures`, writes the prompts and the report to `out`, and returns the exit
// status: 0 when the report was written in full, 1 when a figure could not be
// read (then no report is written) or writing to `out` failed. Each failure
// is described in one message on `errors`. Ends with `out` flushed.
int run_report(std::istream& figures, std::ostream& out, std::ostream& errors);

#endif
