#!/usr/bin/env python3
"""Checks the csv and json outputs of production-report against the
independent model in reference_report.py, value by value and bit for bit,
on the example table, on tables of extreme values and on random ones;
validates every json document against the schema; and checks that bad
input gives the same message in every format and no output in csv or json.

Usage: machine_formats_test.py PROGRAM SCHEMA EXAMPLE_TABLE
"""
import csv
import io
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

import jsonschema

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_report  # noqa: E402

YEARS, STATES = reference_report.YEARS, reference_report.STATES
PROGRAM, SCHEMA_PATH, EXAMPLE = sys.argv[1:4]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def run(arguments, table_text):
    """Runs the program in a session of its own (no terminal) with the table
    as standard input; returns status, standard output, standard error."""
    with tempfile.TemporaryFile() as table:
        table.write(table_text.encode())
        table.seek(0)
        done = subprocess.run([PROGRAM] + arguments, stdin=table, capture_output=True,
                              start_new_session=True, timeout=30)
    return done.returncode, done.stdout, done.stderr.decode()


def same_double(got, expected):
    return struct.pack("<d", got) == struct.pack("<d", expected)


def check_json(name, document, model, validator):
    errors = list(validator.iter_errors(document))
    for error in errors[:3]:
        fail("%s: json does not match the schema: %s" % (name, error.message))
    if set(document) != set(model):
        fail("%s: json members %s" % (name, sorted(document)))
        return
    for key in ("year_labels", "state_labels", "best_state", "weakest_state"):
        if document[key] != model[key]:
            fail("%s: json %s is %r, expected %r" % (name, key, document[key], model[key]))

    def compare(key, got, expected, where):
        if isinstance(expected, list):
            if not isinstance(got, list) or len(got) != len(expected):
                fail("%s: json %s%s has the wrong length" % (name, key, where))
                return
            for i, (g, e) in enumerate(zip(got, expected)):
                compare(key, g, e, "%s[%d]" % (where, i))
        elif not math.isfinite(expected):
            if got is not None:
                fail("%s: json %s%s is %r, expected null" % (name, key, where, got))
        elif got is None or not same_double(float(got), expected):
            fail("%s: json %s%s is %r, expected %r" % (name, key, where, got, expected))

    for key in ("figures", "year_totals", "state_totals", "growth_rates"):
        compare(key, document[key], model[key], "")


def expected_csv_rows(model):
    years, states = model["year_labels"], model["state_labels"]
    rows = []
    for y in range(YEARS):
        for s in range(STATES):
            rows.append(("figure", years[y], states[s], model["figures"][y][s]))
    rows += [("year_total", years[y], "", model["year_totals"][y]) for y in range(YEARS)]
    rows += [("state_total", "", states[s], model["state_totals"][s]) for s in range(STATES)]
    for i in range(YEARS - 1):
        for s in range(STATES):
            rows.append(("growth_rate", years[i + 1], states[s], model["growth_rates"][i][s]))
    for measure in ("best_state", "weakest_state"):
        s = model[measure] - 1
        rows.append((measure, "", states[s], model["state_totals"][s]))
    return rows


def check_csv(name, output, model):
    if not output.endswith(b"\r\n") or output.count(b"\n") != output.count(b"\r\n"):
        fail("%s: csv lines do not all end with CRLF" % name)
    rows = list(csv.reader(io.StringIO(output.decode("utf-8"), newline="")))
    if rows[:1] != [["measure", "year", "state", "value"]]:
        fail("%s: csv header %r" % (name, rows[:1]))
        return
    expected = expected_csv_rows(model)
    if len(rows) - 1 != len(expected):
        fail("%s: csv has %d rows, expected %d" % (name, len(rows) - 1, len(expected)))
        return
    spelled = {math.inf: "inf", -math.inf: "-inf"}
    for number, (row, want) in enumerate(zip(rows[1:], expected), start=2):
        value = want[3]
        if list(row[:3]) != list(want[:3]) or len(row) != 4:
            fail("%s: csv row %d is %r, expected %r" % (name, number, row, want))
        elif math.isnan(value):
            if row[3] != "nan":
                fail("%s: csv row %d value %r, expected nan" % (name, number, row[3]))
        elif math.isinf(value):
            if row[3] != spelled[value]:
                fail("%s: csv row %d value %r, expected %s" % (name, number, row[3],
                                                               spelled[value]))
        elif not same_double(float(row[3]), value):
            fail("%s: csv row %d value %r, expected %r" % (name, number, row[3], value))


def as_text(figures):
    """The table as words, each figure as the shortest text that reads back
    as it, ten to a line."""
    words = [repr(v) for v in figures]
    return "\n".join(" ".join(words[i:i + 10]) for i in range(0, len(words), 10)) + "\n"


def extreme_table():
    big = 1.7976931348623157e308
    figures = [1000.0 + i for i in range(YEARS * STATES)]

    def put(year, state, value):  # both counted from 1
        figures[(year - 1) * STATES + state - 1] = value

    for year, value in enumerate([5e-324, -5e-324, 2.2250738585072014e-308, 0.30000000000000004,
                                  123.45678901234567, -0.0, 9007199254740993.0], start=1):
        put(year, 1, value)
    put(1, 2, big)  # state 2 and year 1 overflow to infinity
    put(2, 2, big)
    put(3, 3, -big)
    put(4, 3, -big)  # state 3: minus infinity, the weakest
    put(1, 4, 0.0)  # 0 then 5: an infinite rate; 0 then 0: NaN
    put(2, 4, 5.0)
    put(3, 5, 0.0)
    put(4, 5, 0.0)
    put(5, 6, -0.0)  # -0 then 7: minus infinity
    put(6, 6, 7.0)
    put(7, 7, -4.0)  # equal negative figures: a rate of -0
    put(8, 7, -4.0)
    return figures


def random_table(generator):
    figures = []
    for _ in range(YEARS * STATES):
        kind = generator.random()
        if kind < 0.1:
            value = generator.choice([0.0, -0.0])
        elif kind < 0.4:
            value = struct.unpack("<d", struct.pack("<Q", generator.getrandbits(64)))[0]
            if not math.isfinite(value):
                value = 1.0
        elif kind < 0.7:
            value = generator.uniform(-1e6, 1e6)
        else:
            value = round(generator.uniform(0, 5000), generator.randint(0, 3))
        figures.append(value)
    return figures


def main():
    with open(SCHEMA_PATH) as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    with open(EXAMPLE) as example:
        example_figures = [float(word) for word in example.read().split()]
    generator = random.Random(20261222)
    tables = [("example", example_figures), ("extremes", extreme_table()),
              ("all_zero", [0.0] * (YEARS * STATES))]
    tables += [("random_%d" % i, random_table(generator)) for i in range(40)]

    cases = failed_cases = 0

    def case_done(failures_before):
        nonlocal cases, failed_cases
        cases += 1
        failed_cases += len(failures) > failures_before

    for name, figures in tables:
        text = as_text(figures)
        model = reference_report.results(figures)
        for output_format in ("json", "csv"):
            before = len(failures)
            status, out, err = run(["--format=" + output_format], text)
            if status != 0 or err:
                fail("%s: --format=%s gave status %d and %r" % (name, output_format, status, err))
                case_done(before)
                continue
            if output_format == "json":
                if not out.endswith(b"}\n"):
                    fail("%s: the json document does not end with a newline" % name)
                check_json(name, json.loads(out.decode("utf-8"), parse_int=float,
                                            parse_constant=lambda c: fail(name + ": " + c)),
                           model, validator)
            else:
                check_csv(name, out, model)
            case_done(before)

    # Bad input: the same message and status in every format; nothing on
    # standard output but the text report's prompts.
    bad = as_text(example_figures).replace("2834.7", "28x4.7", 1)
    text_status, _, text_err = run([], bad)
    for output_format in ("json", "csv"):
        before = len(failures)
        status, out, err = run(["--format=" + output_format], bad)
        if (status, out, err) != (1, b"", text_err) or text_status != 1:
            fail("bad input in %s: status %d, output %r, message %r (text: %r)"
                 % (output_format, status, out[:60], err, text_err))
        case_done(before)

    # Labels that a spreadsheet would take for formulas: csv keeps them as
    # the data they are, and the workbook stores them as text.
    before = len(failures)
    formula_labels = ['=HYPERLINK("http://example.com","x")', "+cmd|' /C calc'!A0", "@SUM(1+1)",
                      "-2+3"] + ["State %d" % state for state in range(5, STATES + 1)]
    sheet = io.StringIO()
    writer = csv.writer(sheet, lineterminator="\r\n")
    writer.writerow(["Year"] + formula_labels)
    for year in range(YEARS):
        writer.writerow([2001 + year] + example_figures[year * STATES:(year + 1) * STATES])
    status, out, err = run(["--format=csv"], sheet.getvalue())
    got = {row[2] for row in csv.reader(io.StringIO(out.decode("utf-8")))}
    if status != 0 or not set(formula_labels) <= got:
        fail("formula-like labels in csv: status %d, %r, labels %r" % (status, err, sorted(got)[:6]))
    status, out, err = run(["--format=xlsx"], sheet.getvalue())
    if status != 0:
        fail("formula-like labels in xlsx: status %d, %r" % (status, err))
    else:
        import openpyxl  # only this case needs it
        book = openpyxl.load_workbook(io.BytesIO(out))
        cells = {cell.value: cell.data_type for sheet_ in book for row in sheet_.iter_rows()
                 for cell in row if cell.value in formula_labels}
        if set(cells) != set(formula_labels) or set(cells.values()) != {"s"}:
            fail("formula-like labels in xlsx: stored as %r" % cells)
    case_done(before)

    print("%d passed, %d failed" % (cases - failed_cases, failed_cases))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
