#include "platform/arguments.h"

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>

namespace {

// The arguments in UTF-8 and the list of them with its closing null, kept
// for the whole run as argv is.
std::vector<std::string>& argument_texts()
{
    static std::vector<std::string> texts;
    return texts;
}

std::vector<char*>& argument_list()
{
    static std::vector<char*> list;
    return list;
}

bool to_utf8(const wchar_t* wide, std::string& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    text.assign(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr) != size) {
        return false;
    }
    text.pop_back();  // the closing zero
    return true;
}

}  // namespace

char** utf8_arguments(int& argc, char** argv)
{
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argv;
    }
    bool converted = count > 0;
    try {
        std::vector<std::string>& texts = argument_texts();
        texts.assign(static_cast<std::size_t>(count), std::string());
        for (int i = 0; converted && i < count; ++i) {
            converted = to_utf8(wide[i], texts[static_cast<std::size_t>(i)]);
        }
        if (converted) {
            std::vector<char*>& list = argument_list();
            list.clear();
            for (std::string& text : texts) {
                list.push_back(text.data());
            }
            list.push_back(nullptr);
        }
    } catch (...) {
        converted = false;
    }
    LocalFree(static_cast<HLOCAL>(wide));
    if (!converted) {
        return argv;
    }
    argc = count;
    return argument_list().data();
}
