#ifndef SCRATCH_FILE_H
#define SCRATCH_FILE_H

#include <array>

// A new file in the system's folder for temporary files, for a library that
// reads or writes only files by name: removed when the object goes, and
// never left behind by a signal that ends the process. On Linux it has no
// name in the folder at all (O_TMPFILE), and path() opens it through the
// descriptor that holds it; elsewhere, or where the folder's file system
// cannot make such a file, it has a name, which an ending signal removes.
class scratch_file {
public:
    scratch_file() = default;
    scratch_file(const scratch_file&) = delete;
    scratch_file& operator=(const scratch_file&) = delete;
    ~scratch_file();

    // Makes the file, empty; false if it cannot be made.
    bool create();
    // A name that opens it, while it exists.
    const char* path() const { return path_.data(); }

private:
    std::array<char, 4096> path_{};
    bool made_ = false;
    int fd_ = -1;
    bool named_ = false;
};

#endif
