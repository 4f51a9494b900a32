// Writes the HTML page of a table with the labels given, for the browser
// tests, written from the results with no sheet to read them from:
// sample_page LABELS FIGURES, where LABELS has one label a line, the
// 15 years' then the 30 states', and FIGURES the 450 figures separated by
// white space.

#include <fstream>
#include <iostream>
#include <string>

#include "results/results.h"
#include "write/html_writer.h"
#include "write/output_sink.h"

namespace {

bool read_label(std::istream& in, table_label& label)
{
    std::string line;
    if (!std::getline(in, line) || line.size() > label.bytes.size()) {
        return false;
    }
    line.copy(label.bytes.data(), line.size());
    label.length = line.size();
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: sample_page LABELS FIGURES\n";
        return 2;
    }
    std::ifstream label_file(argv[1]);
    table_labels labels;
    labels.years_given = true;
    labels.states_given = true;
    for (table_label& label : labels.years) {
        if (!read_label(label_file, label)) {
            std::cerr << "sample_page: too few years in " << argv[1] << '\n';
            return 1;
        }
    }
    for (table_label& label : labels.states) {
        if (!read_label(label_file, label)) {
            std::cerr << "sample_page: too few states in " << argv[1] << '\n';
            return 1;
        }
    }
    std::ifstream figure_file(argv[2]);
    production_table table{};
    for (year_figures& year : table) {
        for (double& figure : year) {
            if (!(figure_file >> figure)) {
                std::cerr << "sample_page: too few figures in " << argv[2] << '\n';
                return 1;
            }
        }
    }
    report_results results;
    results.figures = table;
    results.labels = labels;
    compute_results(results);
    output_sink out(std::cout);
    write_html(results, out);
    return out.flush() ? 0 : 1;
}
