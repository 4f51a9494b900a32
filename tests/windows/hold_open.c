/* Holds the file FILE open, shared with no other program, as Excel holds
   a workbook it shows, until a line comes on standard input; says
   "holding" once it does. For .ci/windows-check, under wine. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("usage: hold_open FILE\n", stderr);
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_open: %s: cannot open it (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    puts("holding");
    fflush(stdout);
    getchar();
    CloseHandle(file);
    return 0;
}
