#include "run_report.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "data_entry.h"
#include "production_table.h"
#include "quoting.h"
#include "report.h"

int run_report(std::istream& figures, std::ostream& out, std::ostream& errors,
               std::string_view file_name)
{
    production_table table{};
    const bool entered = enter_table(figures, out, errors, table, file_name);
    if (entered) {
        write_table_listing(table, out);
        write_year_totals(table, out);
        write_state_totals(table, out);
        write_growth_rates(table, out);
        write_best_and_weakest(table, out);
    }
    return flushed(out, errors, entered ? 0 : 1);
}

int run_report_on_file(const char* path, std::ostream& out, std::ostream& errors)
{
    errno = 0;
    std::ifstream figures(path, std::ios::binary);
    if (!figures.is_open()) {
        errors << "production-report: ";
        write_quoted_name(errors, path);
        errors << ": " << (errno != 0 ? std::strerror(errno) : "cannot be opened") << std::endl;
        return 1;
    }
    return run_report(figures, out, errors, path);
}

int flushed(std::ostream& out, std::ostream& errors, int status)
{
    // Once a write has failed the stream writes nothing more, so errno still
    // tells why, if the stream sits on a file.
    if (!out.flush()) {
        errors << "production-report: write error: "
               << (errno != 0 ? std::strerror(errno) : "the output could not be written")
               << std::endl;
        return 1;
    }
    return status;
}
