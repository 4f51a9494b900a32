#include "platform/scratch_file.h"

#include <array>
#include <cstdio>

#include <windows.h>

scratch_file::~scratch_file()
{
    if (made_) {
        std::remove(path_.data());
    }
}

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
