// production-report: reads a table of yearly production figures from
// standard input and writes a report on it to standard output.

#include <iostream>

#include "key_wait.h"
#include "run_report.h"

int main()
{
    // Only the C++ streams are used, so they need not keep in step with C's
    // stdio; unsynchronised, they read and write through their own buffers
    // rather than one stdio call per character.
    std::ios::sync_with_stdio(false);

    const int status = run_report(std::cin, std::cout, std::cerr);
    wait_for_key();
    return status;
}
