#!/usr/bin/env python3
"""An independent model of production-report's output, written from the
report's rules rather than from the program, used to work out the expected
report of a large table such as the example (tables that are small enough
have their expected reports worked out by hand), and, through results(), the
values that the csv and json outputs must hold.

Usage: reference_report.py TABLE > EXPECTED

Python's floats are IEEE doubles and '%g' is C's general format with six
significant digits, as the program's stream formatting is. The model refuses
tables whose report would hold a NaN, whose spelling is the platform's.
"""
import math
import sys

YEARS, STATES = 15, 30


def g(value):
    return '%g' % value


def report(figures):
    model = results(figures)
    table = model["figures"]
    out = ["please enter the product of states in each year\n"]
    out += ["year %d >>> " % (y + 1) for y in range(YEARS)]

    for row in table:
        out.append("".join(g(v) + "\t" for v in row) + "\n")

    out.append("------ mizane tolid gandom keshvar dar har sal ---\n")
    for y, total in enumerate(model["year_totals"]):
        out.append("\nproduct of year\t%d  : %s\n" % (y + 1, g(total)))

    out.append("\n------ total product of each state ---\n")
    for s, total in enumerate(model["state_totals"]):
        out.append("\n\n total product of state\t%d  : %s\n" % (s + 1, g(total)))

    # The report labels a state by its index and a rate by its earlier
    # year, and leaves out the change into the last year.
    out.append("\n------ Annual growth rate of each state ---\n")
    for s in range(STATES):
        out.append("\nAnnual growth rate of  state %d\n" % s)
        for k in range(1, YEARS - 1):
            if table[k - 1][s] == 0:
                sys.exit("reference_report: a zero figure gives a rate the platform spells")
            out.append("in year-%d= %s\n" % (k, g(model["growth_rates"][k - 1][s])))
        out.append("\n-------\n")

    out.append("\n\nbest state is %d\n\n  weakest state is %d\n"
               % (model["best_state"], model["weakest_state"]))
    return "".join(out)


def divide(numerator, denominator):
    """IEEE division, which Python refuses for a zero denominator."""
    if denominator != 0 or math.isnan(numerator):
        return numerator / denominator
    if numerator == 0:
        return math.nan
    return math.copysign(math.inf, numerator) * math.copysign(1.0, denominator)


def results(figures, year_labels=None, state_labels=None):
    """The values of the results as a dict with the members of the json
    output: sums from 0.0 in the report's order, all 14 growth rates, the
    best and the weakest state counted from 1 (non-finite values stay
    floats here; the writers turn them into null, inf or nan)."""
    table = [list(figures[y * STATES:(y + 1) * STATES]) for y in range(YEARS)]
    year_totals = []
    for row in table:
        total = 0.0
        for v in row:
            total += v
        year_totals.append(total)
    state_totals = []
    for s in range(STATES):
        total = 0.0
        for row in table:
            total += row[s]
        state_totals.append(total)
    rates = [[divide(table[i + 1][s] - table[i][s], table[i][s]) for s in range(STATES)]
             for i in range(YEARS - 1)]
    best, highest = 0, float("-inf")
    weakest, lowest = 0, state_totals[0]
    for s, total in enumerate(state_totals):
        if total > highest:
            best, highest = s, total
        if lowest > total:
            weakest, lowest = s, total
    return {
        "year_labels": year_labels or [str(y + 1) for y in range(YEARS)],
        "state_labels": state_labels or [str(s + 1) for s in range(STATES)],
        "figures": table,
        "year_totals": year_totals,
        "state_totals": state_totals,
        "growth_rates": rates,
        "best_state": best + 1,
        "weakest_state": weakest + 1,
    }


def main():
    with open(sys.argv[1]) as table_file:
        figures = [float(word) for word in table_file.read().split()]
    if len(figures) != YEARS * STATES:
        sys.exit("reference_report: the table needs %d figures" % (YEARS * STATES))
    sys.stdout.write(report(figures))


if __name__ == "__main__":
    main()
