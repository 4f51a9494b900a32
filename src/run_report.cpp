#include "run_report.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "csv_writer.h"
#include "data_entry.h"
#include "html_writer.h"
#include "json_writer.h"
#include "output_sink.h"
#include "production_table.h"
#include "quoting.h"
#include "results.h"
#include "text_writer.h"

namespace {

void write_results(const report_results& results, output_format format, output_sink& out)
{
    switch (format) {
    case output_format::text:
        write_text_report(results, out);
        break;
    case output_format::csv:
        write_csv(results, out);
        break;
    case output_format::json:
        write_json(results, out);
        break;
    case output_format::html:
        write_html(results, out);
        break;
    }
}

}  // namespace

int run_report(std::istream& figures, std::ostream& out, std::ostream& errors,
               const run_settings& settings)
{
    report_results results;
    const prompt_targets prompts{settings.format == output_format::text ? &out : nullptr,
                                 settings.screen, settings.prompts_beside_messages};
    const figure_source source = settings.typed ? figure_source::terminal : figure_source::stream;
    if (!enter_table(figures, prompts, errors, results.figures, settings.file_name, source)) {
        return flushed(out, errors, 1, settings.output_name);
    }
    compute_results(results);
    output_sink sink(out);
    write_results(results, settings.format, sink);
    sink.flush();
    return flushed(out, errors, 0, settings.output_name);
}

int run_report_on_file(const char* path, std::ostream& out, std::ostream& errors,
                       run_settings settings)
{
    errno = 0;
    std::ifstream figures(path, std::ios::binary);
    if (!figures.is_open()) {
        errors << "production-report: ";
        write_quoted_name(errors, path);
        errors << ": " << (errno != 0 ? std::strerror(errno) : "cannot be opened") << std::endl;
        return 1;
    }
    settings.file_name = path;
    return run_report(figures, out, errors, settings);
}

int flushed(std::ostream& out, std::ostream& errors, int status, std::string_view output_name)
{
    // Once a write has failed the stream writes nothing more, so errno still
    // tells why, if the stream sits on a file.
    if (!out.flush()) {
        errors << "production-report: ";
        if (output_name.empty()) {
            errors << "write error: ";
        } else {
            write_quoted_name(errors, output_name);
            errors << ": ";
        }
        errors << (errno != 0 ? std::strerror(errno) : "the output could not be written")
               << std::endl;
        return 1;
    }
    return status;
}
