#include "platform/scratch_file.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

scratch_file::~scratch_file()
{
    if (made_) {
        std::remove(path_.data());
    }
}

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
