#include "platform/scratch_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/signals.h"

namespace {

bool same_file(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

scratch_file::~scratch_file()
{
    if (made_ && named_) {
        unlink(path_.data());
        stop_removing_on_signal(AT_FDCWD, path_.data());
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool scratch_file::create()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') {
        folder = "/tmp";
    }
#ifdef O_TMPFILE
    // A file without a name, opened again by the link to its descriptor that
    // /proc/self/fd holds; where the file system or /proc cannot, a named one.
    fd_ = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        const int written = std::snprintf(path_.data(), path_.size(), "/proc/self/fd/%d", fd_);
        struct stat made {};
        struct stat reached {};
        if (written > 0 && static_cast<std::size_t>(written) < path_.size() &&
            fstat(fd_, &made) == 0 && stat(path_.data(), &reached) == 0 &&
            same_file(made, reached)) {
            made_ = true;
            return true;
        }
        close(fd_);
        fd_ = -1;
    }
#endif
    const int written =
        std::snprintf(path_.data(), path_.size(), "%s/production-report.XXXXXX", folder);
    if (written < 0 || static_cast<std::size_t>(written) >= path_.size()) {
        return false;
    }
    // Guarded as it is made: no signal comes in between.
    const ending_signals_held held;
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    made_ = true;
    named_ = true;
    if (!remove_on_ending_signal(AT_FDCWD, path_.data())) {
        // Unguarded, it is not kept.
        unlink(path_.data());
        named_ = false;
        made_ = false;
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}
