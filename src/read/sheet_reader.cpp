#include "read/sheet_reader.h"

#include <memory>

#include "read/cell_grid.h"
#include "read/delimited_text.h"
#include "read/reading_messages.h"
#include "read/table_finder.h"
#include "read/text_decoder.h"

namespace {

// What reading a sheet needs beside the table: too much for the stack.
struct sheet_work {  // NOLINT(cppcoreguidelines-pro-type-member-init)
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    explicit sheet_work(std::streambuf& source) : text(source) {}
    text_decoder text;
    cell_grid grid;
    table_workspace table;
};

}  // namespace

bool read_sheet(std::streambuf& source, std::ostream& errors, production_table& table,
                table_labels& labels, std::string_view file_name)
{
    const auto work = std::make_unique<sheet_work>(source);
    reading_place input;
    input.file_name = file_name;
    char delimiter = ',';
    if (!read_delimited(work->text, input, work->grid, delimiter, errors)) {
        return false;
    }
    return find_table(work->grid,
                      delimiter == ',' ? sheet_delimiter::comma : sheet_delimiter::other, input,
                      work->table, errors, table, labels);
}
