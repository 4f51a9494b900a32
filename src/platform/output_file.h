#ifndef OUTPUT_FILE_H
#define OUTPUT_FILE_H

#include <array>
#include <cstddef>
#include <iosfwd>
#include <ostream>
#include <streambuf>
#include <string>

// A stream buffer that writes to a descriptor of the system (on Windows one
// of the C runtime's, over the handle that the file was created with).
class descriptor_buffer : public std::streambuf {
public:
    descriptor_buffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    descriptor_buffer(const descriptor_buffer&) = delete;
    descriptor_buffer& operator=(const descriptor_buffer&) = delete;
    ~descriptor_buffer() override = default;

    void attach(int fd) { fd_ = fd; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

private:
    bool drain();

    int fd_ = -1;
    std::array<char, 4096> buffer_{};
};

// Writes all of `text` to `fd`; false with errno set when it cannot.
bool write_descriptor(int fd, const char* text, std::size_t size);

// The file that -o names, written so that a failed run leaves it as it was.
// A regular file, or a name that does not exist yet, is written to a new
// temporary file in the same folder, through the descriptor that created
// it, and commit_output() renames that over it; discard_output() removes
// it instead. A name that is a symbolic link is followed: the file it leads
// to is replaced and the link stays. A name that exists and is not a
// regular file (a FIFO, a terminal, /dev/null, NUL on Windows), or is the
// file that standard output already writes, is written directly, never
// replaced.
//
// On POSIX systems the folder that holds the file is found once, by the
// kernel, and held open: the temporary file is made, and renamed, in that
// folder, whatever its name leads to later. On Linux the temporary file has
// no name until it is complete (O_TMPFILE), so that nothing is left of it
// even when the process is killed.
struct output_file {
    const char* path = nullptr;  // as given, for messages
    descriptor_buffer buffer;
    std::ostream stream{&buffer};
    int fd = -1;
    // The file to replace, links followed, and the temporary file; both
    // empty when `path` is written directly. On POSIX systems both are
    // names in `folder`, and `temporary` is empty while the temporary file
    // has no name.
    std::string target;
    std::string temporary;
    int folder = -1;
};

// Opens the output at `path`, before any input is read: an empty name, or
// one that cannot be written, fails at once. `text` says that the output is
// the text report, whose lines end in CR LF on Windows. On failure writes
// `production-report: PATH: ` and the reason to `errors` and returns false.
bool open_output(output_file& output, const char* path, bool text, std::ostream& errors);

// Writes out the rest and, when the output went to a temporary file, puts
// that in place of the target, synced before and its folder after: a new
// file with the permissions that a shell redirection would give it (0666
// less the umask), a replaced one with its mode, owner and group, as far as
// the process may set them (set-user-ID and set-group-ID dropped when they
// change). On failure writes a message naming the file to `errors`, leaves
// the target as it was, and returns false.
bool commit_output(output_file& output, std::ostream& errors);

// Closes the output and removes the temporary file, if there is one.
void discard_output(output_file& output);

// `production-report: PATH: REASON`, the name quoted as a shell would need.
void report_output_failure(std::ostream& errors, const char* path, const char* reason);

#endif
