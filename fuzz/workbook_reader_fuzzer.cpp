// Runs the workbook readers of zip archives (.xlsx and .ods) on the
// fuzzer's bytes and checks what every run must satisfy whatever the input:
// a grid within its limits and no message, or one message and nothing
// else. Each cell's text lies within the grid's text.
//
// Compound files (.xls) are left out: within seconds the fuzzer finds
// inputs on which libfreexl 1.0.6 itself reads beyond a buffer of its own,
// in ways that the reader cannot recognise without walking the workbook's
// records: a FORMAT record whose string is longer than the record, and a
// sheet that declares its dimensions twice, the second time too large, so
// that the library frees the first cells by the second dimensions. (A
// directory entry's name longer than its 64 bytes, which the library reads
// beyond its directory sector for, is refused before the library sees it.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "read/cell_grid.h"
#include "read/workbook_reader.h"

namespace {

bool grid_is_sound(const cell_grid& grid)
{
    if (grid.rows < 0 || grid.rows > grid_row_limit || grid.columns < 0 ||
        grid.columns > grid_column_limit || grid.text_used > grid_text_limit) {
        return false;
    }
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const grid_cell& cell = grid.cells[row][column];
            if (cell.kind != cell_kind::empty &&
                std::size_t{cell.text_start} + cell.text_length > grid.text_used) {
                return false;
            }
        }
    }
    return true;
}

bool one_message(const std::string& errors)
{
    return errors.rfind("production-report: ", 0) == 0 && errors.back() == '\n' &&
           errors.find('\n') == errors.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const auto grid = std::make_unique<cell_grid>();
    std::ostringstream errors;
    // Now and then the second sheet, by its number.
    const workbook_request request{"fuzz.xlsx", size % 3 == 0 ? "2" : ""};
    const bool read = read_workbook_bytes(bytes.data(), bytes.size(), workbook_container::zip,
                                          request, errors, *grid);
    if (read ? !errors.str().empty() || !grid_is_sound(*grid) : !one_message(errors.str())) {
        __builtin_trap();
    }
    return 0;
}
