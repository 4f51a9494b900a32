// production-report: reads a table of yearly production figures from
// standard input and writes a report on it to standard output.

#include <iostream>

#include "key_wait.h"
#include "run_report.h"

int main()
{
    const int status = run_report(std::cin, std::cout, std::cerr);
    wait_for_key();
    return status;
}
