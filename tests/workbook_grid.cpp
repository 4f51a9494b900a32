// Prints the grid of cells that the workbook readers make of a workbook, as
// one JSON object, for the tests that compare it with what Python's
// workbook libraries read:
//
//   {"sheet": "Data", "rows": 16, "columns": 31,
//    "cells": [[0, 1, "text", 0, "Punjab"], [1, 1, "number", 2151.3, ""], ...]}
//
// Numbers are the shortest text that reads back as the same double. On a
// workbook that cannot be read, prints the message and exits with 1.
//
// Usage: workbook_grid [--sheet=SHEET] [FILE]    (standard input without FILE)

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "read/cell_grid.h"
#include "read/workbook_reader.h"

namespace {

void write_json_string(std::string_view text)
{
    std::cout << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            std::cout << '\\' << c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            std::cout << escaped;
        } else {
            std::cout << c;
        }
    }
    std::cout << '"';
}

const char* kind_name(cell_kind kind)
{
    switch (kind) {
    case cell_kind::empty:
        return "empty";
    case cell_kind::text:
        return "text";
    case cell_kind::number:
        return "number";
    case cell_kind::date:
        return "date";
    case cell_kind::boolean:
        return "boolean";
    case cell_kind::error:
        return "error";
    }
    return "?";
}

}  // namespace

int main(int argc, char* argv[])
{
    workbook_request request;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, 8) == "--sheet=") {
            request.sheet = argument.substr(8);
        } else {
            path = argv[i];
        }
    }
    std::ifstream file;
    std::streambuf* source = std::cin.rdbuf();
    if (path != nullptr) {
        file.open(path, std::ios::binary);
        if (!file) {
            std::cerr << "workbook_grid: cannot open " << path << '\n';
            return 2;
        }
        source = file.rdbuf();
        request.file_name = path;
    }
    char start[8] = {};
    const std::streamsize got = source->sgetn(start, sizeof start);
    const workbook_container container =
        workbook_signature(std::string_view(start, static_cast<std::size_t>(got)));
    if (container == workbook_container::none) {
        std::cerr << "workbook_grid: not a workbook\n";
        return 2;
    }
    // The rest after the first bytes, which are put back in front.
    std::string bytes(start, static_cast<std::size_t>(got));
    bytes.append(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>());
    std::stringbuf whole(bytes);
    const auto grid = std::make_unique<cell_grid>();
    if (!read_workbook(whole, container, request, std::cerr, *grid)) {
        return 1;
    }
    std::cout << "{\"sheet\": ";
    write_json_string(grid->origin.sheet_name);
    std::cout << ", \"rows\": " << grid->rows << ", \"columns\": " << grid->columns
              << ", \"cells\": [";
    bool first = true;
    for (int row = 0; row < grid->rows; ++row) {
        for (int column = 0; column < grid->columns; ++column) {
            const grid_cell& cell = grid->cells[row][column];
            if (cell.kind == cell_kind::empty) {
                continue;
            }
            char number[64];
            const auto written = std::to_chars(number, number + sizeof number, cell.number);
            std::cout << (first ? "" : ", ") << '[' << row << ", " << column << ", \""
                      << kind_name(cell.kind) << "\", "
                      << std::string_view(number, static_cast<std::size_t>(written.ptr - number))
                      << ", ";
            write_json_string(grid->cell_text(cell));
            std::cout << ']';
            first = false;
        }
    }
    std::cout << "]}\n";
    return 0;
}
