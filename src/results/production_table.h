#ifndef PRODUCTION_TABLE_H
#define PRODUCTION_TABLE_H

#include <array>
#include <cstddef>
#include <string_view>

// The number of years and of states in every table; fixed for the program.
constexpr int year_count = 15;
constexpr int state_count = 30;

// One year's figures, state index 0 first.
using year_figures = std::array<double, state_count>;

// The production figures, year-major: table[y][s] is the figure of year
// index y and state index s (both counted from 0).
using production_table = std::array<year_figures, year_count>;

// The longest label of a year or a state, in characters.
constexpr std::size_t longest_label = 100;

// The name of one year or state as the input gives it: UTF-8 text of at
// most longest_label characters, so at most four times as many bytes.
// Only the first `length` bytes are ever read; the rest is left
// uninitialised, as clearing every label would cost more than reading a
// table.
struct table_label {  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<char, 4 * longest_label> bytes;
    std::size_t length = 0;

    std::string_view text() const { return {bytes.data(), length}; }
};

// The names of the years and of the states. Input that names them (a sheet
// with a header row or a label column) sets them and the flag that says
// so; the others stay empty until the results number them.
struct table_labels {
    // Each label's length is cleared, not its bytes.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    std::array<table_label, year_count> years;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    std::array<table_label, state_count> states;
    bool years_given = false;
    bool states_given = false;
};

#endif
