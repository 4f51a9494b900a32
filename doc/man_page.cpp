// Writes the man page from its template, with the list of options that the
// program's own table of options gives in place of the template's marker
// line, so that the manual and --help list the same options.
//
// Usage: man_page TEMPLATE OUTPUT

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "command_line.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: man_page TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "man_page: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    const std::string marker = ".\\\" OPTIONS";
    bool replaced = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line == marker) {
            write_manual_options(out);
            replaced = true;
        } else {
            out << line << '\n';
        }
    }
    out.close();
    if (!replaced || !out) {
        std::cerr << "man_page: " << (replaced ? "cannot write " : "no options marker in ")
                  << (replaced ? argv[2] : argv[1]) << '\n';
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
