#!/usr/bin/python3
"""The workbook that production-report writes with --format=xlsx, as a
Python user might write it with Debian's python3-xlsxwriter: the
benchmark's peer for an xlsx write. Reads the 450 figures from standard
input and writes to standard output a workbook of three sheets: the figures
with each year's and each state's total and the whole (SUM formulas with
their values), the growth rates from year to year, and the best and the
weakest state; without the program's charts, colour scale or column widths.
Handles well-formed tables only.

Usage: report_workbook.py < TABLE > WORKBOOK
"""
import io
import sys

import xlsxwriter

YEARS, STATES = 15, 30


def column(index):
    return xlsxwriter.utility.xl_col_to_name(index)


def main():
    figures = [float(word) for word in sys.stdin.read().split()]
    if len(figures) != YEARS * STATES:
        sys.exit("report_workbook: the table needs %d figures" % (YEARS * STATES))
    table = [figures[y * STATES:(y + 1) * STATES] for y in range(YEARS)]
    output = io.BytesIO()
    book = xlsxwriter.Workbook(output, {"in_memory": True})
    bold = book.add_format({"bold": True})

    sheet = book.add_worksheet("Figures")
    sheet.freeze_panes(1, 1)
    sheet.write(0, 0, "Year", bold)
    for s in range(STATES):
        sheet.write(0, s + 1, str(s + 1), bold)
    sheet.write(0, STATES + 1, "Total", bold)
    state_totals = [0.0] * STATES
    year_totals = []
    for y, row in enumerate(table):
        sheet.write(y + 1, 0, str(y + 1), bold)
        total = 0.0
        for s, value in enumerate(row):
            sheet.write_number(y + 1, s + 1, value)
            total += value
            state_totals[s] += value
        sheet.write_formula(y + 1, STATES + 1, "=SUM(B%d:%s%d)" % (y + 2, column(STATES), y + 2),
                            bold, total)
        year_totals.append(total)
    sheet.write(YEARS + 1, 0, "Total", bold)
    for s, total in enumerate(state_totals):
        name = column(s + 1)
        sheet.write_formula(YEARS + 1, s + 1, "=SUM(%s2:%s%d)" % (name, name, YEARS + 1), bold, total)
    name = column(STATES + 1)
    sheet.write_formula(YEARS + 1, STATES + 1, "=SUM(%s2:%s%d)" % (name, name, YEARS + 1), bold,
                        sum(year_totals))

    rates = book.add_worksheet("Growth rates")
    for s in range(STATES):
        rates.write(0, s + 1, str(s + 1), bold)
    for y in range(YEARS - 1):
        rates.write(y + 1, 0, "%d to %d" % (y + 1, y + 2), bold)
        for s in range(STATES):
            before, after = table[y][s], table[y + 1][s]
            rates.write_number(y + 1, s + 1, (after - before) / before)

    best = max(range(STATES), key=lambda s: (state_totals[s], -s))
    weakest = min(range(STATES), key=lambda s: (state_totals[s], s))
    states = book.add_worksheet("Best and weakest")
    states.write_row(0, 1, ["State", "Total"], bold)
    states.write_row(1, 0, ["Best", str(best + 1), state_totals[best]])
    states.write_row(2, 0, ["Weakest", str(weakest + 1), state_totals[weakest]])
    book.close()
    sys.stdout.buffer.write(output.getvalue())


if __name__ == "__main__":
    main()
