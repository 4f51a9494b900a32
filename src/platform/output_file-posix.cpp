#include "platform/output_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "text/quoting.h"

namespace {

// The signals that end a run, mostly while the figures are typed in: the
// temporary file is removed before they take effect.
#ifdef _WIN32
constexpr std::array<int, 2> ending_signals{SIGINT, SIGTERM};
#else
constexpr std::array<int, 5> ending_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
#endif

// The temporary file's name, for the signal handler, which may only use
// what is already there.
std::array<char, 4096> pending_temporary{};

extern "C" void remove_temporary_and_end(int signal_number)
{
    std::remove(pending_temporary.data());
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// While a temporary file exists, the ending signals remove it first; a
// signal ignored by the caller stays ignored.
void guard_temporary(const std::string& temporary, bool guard)
{
    if (guard && temporary.size() >= pending_temporary.size()) {
        return;
    }
    if (guard) {
        temporary.copy(pending_temporary.data(), temporary.size());
        pending_temporary[temporary.size()] = '\0';
    }
    for (const int signal_number : ending_signals) {
        const auto previous =
            std::signal(signal_number, guard ? remove_temporary_and_end : SIG_DFL);
        if (previous == SIG_IGN) {
            std::signal(signal_number, SIG_IGN);
        }
    }
}

void report_failure(std::ostream& errors, const char* path, int error)
{
    errors << "production-report: ";
    write_quoted_name(errors, path);
    errors << ": " << (error != 0 ? std::strerror(error) : "cannot be written") << std::endl;
}

// Creates a new, empty file beside `path` whose name no other file has,
// with the permissions `mode`, and stores its name in `temporary`.
// Returns false with errno set when it cannot.
bool create_temporary(const char* path, unsigned mode, std::string& temporary)
{
    const char* const slash = std::strrchr(path, '/');
    const std::string folder(path, slash == nullptr ? 0 : slash - path + 1);
#ifdef _WIN32
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + ".production-report-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(attempt) + ".tmp";
        const int fd = _open(temporary.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            _close(fd);
            (void)mode;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    temporary.clear();
    return false;
#else
    temporary = folder + ".production-report-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        temporary.clear();
        return false;
    }
    // mkstemp() leaves others out; give the file the mode it will keep.
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        close(fd);
        std::remove(temporary.c_str());
        temporary.clear();
        errno = error;
        return false;
    }
    close(fd);
    return true;
#endif
}

// The permissions of a new file: 0666 less the umask.
unsigned new_file_mode()
{
#ifdef _WIN32
    return 0666;
#else
    const mode_t mask = umask(0);
    umask(mask);
    return 0666U & ~static_cast<unsigned>(mask);
#endif
}

bool replace(const char* temporary, const char* path)
{
#ifdef _WIN32
    return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(temporary, path) == 0;
#endif
}

}  // namespace

bool open_output(output_file& output, const char* path, std::ostream& errors)
{
    output.path = path;
    output.temporary.clear();
    struct stat existing {};
    errno = 0;
    const bool exists = stat(path, &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        output.stream.open(path, std::ios::out | std::ios::binary);
    } else {
        const unsigned mode = exists ? existing.st_mode & 07777U : new_file_mode();
        if (!create_temporary(path, mode, output.temporary)) {
            report_failure(errors, path, errno);
            return false;
        }
        guard_temporary(output.temporary, true);
        output.stream.open(output.temporary, std::ios::out | std::ios::binary | std::ios::trunc);
    }
    if (!output.stream.is_open()) {
        report_failure(errors, path, errno);
        discard_output(output);
        return false;
    }
    return true;
}

bool commit_output(output_file& output, std::ostream& errors)
{
    errno = 0;
    output.stream.close();
    if (output.stream.fail()) {
        report_failure(errors, output.path, errno);
        discard_output(output);
        return false;
    }
    if (!output.temporary.empty()) {
        if (!replace(output.temporary.c_str(), output.path)) {
            report_failure(errors, output.path, errno);
            discard_output(output);
            return false;
        }
        guard_temporary(output.temporary, false);
        output.temporary.clear();
    }
    return true;
}

void discard_output(output_file& output)
{
    if (output.stream.is_open()) {
        output.stream.close();
    }
    if (!output.temporary.empty()) {
        std::remove(output.temporary.c_str());
        guard_temporary(output.temporary, false);
        output.temporary.clear();
    }
}
