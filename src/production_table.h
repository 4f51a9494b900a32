#ifndef PRODUCTION_TABLE_H
#define PRODUCTION_TABLE_H

#include <array>

// The number of years and of states in every table; fixed for the program.
constexpr int year_count = 15;
constexpr int state_count = 30;

// One year's figures, state index 0 first.
using year_figures = std::array<double, state_count>;

// The production figures, year-major: table[y][s] is the figure of year
// index y and state index s (both counted from 0).
using production_table = std::array<year_figures, year_count>;

#endif
