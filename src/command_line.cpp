#include "command_line.h"

#include <ostream>
#include <string_view>

#include "run_report.h"

#ifndef PRODUCTION_REPORT_VERSION
#error "the build gives the program's version as PRODUCTION_REPORT_VERSION"
#endif

namespace {

constexpr std::string_view help_text =
    "Usage: production-report [FILE]\n"
    "Read a table of yearly production figures, 15 years by 30 states, from FILE\n"
    "or, without FILE or when FILE is -, from standard input, and write a report\n"
    "on it to standard output: the table, the total of each year and of each\n"
    "state, each state's growth rate from year to year, and the states with the\n"
    "largest and the smallest total. The figures are 450 numbers separated by\n"
    "white space, the 30 states of year 1 first. When the report is on a\n"
    "terminal, the program waits for one key before it exits.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if the report was written, 1 if the figures could not be\n"
    "read or the report could not be written, 2 if the command line was wrong.\n";

constexpr std::string_view try_help = "Try 'production-report --help' for more information.\n";

command_line usage_error(std::ostream& errors)
{
    errors << try_help << std::flush;
    return command_line{request::usage_error, nullptr};
}

// Whether `given` is a beginning of the option `name`, as GNU programs take
// `--he` for `--help` when no other option begins so.
bool abbreviates(std::string_view given, std::string_view name)
{
    return !given.empty() && name.substr(0, given.size()) == given;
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
            errors << "production-report: invalid option -- '" << argument[1] << "'\n";
            return usage_error(errors);
        }
        const std::string_view long_option = argument.substr(2);
        const std::string_view name = long_option.substr(0, long_option.find('='));
        const char* known = nullptr;
        request asked = request::report;
        if (abbreviates(name, "help")) {
            known = "help";
            asked = request::help;
        } else if (abbreviates(name, "version")) {
            known = "version";
            asked = request::version;
        }
        if (known == nullptr) {
            errors << "production-report: unrecognized option '" << argument << "'\n";
            return usage_error(errors);
        }
        if (name.size() != long_option.size()) {
            errors << "production-report: option '--" << known << "' doesn't allow an argument\n";
            return usage_error(errors);
        }
        return command_line{asked, nullptr};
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
