#ifndef ARGUMENTS_H
#define ARGUMENTS_H

// The command line's arguments in UTF-8, as the program takes every name and
// label. On Windows they are taken from the command line as the system keeps
// it, in UTF-16, whatever the code page the C runtime gave `argv` in: the
// manifest asks for UTF-8, which Windows before version 1903 of Windows 10
// ignores, giving the ANSI code page's bytes (or '?' for a letter beyond
// it). Elsewhere, and where that cannot be done, `argv` as it is.
char** utf8_arguments(int& argc, char** argv);

#endif
