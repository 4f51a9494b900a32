#include "platform/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/signals.h"

namespace {

void report_error(std::ostream& errors, const char* path, int error)
{
    report_output_failure(errors, path, error != 0 ? std::strerror(error) : "cannot be written");
}

// The folder part of `path`, with its slash: empty for the current folder.
std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1);
}

// Follows `path` through symbolic links, as opening it would, to the name
// of the file itself, which need not exist yet (a dangling link names the
// file it would create). False with errno set when a link cannot be read or
// they go round in circles.
bool follow_links(const char* path, std::string& target)
{
    target = path;
    constexpr int most_links = 40;  // as the kernel allows
    for (int links = 0; links < most_links; ++links) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            return true;
        }
        std::array<char, PATH_MAX> leads_to{};
        const ssize_t length = readlink(target.c_str(), leads_to.data(), leads_to.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) == leads_to.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(leads_to.data(), static_cast<std::size_t>(length));
        if (!link.empty() && link.front() == '/') {
            target = link;
        } else {
            target = folder_of(target);
            target += link;
        }
    }
    errno = ELOOP;
    return false;
}

// Whether `status` is the file that standard output writes: one that it
// cannot write (the null device in place of a closed one) is not.
bool is_standard_output(const struct stat& status)
{
    struct stat output {};
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY && fstat(STDOUT_FILENO, &output) == 0 &&
           output.st_dev == status.st_dev && output.st_ino == status.st_ino;
}

// The permissions of a new file: 0666 less the umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666U & ~mask;
}

// Gives the new file `fd` the owner, group and mode of the file it replaces
// (`old`, or none), as far as the process may: a user who may not give a
// file away keeps it, and a file whose owner or group changes loses
// set-user-ID and set-group-ID.
bool take_over_attributes(int fd, const struct stat* old)
{
    mode_t mode = new_file_mode();
    if (old != nullptr) {
        mode = old->st_mode & 07777U;
        // What the process may not keep stays its own; fstat tells below.
        const bool owner_kept = fchown(fd, old->st_uid, old->st_gid) == 0;
        const bool group_kept = owner_kept || fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0;
        static_cast<void>(group_kept);
        struct stat now {};
        if (fstat(fd, &now) != 0) {
            return false;
        }
        if (now.st_uid != old->st_uid || now.st_gid != old->st_gid) {
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        }
    }
    return fchmod(fd, mode) == 0;
}

void close_descriptor(output_file& output)
{
    if (output.fd >= 0) {
        close(output.fd);
        output.fd = -1;
    }
}

enum class opened { directly, regular_file, failed };

// Opens what is not a regular file (a device, a FIFO) to write into it as
// it is; one that has become a regular file since it was looked at is
// closed again, to be replaced instead.
opened open_direct(output_file& output, const char* path, std::ostream& errors)
{
    output.fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (output.fd < 0 || fstat(output.fd, &status) != 0) {
        report_error(errors, path, errno);
        close_descriptor(output);
        return opened::failed;
    }
    if (S_ISREG(status.st_mode)) {
        close_descriptor(output);
        return opened::regular_file;
    }
    output.buffer.attach(output.fd);
    return opened::directly;
}

}  // namespace

bool write_descriptor(int fd, const char* text, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, text, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool open_output(output_file& output, const char* path, bool /*text*/, std::ostream& errors)
{
    output.path = path;
    output.target.clear();
    output.temporary.clear();
    if (*path == '\0') {
        report_error(errors, path, ENOENT);
        return false;
    }
    struct stat existing {};
    if (stat(path, &existing) == 0) {
        if (is_standard_output(existing)) {
            output.fd = dup(STDOUT_FILENO);
            if (output.fd < 0) {
                report_error(errors, path, errno);
                return false;
            }
            output.buffer.attach(output.fd);
            return true;
        }
        if (!S_ISREG(existing.st_mode)) {
            const opened how = open_direct(output, path, errors);
            if (how != opened::regular_file) {
                return how == opened::directly;
            }
        }
    } else if (errno != ENOENT) {
        report_error(errors, path, errno);
        return false;
    }
    if (!follow_links(path, output.target)) {
        report_error(errors, path, errno);
        return false;
    }
    output.temporary = folder_of(output.target) + ".production-report-XXXXXX";
    output.fd = mkostemp(output.temporary.data(), O_CLOEXEC);
    if (output.fd < 0) {
        const int error = errno;
        output.temporary.clear();
        report_error(errors, path, error);
        return false;
    }
    remove_on_ending_signal(output.temporary.c_str());
    output.buffer.attach(output.fd);
    return true;
}

bool commit_output(output_file& output, std::ostream& errors)
{
    errno = 0;
    if (!output.stream.flush()) {
        report_error(errors, output.path, errno);
        discard_output(output);
        return false;
    }
    if (output.temporary.empty()) {
        close_descriptor(output);
        return true;
    }
    // The attributes once the writing is done, as writing drops
    // set-user-ID and set-group-ID. Synced before the rename, so that a
    // crash leaves the old file or the whole new one, never an empty one by
    // its name.
    struct stat existing {};
    const bool exists = stat(output.target.c_str(), &existing) == 0;
    const int fd = output.fd;
    output.fd = -1;
    bool done = take_over_attributes(fd, exists ? &existing : nullptr) && fsync(fd) == 0;
    int error = done ? 0 : errno;
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (!done) {
        discard_output(output);
        report_error(errors, output.path, error);
        return false;
    }
    if (rename(output.temporary.c_str(), output.target.c_str()) != 0) {
        error = errno;
        discard_output(output);
        report_error(errors, output.path, error);
        return false;
    }
    stop_removing_on_signal();
    output.temporary.clear();
    const std::string folder = folder_of(output.target);
    const int folder_fd =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        fsync(folder_fd);
        close(folder_fd);
    }
    return true;
}

void discard_output(output_file& output)
{
    close_descriptor(output);
    if (!output.temporary.empty()) {
        unlink(output.temporary.c_str());
        stop_removing_on_signal();
        output.temporary.clear();
    }
}
