#ifndef SCRATCH_FILE_H
#define SCRATCH_FILE_H

#include <array>

// A new file in the system's folder for temporary files, for a library that
// reads or writes only files by name: removed when the object goes.
class scratch_file {
public:
    scratch_file() = default;
    scratch_file(const scratch_file&) = delete;
    scratch_file& operator=(const scratch_file&) = delete;
    ~scratch_file();

    // Makes the file, empty; false if it cannot be made.
    bool create();
    // Its name, while it exists.
    const char* path() const { return path_.data(); }

private:
    std::array<char, 4096> path_{};
    bool made_ = false;
};

#endif
