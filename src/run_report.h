#ifndef RUN_REPORT_H
#define RUN_REPORT_H

#include <iosfwd>
#include <string_view>

#include "read/sheet_choices.h"

// The forms the results can be written in.
enum class output_format { text, csv, json, html, xlsx };

// How one run reads and writes, beyond its streams.
struct run_settings {
    output_format format = output_format::text;
    // The file that the figures come from, named in messages; empty for
    // standard input.
    std::string_view file_name;
    // Where the person typing the figures sees the instruction line and the
    // prompts when the document is not on their screen, or nullptr. The
    // text report also has them at its start; the other formats never do.
    std::ostream* screen = nullptr;
    // Whether the figures are typed at a terminal: they are then read as
    // words as they come, never looked at first to find a sheet; a slip is
    // asked again, and nothing after the table is read.
    bool typed = false;
    // Whether the prompts show on the terminal that shows the messages.
    bool prompts_beside_messages = false;
    // The file that the output goes to, named in messages; empty for
    // standard output.
    std::string_view output_name;
    // The code page that the figures are written in, as --encoding names
    // it; empty for UTF-8 (or UTF-16 with a byte-order mark).
    std::string_view encoding;
    // The sheet of a workbook to read, by its name or number; empty for the
    // one that the workbook opens on.
    std::string_view sheet;
    // The decimal mark of a sheet's figures, and of a workbook's figures
    // kept as text, as --decimal-mark gives it; found from the figures when
    // none is given. Words and typed figures always have a decimal point.
    given_decimal_mark decimal_mark = given_decimal_mark::none;
    // The code page that the text has been converted from, by --encoding
    // or as the system's: a sheet's labels must read in it as letters of
    // one script.
    std::string_view converted_from;
};

// The whole run short of the closing key wait: reads the table from
// `figures` (as words, as a sheet where its first line shows one, see
// input_start.h, or as a workbook where its first bytes show one),
// computes the results and writes them to `out` in the settings' format,
// and returns the exit status: 0 when the output was written in full, 1
// when a figure could not be read (then nothing but the text report's
// prompts is written) or the output could not be made or written. Each
// failure is described in one message on `errors`. Ends with `out` flushed.
int run_report(std::istream& figures, std::ostream& out, std::ostream& errors,
               const run_settings& settings = {});

// The same on the file at `path`. A file that cannot be opened gives one
// message, `production-report: PATH: ` and the system's reason, and status 1.
int run_report_on_file(const char* path, std::ostream& out, std::ostream& errors,
                       run_settings settings = {});

// Flushes `out` and returns `status`, or, when the output cannot be written,
// writes a message saying why to `errors` and returns 1: `production-report:
// write error: ` and the reason for standard output (an empty
// `output_name`), the file's name and the reason for a file.
int flushed(std::ostream& out, std::ostream& errors, int status, std::string_view output_name = {});

#endif
