#ifndef OUTPUT_FILE_H
#define OUTPUT_FILE_H

#include <fstream>
#include <iosfwd>
#include <string>

// The file that -o names, written so that a failed run leaves it as it was.
// A regular file, or a name that does not exist yet, is written to a new
// temporary file in the same folder, which commit_output() renames over it;
// discard_output() removes the temporary file instead. A name that exists
// and is not a regular file (a FIFO, a terminal, /dev/null) is opened and
// written directly, never replaced.
struct output_file {
    const char* path = nullptr;
    std::ofstream stream;
    // The temporary file, or empty when `path` is written directly.
    std::string temporary;
};

// Opens the output at `path`. On failure writes `production-report: PATH: `
// and the reason to `errors` and returns false.
bool open_output(output_file& output, const char* path, std::ostream& errors);

// Closes the output and, when it went to a temporary file, puts that in
// place of `path`: a new file with the permissions that a shell
// redirection would give it (0666 less the umask), a replaced one with its
// mode. On failure writes a message naming the file to `errors`, leaves
// `path` as it was, and returns false.
bool commit_output(output_file& output, std::ostream& errors);

// Closes the output and removes the temporary file, if there is one.
void discard_output(output_file& output);

#endif
