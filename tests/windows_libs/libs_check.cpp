// Drives each workbook library once, so that a build shows they link and
// work: lists a zip archive and parses one of its entries as XML (libzip,
// expat), prints the cells of an .xls sheet (freexl), and writes those cells
// with a line chart to an .xlsx (libxlsxwriter).
//
// Usage: libs_check ZIP ENTRY XLS OUT.xlsx
// Prints one line an event; exits 1 with a message when a library fails.
#include <expat.h>
#include <freexl.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Prints the message on standard error, apart from the events on standard output, and returns 1,
// so that a caller can report and give up in one statement: return fail(...).
int fail(const std::string& message)
{
    std::fprintf(stderr, "libs_check: %s\n", message.c_str());
    return 1;
}

// Text as one line: a line break or a tab shows as \n, \r or \t.
std::string one_line(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            line += c;
        }
    }
    return line;
}

// The XML events, with the character data between two tags joined.
struct XmlEvents {
    // Character data not yet printed. It grows in on_text and is emptied by flush_text at the next
    // tag.
    std::string text;
};

// Prints the gathered text as one event and empties it. Two tags with nothing between them give no
// line, but white space counts as text: a lone line break between tags prints as "\n".
void flush_text(XmlEvents& events)
{
    if (!events.text.empty()) {
        std::printf("xml: \"%s\"\n", one_line(events.text).c_str());
        events.text.clear();
    }
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& events = *static_cast<XmlEvents*>(data);
    // The text before this tag must come out first, or the events would print out of document
    // order.
    flush_text(events);
    std::string line = std::string("<") + name;
    // Expat gives attributes as one array of alternating names and values that ends with a null
    // pointer, hence the step of two. For a="1" b="2" the loop runs twice and the line gains both
    // pairs.
    for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2) {
        line += std::string(" ") + pair[0] + "=\"" + one_line(pair[1]) + "\"";
    }
    std::printf("xml: %s>\n", line.c_str());
}

void XMLCALL on_end(void* data, const XML_Char* name)
{
    auto& events = *static_cast<XmlEvents*>(data);
    flush_text(events);
    std::printf("xml: </%s>\n", name);
}

// Only gathers. Expat may split one run of text over several calls, for instance at a line break,
// an entity or the end of a buffer, and the text has no terminating zero, so the length must be
// used.
void XMLCALL on_text(void* data, const XML_Char* text, int length)
{
    static_cast<XmlEvents*>(data)->text.append(text, static_cast<size_t>(length));
}

int check_zip_and_xml(const char* path, const char* entry)
{
    // While there is no archive to hold an error, zip_open leaves its code here. Later failures
    // are read from the archive or the open entry instead.
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        // The description belongs to the zip_error_t, so it is copied into the message before
        // zip_error_fini releases it.
        std::string message = std::string(path) + ": " + zip_error_strerror(&reason);
        zip_error_fini(&reason);
        return fail(message);
    }
    zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
            zip_close(archive);
            return fail(std::string(path) + ": " + zip_strerror(archive));
        }
        std::printf("zip: %s %llu\n", stat.name, static_cast<unsigned long long>(stat.size));
    }
    zip_file_t* file = zip_fopen(archive, entry, 0);
    if (file == nullptr) {
        // The error text belongs to the archive, so the message is built before the archive is
        // closed.
        std::string message = std::string(path) + ": " + entry + ": " + zip_strerror(archive);
        zip_close(archive);
        return fail(message);
    }
    // Naming an encoding here overrides the one that the XML declares.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XmlEvents events;
    // The handlers get this pointer as their data, so events must live as long as the parser is in
    // use.
    XML_SetUserData(parser, &events);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    std::vector<char> buffer(4096);
    int status = 0;
    for (;;) {
        zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            // Leaves the loop rather than the function, so that the parser, the entry and the
            // archive are released below on failure too.
            status = fail(std::string(entry) + ": " + zip_file_strerror(file));
            break;
        }
        // A read of 0 bytes is the end of the entry, and is still passed on, as the final piece:
        // only then can expat report a document that stops short, such as one with an unclosed
        // element. At most 4096 bytes come at a time, so the cast to int loses nothing.
        if (XML_Parse(parser, buffer.data(), static_cast<int>(got), got == 0 ? 1 : 0) ==
            XML_STATUS_ERROR) {
            status = fail(std::string(entry) + ": line " +
                          std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                          XML_ErrorString(XML_GetErrorCode(parser)));
            break;
        }
        if (got == 0) {
            break;
        }
    }
    XML_ParserFree(parser);
    zip_fclose(file);
    zip_close(archive);
    return status;
}

// Turns zero-based indexes into a spreadsheet name: row 4, column 2 gives "C5". There is one
// letter only, so column must be below 26; read_xls refuses wider sheets.
std::string cell_name(unsigned row, unsigned column)
{
    return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

std::string number_text(double value)
{
    // 17 significant digits are enough to tell any two doubles apart, so 0.1 prints as
    // 0.10000000000000001. The longest such text, with sign, point and exponent, fits well within
    // 40 characters.
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%.17g", value);
    return text.data();
}

// A cell of the sheet as the .xls gives it, to be written again.
struct Cell {
    // Row and column count from zero, as in both freexl and libxlsxwriter. is_text says which of
    // number and text holds the value; the other keeps its default.
    unsigned row = 0;
    unsigned column = 0;
    bool is_text = false;
    double number = 0;
    std::string text;
};

int read_xls(const char* path, std::string& sheet_name, std::vector<Cell>& cells)
{
    const void* book = nullptr;
    int status = freexl_open(path, &book);
    if (status != FREEXL_OK) {
        return fail(std::string(path) + ": freexl error " + std::to_string(status));
    }
    const char* name = nullptr;
    unsigned rows = 0;
    unsigned short columns = 0;
    // The order matters: the dimensions and the cell values are those of the active worksheet, so
    // it is selected first, and columns is compared only once it has been filled in.
    if (freexl_select_active_worksheet(book, 0) != FREEXL_OK ||
        freexl_get_worksheet_name(book, 0, &name) != FREEXL_OK ||
        freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK || columns > 26) {
        freexl_close(book);
        return fail(std::string(path) + ": cannot read the first sheet");
    }
    // Copied, since the name belongs to the book, which is closed before the caller uses it.
    sheet_name = name;
    std::printf("sheet: %s %ux%u\n", name, rows, static_cast<unsigned>(columns));
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(book, row, static_cast<unsigned short>(column), &value) !=
                FREEXL_OK) {
                freexl_close(book);
                return fail(std::string(path) + ": cell " + cell_name(row, column));
            }
            Cell cell;
            cell.row = row;
            cell.column = column;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.is_text = true;
                // Copied into the cell for the same reason: the cells outlive the book.
                cell.text = value.value.text_value;
                break;
            default:
                // Goes on to the next column, past the print and the push_back below, so empty
                // cells and types not listed above, such as dates, are left out of cells.
                continue;
            }
            std::printf("cell: %s %s\n", cell_name(row, column).c_str(),
                        cell.is_text ? one_line(cell.text).c_str()
                                     : number_text(cell.number).c_str());
            cells.push_back(cell);
        }
    }
    freexl_close(book);
    return 0;
}

int write_xlsx(const char* path, const std::string& sheet_name, const std::vector<Cell>& cells)
{
    lxw_workbook* book = workbook_new(path);
    if (book == nullptr) {
        return fail(std::string(path) + ": cannot create the workbook");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheet_name.c_str());
    // The greatest zero-based row among the cells, whatever their column; the chart's range ends
    // there.
    lxw_row_t last_row = 0;
    for (const Cell& cell : cells) {
        auto row = static_cast<lxw_row_t>(cell.row);
        auto column = static_cast<lxw_col_t>(cell.column);
        if (cell.is_text) {
            worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr);
        } else {
            worksheet_write_number(sheet, row, column, cell.number, nullptr);
        }
        last_row = row > last_row ? row : last_row;
    }
    lxw_chart* chart = workbook_add_chart(book, LXW_CHART_LINE);
    // The series takes column B from its second row, below a header. The range counts rows from 1,
    // so a last_row of 15 on a sheet named Data gives ='Data'!$B$2:$B$16.
    std::string values = "='" + sheet_name + "'!$B$2:$B$" + std::to_string(last_row + 1);
    chart_add_series(chart, nullptr, values.c_str());
    // Zero-based again: row 1, column 6 puts the chart's top left corner at G2.
    worksheet_insert_chart(sheet, 1, 6, chart);
    // The file is written here, and the book is freed whether or not that succeeds, so neither
    // path below has anything to release.
    lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        return fail(std::string(path) + ": " + lxw_strerror(error));
    }
    std::printf("xlsx: %zu cells and a chart\n", cells.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A wrong call exits with 2, which tells it apart from a library's failure, 1.
    if (argc != 5) {
        std::fprintf(stderr, "usage: libs_check ZIP ENTRY XLS OUT.xlsx\n");
        return 2;
    }
    if (check_zip_and_xml(argv[1], argv[2]) != 0) {
        return 1;
    }
    std::string sheet_name;
    std::vector<Cell> cells;
    // The cells must be read before they are written, and a failed read stops here, so no workbook
    // is made from part of a sheet. The failing function has already printed its message.
    if (read_xls(argv[3], sheet_name, cells) != 0 || write_xlsx(argv[4], sheet_name, cells) != 0) {
        return 1;
    }
    return 0;
}
