#include "write/xlsx_writer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include <xlsxwriter.h>

#include "platform/scratch_file.h"
#include "platform/signals.h"
#include "platform/workbook_libraries.h"

namespace {

// The name of column `column` (from 0), as A or AF.
std::string column_name(int column)
{
    std::string name;
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (rest - 1) % 26));
    }
    return name;
}

// The formula that sums the cells from `first_column` of `first_row` to
// `last_column` of `last_row` (columns from 0, rows from 1, as A1 names
// them): =SUM(B2:AE2).
std::string sum_formula(int first_column, int first_row, int last_column, int last_row)
{
    return "=SUM(" + column_name(first_column) + std::to_string(first_row) + ":" +
           column_name(last_column) + std::to_string(last_row) + ")";
}

std::string label_text(const table_label& label)
{
    return std::string(label.text());
}

// The first sheet: the table with its totals, whose places the charts name.
constexpr int total_column = state_count + 1;
constexpr int total_row = year_count + 1;

void write_figures(lxw_workbook* book, lxw_worksheet* sheet, const report_results& results)
{
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(sheet, 0, 0, "Year", bold);
    for (int state = 0; state < state_count; ++state) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(state + 1),
                               label_text(results.labels.states[state]).c_str(), bold);
    }
    worksheet_write_string(sheet, 0, total_column, "Total", bold);
    for (int year = 0; year < year_count; ++year) {
        const auto row = static_cast<lxw_row_t>(year + 1);
        worksheet_write_string(sheet, row, 0, label_text(results.labels.years[year]).c_str(), bold);
        for (int state = 0; state < state_count; ++state) {
            worksheet_write_number(sheet, row, static_cast<lxw_col_t>(state + 1),
                                   results.figures[year][state], nullptr);
        }
        const std::string formula = sum_formula(1, year + 2, state_count, year + 2);
        worksheet_write_formula_num(sheet, row, total_column, formula.c_str(), bold,
                                    results.year_totals[year]);
    }
    worksheet_write_string(sheet, total_row, 0, "Total", bold);
    for (int state = 0; state < state_count; ++state) {
        const std::string formula = sum_formula(state + 1, 2, state + 1, year_count + 1);
        worksheet_write_formula_num(sheet, total_row, static_cast<lxw_col_t>(state + 1),
                                    formula.c_str(), bold, results.state_totals[state]);
    }
    // The total of all, in the corner, as the sum of the year totals.
    double all = 0.0;
    for (const double total : results.year_totals) {
        all += total;
    }
    const std::string formula = sum_formula(total_column, 2, total_column, year_count + 1);
    worksheet_write_formula_num(sheet, total_row, total_column, formula.c_str(), bold, all);
    worksheet_set_column(sheet, 0, 0, 12, nullptr);
    worksheet_freeze_panes(sheet, 1, 1);
}

void write_rate(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double rate)
{
    if (std::isfinite(rate)) {
        worksheet_write_number(sheet, row, column, rate, nullptr);
    } else {
        worksheet_write_string(sheet, row, column,
                               std::isnan(rate) ? "nan"
                               : rate > 0       ? "inf"
                                                : "-inf",
                               nullptr);
    }
}

void write_growth(lxw_workbook* book, lxw_worksheet* sheet, const report_results& results)
{
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(sheet, 0, 0, "Years", bold);
    for (int state = 0; state < state_count; ++state) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(state + 1),
                               label_text(results.labels.states[state]).c_str(), bold);
    }
    for (int pair = 0; pair < year_pair_count; ++pair) {
        const auto row = static_cast<lxw_row_t>(pair + 1);
        const std::string years = label_text(results.labels.years[pair]) + " to " +
                                  label_text(results.labels.years[pair + 1]);
        worksheet_write_string(sheet, row, 0, years.c_str(), bold);
        for (int state = 0; state < state_count; ++state) {
            write_rate(sheet, row, static_cast<lxw_col_t>(state + 1),
                       results.growth_rates[pair][state]);
        }
    }
    lxw_conditional_format scale{};
    scale.type = LXW_CONDITIONAL_3_COLOR_SCALE;
    scale.min_color = 0xF8696B;
    scale.mid_color = 0xFFEB84;
    scale.max_color = 0x63BE7B;
    worksheet_conditional_format_range(sheet, 1, 1, year_pair_count, state_count, &scale);
    worksheet_set_column(sheet, 0, 0, 16, nullptr);
    worksheet_freeze_panes(sheet, 1, 1);
}

void write_summary(lxw_workbook* book, lxw_worksheet* sheet, const report_results& results)
{
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(sheet, 0, 1, "State", bold);
    worksheet_write_string(sheet, 0, 2, "Total", bold);
    const std::array<int, 2> states{results.best_state, results.weakest_state};
    const std::array<const char*, 2> names{"Best state", "Weakest state"};
    for (std::size_t at = 0; at < states.size(); ++at) {
        const auto row = static_cast<lxw_row_t>(at + 1);
        worksheet_write_string(sheet, row, 0, names[at], bold);
        worksheet_write_string(sheet, row, 1, label_text(results.labels.states[states[at]]).c_str(),
                               nullptr);
        worksheet_write_number(sheet, row, 2, results.state_totals[states[at]], nullptr);
    }
    worksheet_set_column(sheet, 0, 2, 16, nullptr);

    const std::string last_year = std::to_string(year_count + 1);
    const std::string total = "$" + column_name(total_column) + "$";
    lxw_chart* years = workbook_add_chart(book, LXW_CHART_LINE);
    lxw_chart_series* year_series =
        chart_add_series(years, ("=Figures!$A$2:$A$" + last_year).c_str(),
                         ("=Figures!" + total + "2:" + total + last_year).c_str());
    chart_series_set_name(year_series, "Total of the year");
    chart_title_set_name(years, "Total of each year");
    chart_legend_set_position(years, LXW_CHART_LEGEND_NONE);
    worksheet_insert_chart(sheet, 4, 0, years);

    const std::string row = "$" + std::to_string(total_row + 1);
    const std::string last_state = "$" + column_name(state_count);
    lxw_chart* states_chart = workbook_add_chart(book, LXW_CHART_COLUMN);
    lxw_chart_series* state_series =
        chart_add_series(states_chart, ("=Figures!$B$1:" + last_state + "$1").c_str(),
                         ("=Figures!$B" + row + ":" + last_state + row).c_str());
    chart_series_set_name(state_series, "Total of the state");
    chart_title_set_name(states_chart, "Total of each state");
    chart_legend_set_position(states_chart, LXW_CHART_LEGEND_NONE);
    worksheet_insert_chart(sheet, 20, 0, states_chart);
}

}  // namespace

bool write_xlsx(const report_results& results, output_sink& out, std::ostream& errors)
{
    std::string_view problem;
    if (!load_workbook_library(workbook_library::xlsx_writer, problem)) {
        errors << "production-report: no workbook can be written: " << problem << std::endl;
        return false;
    }
    // The library writes only to a file by name; the file is then copied.
    scratch_file file;
    if (!file.create()) {
        errors << "production-report: no temporary file could be made for the workbook"
               << std::endl;
        return false;
    }
    // The library makes files of its own in the folder for temporary files,
    // each removed only once it is open: no ending signal may come in
    // between and leave one there.
    ending_signals_held held;
    lxw_workbook* book = workbook_new(file.path());
    if (book == nullptr) {
        errors << "production-report: the workbook could not be started" << std::endl;
        return false;
    }
    write_figures(book, workbook_add_worksheet(book, "Figures"), results);
    write_growth(book, workbook_add_worksheet(book, "Growth"), results);
    write_summary(book, workbook_add_worksheet(book, "Summary"), results);
    const lxw_error closed = workbook_close(book);
    held.release();
    if (closed != LXW_NO_ERROR) {
        errors << "production-report: the workbook could not be made: " << lxw_strerror(closed)
               << std::endl;
        return false;
    }
    std::ifstream made(file.path(), std::ios::binary);
    std::array<char, 16384> chunk{};
    while (made.read(chunk.data(), chunk.size()) || made.gcount() > 0) {
        out.write({chunk.data(), static_cast<std::size_t>(made.gcount())});
    }
    if (made.bad()) {
        errors << "production-report: the workbook could not be read back from its temporary "
                  "file"
               << std::endl;
        return false;
    }
    return true;
}
