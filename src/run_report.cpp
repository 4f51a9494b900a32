#include "run_report.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "data_entry.h"
#include "production_table.h"
#include "report.h"

int run_report(std::istream& figures, std::ostream& out, std::ostream& errors)
{
    production_table table{};
    const bool entered = enter_table(figures, out, errors, table);
    if (entered) {
        write_table_listing(table, out);
        write_year_totals(table, out);
        write_state_totals(table, out);
        write_growth_rates(table, out);
        write_best_and_weakest(table, out);
    }

    // Once a write has failed the stream writes nothing more, so errno still
    // tells why, if the stream sits on a file.
    if (!out.flush()) {
        errors << "production-report: write error: "
               << (errno != 0 ? std::strerror(errno) : "the output could not be written")
               << std::endl;
        return 1;
    }
    return entered ? 0 : 1;
}
