#include "command_line.h"

#include <array>
#include <ostream>
#include <string_view>

#include "platform/code_page.h"
#include "platform/console.h"

#ifndef PRODUCTION_REPORT_VERSION
#error "the build gives the program's version as PRODUCTION_REPORT_VERSION"
#endif

namespace {

constexpr std::string_view help_text =
    "Usage: production-report [OPTION]... [FILE]\n"
    "Read a table of yearly production figures, 15 years by 30 states, from FILE\n"
    "or, without FILE or when FILE is -, from standard input, and write the\n"
    "results to standard output: the table, the total of each year and of each\n"
    "state, each state's growth rate from year to year, and the states with the\n"
    "largest and the smallest total. The figures are 450 numbers separated by\n"
    "white space, the 30 states of year 1 first. When the text report is on a\n"
    "terminal, the program waits for one key before it exits. FILE may also be a\n"
    "spreadsheet's export (CSV) or a workbook (.xlsx, .ods, .xls).\n"
    "\n"
    "      --format=FORMAT  write the results as FORMAT:\n"
    "                         text  the fixed report (the default)\n"
    "                         csv   one row per value: figure,1,1,2151.3\n"
    "                         json  one object: {\"year_labels\": [\"1\", ...], ...}\n"
    "                         html  one page with charts and tables, for a browser\n"
    "                         xlsx  a workbook with totals, rates and charts\n"
    "  -o, --output=FILE    write to FILE, which is replaced only when the run\n"
    "                         succeeds; - is standard output\n"
    "      --encoding=NAME  read the figures as text in the code page NAME, as\n"
    "                         iconv names it (windows-1252, windows-1256, ...)\n"
    "      --sheet=SHEET    read the workbook's sheet named SHEET, or numbered\n"
    "                         SHEET from 1 (default: the one it opens on)\n"
    "  -h, --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Examples:\n"
    "  production-report wheat.txt                   the report, on the screen\n"
    "  production-report --format=csv wheat.txt      measure,year,state,value rows\n"
    "  production-report --format=json -o wheat.json wheat.txt\n"
    "  production-report --format=html -o wheat.html wheat.txt\n"
    "  production-report --sheet=Data --format=xlsx -o report.xlsx wheat.xlsx\n"
    "\n"
    "Exit status: 0 if the results were written, 1 if the figures could not be\n"
    "read or the results could not be written, 2 if the command line was wrong.\n";

constexpr std::string_view try_help = "Try 'production-report --help' for more information.\n";

struct format_name {
    std::string_view name;
    output_format format;
};
constexpr std::array<format_name, 5> format_names{{
    {"text", output_format::text},
    {"csv", output_format::csv},
    {"json", output_format::json},
    {"html", output_format::html},
    {"xlsx", output_format::xlsx},
}};

command_line usage_error(std::ostream& errors)
{
    errors << try_help << std::flush;
    return command_line{request::usage_error};
}

// Whether `given` is a beginning of the option `name`, as GNU programs take
// `--he` for `--help` when no other option begins so.
bool abbreviates(std::string_view given, std::string_view name)
{
    return !given.empty() && name.substr(0, given.size()) == given;
}

// The long options; those that take an argument come first.
enum class option { format, output, encoding, sheet, help, version };
struct long_option {
    std::string_view name;
    option which;
};
constexpr std::array<long_option, 6> long_options{{
    {"format", option::format},
    {"output", option::output},
    {"encoding", option::encoding},
    {"sheet", option::sheet},
    {"help", option::help},
    {"version", option::version},
}};

bool takes_argument(option which)
{
    return which == option::format || which == option::output || which == option::encoding ||
           which == option::sheet;
}

// Applies an option that takes an argument; returns false after a usage
// error's message.
bool set_option(command_line& command, option which, const char* argument, std::ostream& errors)
{
    if (which == option::output) {
        command.output = std::string_view(argument) == "-" ? nullptr : argument;
        return true;
    }
    if (which == option::sheet) {
        command.sheet = *argument == '\0' ? nullptr : argument;
        return true;
    }
    if (which == option::encoding) {
        if (is_known_code_page(argument)) {
            command.encoding = argument;
            return true;
        }
        errors << "production-report: invalid argument '" << argument << "' for '--encoding'\n"
               << "Valid arguments are the code pages that iconv names, such as "
                  "'windows-1252', 'windows-1256' and 'iso-8859-1'\n";
        return false;
    }
    for (const format_name& known : format_names) {
        if (known.name == argument) {
            command.format = known.format;
            return true;
        }
    }
    errors << "production-report: invalid argument '" << argument << "' for '--format'\n"
           << "Valid arguments are:";
    for (const format_name& known : format_names) {
        errors << " '" << known.name << "'";
    }
    errors << '\n';
    return false;
}

}  // namespace

command_line read_command_line(int argc, const char* const* argv, std::ostream& errors)
{
    command_line command;
    const char* extra_operand = nullptr;
    bool options_ended = false;
    // Options count wherever they stand, as GNU programs take them, so an
    // option decides before a surplus operand does.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!options_ended && is_system_help_switch(argument)) {
            return command_line{request::help};
        }
        const bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
        if (!is_option) {
            if (command.file == nullptr) {
                command.file = argv[i];
            } else if (extra_operand == nullptr) {
                extra_operand = argv[i];
            }
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        if (argument[1] != '-') {
            // Short options, which may be grouped: -h, and -o with its
            // argument in the rest of the word or in the next argument.
            for (std::size_t at = 1; at < argument.size(); ++at) {
                const char letter = argument[at];
                if (letter == 'h') {
                    return command_line{request::help};
                }
                if (letter != 'o') {
                    errors << "production-report: invalid option -- '" << letter << "'\n";
                    return usage_error(errors);
                }
                const char* value = argv[i] + at + 1;
                if (*value == '\0') {
                    if (i + 1 == argc) {
                        errors << "production-report: option requires an argument -- 'o'\n";
                        return usage_error(errors);
                    }
                    value = argv[++i];
                }
                set_option(command, option::output, value, errors);
                break;
            }
            continue;
        }
        const std::string_view given = argument.substr(2);
        const std::size_t equals = given.find('=');
        const std::string_view name = given.substr(0, equals);
        const long_option* known = nullptr;
        for (const long_option& candidate : long_options) {
            if (abbreviates(name, candidate.name)) {
                known = &candidate;
                break;
            }
        }
        if (known == nullptr) {
            errors << "production-report: unrecognized option '" << argument << "'\n";
            return usage_error(errors);
        }
        if (!takes_argument(known->which)) {
            if (equals != std::string_view::npos) {
                errors << "production-report: option '--" << known->name
                       << "' doesn't allow an argument\n";
                return usage_error(errors);
            }
            return command_line{known->which == option::help ? request::help : request::version};
        }
        const char* value = nullptr;
        if (equals != std::string_view::npos) {
            value = argv[i] + 2 + equals + 1;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            errors << "production-report: option '--" << known->name << "' requires an argument\n";
            return usage_error(errors);
        }
        if (!set_option(command, known->which, value, errors)) {
            return usage_error(errors);
        }
    }
    if (extra_operand != nullptr) {
        errors << "production-report: extra operand '" << extra_operand << "'\n";
        return usage_error(errors);
    }
    // "-" names standard input.
    if (command.file != nullptr && std::string_view(command.file) == "-") {
        command.file = nullptr;
    }
    return command;
}

int answer_without_report(const command_line& command, std::ostream& out, std::ostream& errors)
{
    switch (command.asked) {
    case request::help:
        out << help_text;
        break;
    case request::version:
        out << "production-report " PRODUCTION_REPORT_VERSION "\n";
        break;
    case request::usage_error:
        return usage_error_status;
    case request::report:
        break;
    }
    return flushed(out, errors, 0);
}
