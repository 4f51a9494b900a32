#ifndef FILE_NAMES_H
#define FILE_NAMES_H

#include <cstddef>
#include <fstream>
#include <string>

// File names are UTF-8 throughout the program. On Windows the system's wide
// calls take them in UTF-16: to_wide() converts a name into `wide`, which
// holds `capacity` characters with the closing zero, and returns false when
// it is not UTF-8 or too long. Elsewhere names go to the system as they are.
#ifdef _WIN32
bool to_wide(const char* name, wchar_t* wide, std::size_t capacity);

// The reason for the system's error `code` (a DWORD), in the words the
// program uses on every system where there are such words ("Permission
// denied", "the file is open in another program"), else in the system's own.
std::string system_reason(unsigned long code);
#endif

// Opens the file `name` for reading its bytes as they are. Returns why it
// cannot, in words ("No such file or directory"), or nothing when it is
// open. On Windows through the wide name, and a folder is "Is a directory"
// and a file that another program holds open "the file is open in another
// program", as elsewhere and as -o says.
std::string open_for_reading(std::ifstream& file, const char* name);

// The code page in which a sheet that is not UTF-8 is read when nothing
// else is asked for: on Windows the system's ANSI code page, in which
// Excel writes "CSV (Comma delimited)", as "CP1252" and the like; elsewhere
// nullptr, as such a sheet is refused there.
const char* default_code_page();

#endif
