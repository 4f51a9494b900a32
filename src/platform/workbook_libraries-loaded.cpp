#include "platform/workbook_libraries.h"

#include <dlfcn.h>
#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// The program calls the libraries' functions by their own names; here each
// of them is defined to call the function of that name in the library,
// found when the library is loaded. The build gives each library's file
// name (its soname) as the system's package installs it.

namespace {

enum class library_file : std::size_t { zip, expat, xlsxwriter, count };

constexpr std::array<const char*, static_cast<std::size_t>(library_file::count)> sonames{
    PRODUCTION_REPORT_LIBZIP_SONAME, PRODUCTION_REPORT_EXPAT_SONAME,
    PRODUCTION_REPORT_XLSXWRITER_SONAME};

}  // namespace

// Every function the program calls: its library, result, name, parameters
// and the arguments that pass them on.
#define WORKBOOK_FUNCTIONS(X)                                                                      \
    X(zip, void, zip_discard, (zip_t * archive), (archive))                                        \
    X(zip, int, zip_error_code_zip, (const zip_error_t* error), (error))                           \
    X(zip, void, zip_error_fini, (zip_error_t * error), (error))                                   \
    X(zip, void, zip_error_init, (zip_error_t * error), (error))                                   \
    X(zip, const char*, zip_error_strerror, (zip_error_t * error), (error))                        \
    X(zip, int, zip_fclose, (zip_file_t * file), (file))                                           \
    X(zip, const char*, zip_file_strerror, (zip_file_t * file), (file))                            \
    X(zip, zip_file_t*, zip_fopen, (zip_t * archive, const char* name, zip_flags_t flags),         \
      (archive, name, flags))                                                                      \
    X(zip, zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t size),           \
      (file, buffer, size))                                                                        \
    X(zip, zip_error_t*, zip_get_error, (zip_t * archive), (archive))                              \
    X(zip, zip_int64_t, zip_get_num_entries, (zip_t * archive, zip_flags_t flags),                 \
      (archive, flags))                                                                            \
    X(zip, zip_int64_t, zip_name_locate, (zip_t * archive, const char* name, zip_flags_t flags),   \
      (archive, name, flags))                                                                      \
    X(zip, zip_t*, zip_open_from_source, (zip_source_t * source, int flags, zip_error_t* error),   \
      (source, flags, error))                                                                      \
    X(zip, zip_source_t*, zip_source_buffer_create,                                                \
      (const void* data, zip_uint64_t size, int free_data, zip_error_t* error),                    \
      (data, size, free_data, error))                                                              \
    X(zip, void, zip_source_free, (zip_source_t * source), (source))                               \
    X(zip, int, zip_stat_index,                                                                    \
      (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t * stat),                 \
      (archive, index, flags, stat))                                                               \
    X(zip, void, zip_stat_init, (zip_stat_t * stat), (stat))                                       \
    X(zip, const char*, zip_strerror, (zip_t * archive), (archive))                                \
    X(expat, const XML_LChar*, XML_ErrorString, (enum XML_Error code), (code))                     \
    X(expat, void*, XML_GetBuffer, (XML_Parser parser, int len), (parser, len))                    \
    X(expat, XML_Size, XML_GetCurrentLineNumber, (XML_Parser parser), (parser))                    \
    X(expat, enum XML_Error, XML_GetErrorCode, (XML_Parser parser), (parser))                      \
    X(expat, enum XML_Status, XML_ParseBuffer, (XML_Parser parser, int len, int isFinal),          \
      (parser, len, isFinal))                                                                      \
    X(expat, XML_Parser, XML_ParserCreateNS,                                                       \
      (const XML_Char* encoding, XML_Char namespaceSeparator), (encoding, namespaceSeparator))     \
    X(expat, void, XML_ParserFree, (XML_Parser parser), (parser))                                  \
    X(expat, void, XML_SetCharacterDataHandler,                                                    \
      (XML_Parser parser, XML_CharacterDataHandler handler), (parser, handler))                    \
    X(expat, void, XML_SetElementHandler,                                                          \
      (XML_Parser parser, XML_StartElementHandler start, XML_EndElementHandler end),               \
      (parser, start, end))                                                                        \
    X(expat, void, XML_SetEntityDeclHandler, (XML_Parser parser, XML_EntityDeclHandler handler),   \
      (parser, handler))                                                                           \
    X(expat, int, XML_SetParamEntityParsing,                                                       \
      (XML_Parser parser, enum XML_ParamEntityParsing parsing), (parser, parsing))                 \
    X(expat, void, XML_SetStartDoctypeDeclHandler,                                                 \
      (XML_Parser parser, XML_StartDoctypeDeclHandler start), (parser, start))                     \
    X(expat, void, XML_SetUserData, (XML_Parser parser, void* userData), (parser, userData))       \
    X(expat, enum XML_Status, XML_StopParser, (XML_Parser parser, XML_Bool resumable),             \
      (parser, resumable))                                                                         \
    X(xlsxwriter, lxw_chart_series*, chart_add_series,                                             \
      (lxw_chart * chart, const char* categories, const char* values),                             \
      (chart, categories, values))                                                                 \
    X(xlsxwriter, void, chart_axis_set_interval_unit, (lxw_chart_axis * axis, uint16_t unit),      \
      (axis, unit))                                                                                \
    X(xlsxwriter, void, chart_axis_set_num_font, (lxw_chart_axis * axis, lxw_chart_font * font),   \
      (axis, font))                                                                                \
    X(xlsxwriter, void, chart_axis_set_num_format,                                                 \
      (lxw_chart_axis * axis, const char* num_format), (axis, num_format))                         \
    X(xlsxwriter, void, chart_legend_set_position, (lxw_chart * chart, uint8_t position),          \
      (chart, position))                                                                           \
    X(xlsxwriter, void, chart_series_set_fill, (lxw_chart_series * series, lxw_chart_fill * fill), \
      (series, fill))                                                                              \
    X(xlsxwriter, void, chart_series_set_line, (lxw_chart_series * series, lxw_chart_line * line), \
      (series, line))                                                                              \
    X(xlsxwriter, void, chart_series_set_marker_fill,                                              \
      (lxw_chart_series * series, lxw_chart_fill * fill), (series, fill))                          \
    X(xlsxwriter, void, chart_series_set_marker_type, (lxw_chart_series * series, uint8_t type),   \
      (series, type))                                                                              \
    X(xlsxwriter, void, chart_series_set_name, (lxw_chart_series * series, const char* name),      \
      (series, name))                                                                              \
    X(xlsxwriter, lxw_error, chart_series_set_points,                                              \
      (lxw_chart_series * series, lxw_chart_point * points[]), (series, points))                   \
    X(xlsxwriter, void, chart_title_set_name, (lxw_chart * chart, const char* name),               \
      (chart, name))                                                                               \
    X(xlsxwriter, void, format_set_align, (lxw_format * format, uint8_t alignment),                \
      (format, alignment))                                                                         \
    X(xlsxwriter, void, format_set_bold, (lxw_format * format), (format))                          \
    X(xlsxwriter, void, format_set_fg_color, (lxw_format * format, lxw_color_t color),             \
      (format, color))                                                                             \
    X(xlsxwriter, void, format_set_font_size, (lxw_format * format, double size), (format, size))  \
    X(xlsxwriter, void, format_set_num_format, (lxw_format * format, const char* num_format),      \
      (format, num_format))                                                                        \
    X(xlsxwriter, void, format_set_pattern, (lxw_format * format, uint8_t index), (format, index)) \
    X(xlsxwriter, void, format_set_text_wrap, (lxw_format * format), (format))                     \
    X(xlsxwriter, char*, lxw_strerror, (lxw_error error_num), (error_num))                         \
    X(xlsxwriter, lxw_chart*, workbook_add_chart, (lxw_workbook * workbook, uint8_t chart_type),   \
      (workbook, chart_type))                                                                      \
    X(xlsxwriter, lxw_format*, workbook_add_format, (lxw_workbook * workbook), (workbook))         \
    X(xlsxwriter, lxw_worksheet*, workbook_add_worksheet,                                          \
      (lxw_workbook * workbook, const char* sheetname), (workbook, sheetname))                     \
    X(xlsxwriter, lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))                \
    X(xlsxwriter, lxw_error, workbook_define_name,                                                 \
      (lxw_workbook * workbook, const char* name, const char* formula), (workbook, name, formula)) \
    X(xlsxwriter, lxw_workbook*, workbook_new, (const char* filename), (filename))                 \
    X(xlsxwriter, lxw_error, workbook_set_properties,                                              \
      (lxw_workbook * workbook, lxw_doc_properties * properties), (workbook, properties))          \
    X(xlsxwriter, void, worksheet_activate, (lxw_worksheet * worksheet), (worksheet))              \
    X(xlsxwriter, lxw_error, worksheet_conditional_format_range,                                   \
      (lxw_worksheet * worksheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row,    \
       lxw_col_t last_col, lxw_conditional_format * conditional_format),                           \
      (worksheet, first_row, first_col, last_row, last_col, conditional_format))                   \
    X(xlsxwriter, void, worksheet_fit_to_pages,                                                    \
      (lxw_worksheet * worksheet, uint16_t width, uint16_t height), (worksheet, width, height))    \
    X(xlsxwriter, void, worksheet_freeze_panes,                                                    \
      (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col), (worksheet, row, col))            \
    X(xlsxwriter, lxw_error, worksheet_ignore_errors,                                              \
      (lxw_worksheet * worksheet, uint8_t type, const char* range), (worksheet, type, range))      \
    X(xlsxwriter, lxw_error, worksheet_insert_chart_opt,                                           \
      (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_chart * chart,                 \
       lxw_chart_options * user_options),                                                          \
      (worksheet, row, col, chart, user_options))                                                  \
    X(xlsxwriter, lxw_error, worksheet_repeat_columns,                                             \
      (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col),                        \
      (worksheet, first_col, last_col))                                                            \
    X(xlsxwriter, lxw_error, worksheet_repeat_rows,                                                \
      (lxw_worksheet * worksheet, lxw_row_t first_row, lxw_row_t last_row),                        \
      (worksheet, first_row, last_row))                                                            \
    X(xlsxwriter, lxw_error, worksheet_set_column,                                                 \
      (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col, double width,           \
       lxw_format* format),                                                                        \
      (worksheet, first_col, last_col, width, format))                                             \
    X(xlsxwriter, lxw_error, worksheet_set_row,                                                    \
      (lxw_worksheet * worksheet, lxw_row_t row, double height, lxw_format* format),               \
      (worksheet, row, height, format))                                                            \
    X(xlsxwriter, lxw_error, worksheet_set_footer,                                                 \
      (lxw_worksheet * worksheet, const char* string), (worksheet, string))                        \
    X(xlsxwriter, lxw_error, worksheet_set_header,                                                 \
      (lxw_worksheet * worksheet, const char* string), (worksheet, string))                        \
    X(xlsxwriter, void, worksheet_set_landscape, (lxw_worksheet * worksheet), (worksheet))         \
    X(xlsxwriter, lxw_error, worksheet_write_comment,                                              \
      (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* string),               \
      (worksheet, row, col, string))                                                               \
    X(xlsxwriter, lxw_error, worksheet_write_formula_num,                                          \
      (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* formula,               \
       lxw_format* format, double result),                                                         \
      (worksheet, row, col, formula, format, result))                                              \
    X(xlsxwriter, lxw_error, worksheet_write_formula_str,                                          \
      (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* formula,               \
       lxw_format* format, const char* result),                                                    \
      (worksheet, row, col, formula, format, result))                                              \
    X(xlsxwriter, lxw_error, worksheet_write_number,                                               \
      (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number,                     \
       lxw_format* format),                                                                        \
      (worksheet, row, col, number, format))                                                       \
    X(xlsxwriter, lxw_error, worksheet_write_string,                                               \
      (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* string,                \
       lxw_format* format),                                                                        \
      (worksheet, row, col, string, format))

namespace {

enum function_index : std::size_t {
#define WORKBOOK_FUNCTION_INDEX(file, result, name, parameters, arguments) slot_##name,
    WORKBOOK_FUNCTIONS(WORKBOOK_FUNCTION_INDEX)
#undef WORKBOOK_FUNCTION_INDEX
        function_count
};

struct function_entry {
    library_file file;
    const char* name;
};

constexpr std::array<function_entry, function_count> functions{{
#define WORKBOOK_FUNCTION_ENTRY(file, result, name, parameters, arguments)                         \
    {library_file::file, #name},
    WORKBOOK_FUNCTIONS(WORKBOOK_FUNCTION_ENTRY)
#undef WORKBOOK_FUNCTION_ENTRY
}};

// Each function's address in its library, once that is loaded.
std::array<void*, function_count> addresses{};

// Each library's state: not yet tried, loaded, or failed with the words
// kept in `problems`.
enum class load_state { untried, loaded, failed };
std::array<load_state, sonames.size()> states{};
std::array<std::array<char, 512>, sonames.size()> problems{};

bool load_file(library_file file, std::string_view& problem)
{
    const auto at = static_cast<std::size_t>(file);
    if (states[at] == load_state::untried) {
        states[at] = load_state::failed;
        void* handle = dlopen(sonames[at], RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::snprintf(problems[at].data(), problems[at].size(), "%s", dlerror());
            problem = problems[at].data();
            return false;
        }
        for (std::size_t index = 0; index < function_count; ++index) {
            if (functions[index].file != file) {
                continue;
            }
            addresses[index] = dlsym(handle, functions[index].name);
            if (addresses[index] == nullptr) {
                std::snprintf(problems[at].data(), problems[at].size(), "%s has no function %s",
                              sonames[at], functions[index].name);
                problem = problems[at].data();
                return false;
            }
        }
        states[at] = load_state::loaded;
    }
    problem = problems[at].data();
    return states[at] == load_state::loaded;
}

}  // namespace

bool load_workbook_library(workbook_library which, std::string_view& problem)
{
    if (which == workbook_library::xlsx_writer) {
        return load_file(library_file::xlsxwriter, problem);
    }
    return load_file(library_file::zip, problem) && load_file(library_file::expat, problem);
}

// A call before its library is loaded is a fault of the program's own: it
// ends the run rather than jump to nowhere.
#define WORKBOOK_FUNCTION_FORWARD(file, result, name, parameters, arguments)                       \
    extern "C" result name parameters                                                              \
    {                                                                                              \
        void* address = addresses[slot_##name];                                                    \
        if (address == nullptr) {                                                                  \
            std::abort();                                                                          \
        }                                                                                          \
        /* The lists are in parentheses of their own. */                                           \
        /* NOLINTNEXTLINE(bugprone-macro-parentheses) */                                           \
        return reinterpret_cast<result(*) parameters>(address) arguments;                          \
    }
WORKBOOK_FUNCTIONS(WORKBOOK_FUNCTION_FORWARD)
#undef WORKBOOK_FUNCTION_FORWARD
