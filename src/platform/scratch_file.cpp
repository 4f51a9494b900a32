#include "platform/scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

scratch_file::~scratch_file()
{
    if (made_) {
        std::remove(path_.data());
    }
}

#ifdef _WIN32

bool scratch_file::create()
{
    std::array<char, MAX_PATH + 1> folder{};
    const DWORD length = GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length > folder.size() || path_.size() < MAX_PATH) {
        return false;
    }
    made_ = GetTempFileNameA(folder.data(), "prw", 0, path_.data()) != 0;
    return made_;
}

#else

bool scratch_file::create()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') {
        folder = "/tmp";
    }
    const int written =
        std::snprintf(path_.data(), path_.size(), "%s/production-report.XXXXXX", folder);
    if (written < 0 || static_cast<std::size_t>(written) >= path_.size()) {
        return false;
    }
    const int descriptor = mkstemp(path_.data());
    if (descriptor < 0) {
        return false;
    }
    close(descriptor);
    made_ = true;
    return true;
}

#endif
