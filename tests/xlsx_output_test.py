#!/usr/bin/env python3
"""The workbook that --format=xlsx writes, opened by openpyxl and by
LibreOffice headless, against the results worked out here from the figures
(tests/reference_report.py's rules: sums in order from 0.0, rates as
(later - earlier) / earlier, the lowest-numbered state of equal totals).

For the example table and for random tables (figures of up to 15
significant digits, zeros that make infinite and undefined rates, equal
totals): the figures are stored exactly under their labels, the totals and
rates to 15 significant digits at least, the totals' formulas name their
rows and columns, the rates have a three-colour scale over all of them,
the summary names the best and the weakest state, and the line and column
charts plot the year and state totals. LibreOffice converts the workbook's
first sheet to CSV with the same figures and totals; and the program reads
its own workbook back to the same results as the table it was made from.

Usage: xlsx_output_test.py PROGRAM EXAMPLE_TABLE COUNT [SEED]
"""
import csv
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

import openpyxl

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_report  # noqa: E402

YEARS, STATES = reference_report.YEARS, reference_report.STATES


def results(figures):
    """The year and state totals, the growth rates, and the best and the
    weakest state counted from 0, as tests/reference_report.py works them out."""
    model = reference_report.results([value for row in figures for value in row])
    return (model['year_totals'], model['state_totals'], model['growth_rates'],
            model['best_state'] - 1, model['weakest_state'] - 1)


def close(got, wanted):
    """Equal to 15 significant digits at least."""
    return got == wanted or abs(got - wanted) <= 1e-15 * abs(wanted) * 10


def random_table(rng):
    figures = []
    for _ in range(YEARS):
        row = []
        for _ in range(STATES):
            kind = rng.random()
            if kind < 0.05:
                row.append(0.0)
            elif kind < 0.1:
                row.append(float(rng.randrange(0, 5)))
            else:
                # At most 15 significant digits, as a table's text gives them.
                row.append(float('%.*g' % (rng.randrange(1, 16), rng.uniform(-1e6, 1e7))))
        figures.append(row)
    return figures


def table_text(figures):
    return '\n'.join(' '.join(repr(v) for v in row) for row in figures) + '\n'


def check(program, figures, text_path, work, label, soffice):
    problems = []
    path = os.path.join(work, label + '.xlsx')
    run = subprocess.run([program, '--format=xlsx', '-o', path, text_path],
                         capture_output=True, timeout=60)
    if run.returncode != 0 or run.stdout or run.stderr:
        return ['status %d: %s' % (run.returncode, run.stderr.decode())]
    # The same bytes to standard output, when it is no terminal.
    piped = subprocess.run([program, '--format=xlsx', text_path], capture_output=True,
                           timeout=60)
    if piped.returncode != 0 or not piped.stdout.startswith(b'PK\x03\x04'):
        problems.append('standard output holds no workbook')

    year_totals, state_totals, rates, best, weakest = results(figures)
    book = openpyxl.load_workbook(path)  # formulas as written
    values = openpyxl.load_workbook(path, data_only=True)  # their saved values
    if book.sheetnames != ['Figures', 'Growth', 'Summary']:
        problems.append('sheets %r' % book.sheetnames)
        return problems
    sheet, saved = book['Figures'], values['Figures']
    if saved.cell(1, 1).value != 'Year' or saved.cell(1, 32).value != 'Total':
        problems.append('header %r %r' % (saved.cell(1, 1).value, saved.cell(1, 32).value))
    for s in range(STATES):
        if saved.cell(1, s + 2).value != str(s + 1):
            problems.append('state label %d: %r' % (s, saved.cell(1, s + 2).value))
    for y in range(YEARS):
        if saved.cell(y + 2, 1).value != str(y + 1):
            problems.append('year label %d: %r' % (y, saved.cell(y + 2, 1).value))
        for s in range(STATES):
            got = saved.cell(y + 2, s + 2).value
            if float(got) != figures[y][s] or math.copysign(1, float(got)) != \
                    math.copysign(1, figures[y][s]) and figures[y][s] != 0:
                problems.append('figure %d,%d: %r, not %r' % (y, s, got, figures[y][s]))
        formula = sheet.cell(y + 2, 32).value
        if formula != '=SUM(B%d:AE%d)' % (y + 2, y + 2):
            problems.append('year total formula %r' % formula)
        if not close(saved.cell(y + 2, 32).value, year_totals[y]):
            problems.append('year total %d: %r, not %r' % (y, saved.cell(y + 2, 32).value,
                                                           year_totals[y]))
    for s in range(STATES):
        column = openpyxl.utils.get_column_letter(s + 2)
        if sheet.cell(17, s + 2).value != '=SUM(%s2:%s16)' % (column, column):
            problems.append('state total formula %r' % sheet.cell(17, s + 2).value)
        if not close(saved.cell(17, s + 2).value, state_totals[s]):
            problems.append('state total %d: %r' % (s, saved.cell(17, s + 2).value))

    growth = values['Growth']
    for y in range(YEARS - 1):
        if growth.cell(y + 2, 1).value != '%d to %d' % (y + 1, y + 2):
            problems.append('rate label %r' % growth.cell(y + 2, 1).value)
        for s in range(STATES):
            got, wanted = growth.cell(y + 2, s + 2).value, rates[y][s]
            if math.isnan(wanted):
                ok = got == 'nan'
            elif math.isinf(wanted):
                ok = got == ('inf' if wanted > 0 else '-inf')
            else:
                ok = isinstance(got, float) or isinstance(got, int)
                ok = ok and close(float(got), wanted)
            if not ok:
                problems.append('rate %d,%d: %r, not %r' % (y, s, got, wanted))
    formats = book['Growth'].conditional_formatting
    rules = [(str(entry.sqref), rule) for entry in formats for rule in entry.rules]
    if len(rules) != 1 or rules[0][0] != 'B2:AE15' or rules[0][1].type != 'colorScale' or \
            len(rules[0][1].colorScale.color) != 3:
        problems.append('conditional formats %r' % [(r, x.type) for r, x in rules])

    summary = values['Summary']
    for row, state in ((2, best), (3, weakest)):
        if summary.cell(row, 2).value != str(state + 1) or \
                not close(summary.cell(row, 3).value, state_totals[state]):
            problems.append('summary row %d: %r %r' % (row, summary.cell(row, 2).value,
                                                       summary.cell(row, 3).value))
    charts = book['Summary']._charts
    kinds = sorted(type(chart).__name__ for chart in charts)
    if kinds != ['BarChart', 'LineChart']:
        problems.append('charts %r' % kinds)
    for chart in charts:
        series = chart.series[0]
        wanted = ('Figures!$AF$2:$AF$16', 'Figures!$A$2:$A$16') \
            if type(chart).__name__ == 'LineChart' else ('Figures!$B$17:$AE$17',
                                                          'Figures!$B$1:$AE$1')
        got = (series.val.numRef.f, (series.cat.strRef or series.cat.numRef).f)
        if got != wanted:
            problems.append('%s plots %r' % (type(chart).__name__, got))

    # The program reads its own workbook back to the same results.
    again = subprocess.run([program, '--format=json', path], capture_output=True, timeout=60)
    first = subprocess.run([program, '--format=json', text_path], capture_output=True,
                           timeout=60)
    if again.returncode != 0:
        problems.append('read back: %s' % again.stderr.decode())
    else:
        back, made = json.loads(again.stdout), json.loads(first.stdout)
        for key in made:
            if key.endswith('_labels'):
                continue  # numbered in the table, given in the workbook
            if json.dumps(back[key]) != json.dumps(made[key]):
                problems.append('read back: %s differs' % key)

    if soffice:
        out = os.path.join(work, 'csv')
        env = dict(os.environ, HOME=os.path.join(work, 'home'))
        subprocess.run([soffice, '--headless', '--convert-to', 'csv', '--outdir', out, path],
                       capture_output=True, timeout=300, env=env, check=True)
        with open(os.path.join(out, label + '.csv'), newline='') as exported:
            rows = list(csv.reader(exported))
        if rows[0][0] != 'Year' or len(rows) != 17:
            problems.append('LibreOffice CSV: %r' % rows[0][:3])
        else:
            for y in range(YEARS):
                for s in range(STATES):
                    # LibreOffice shows up to 15 significant digits here.
                    if not math.isclose(float(rows[y + 1][s + 1]), figures[y][s],
                                        rel_tol=1e-14, abs_tol=1e-300):
                        problems.append('LibreOffice figure %d,%d: %r' % (y, s, rows[y + 1][s + 1]))
                if not math.isclose(float(rows[y + 1][31]), year_totals[y], rel_tol=1e-12,
                                    abs_tol=1e-9):
                    problems.append('LibreOffice year total %d: %r' % (y, rows[y + 1][31]))
    return problems


def main():
    program, example = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else random.randrange(10 ** 9)
    print('seed', seed)
    rng = random.Random(seed)
    soffice = shutil.which('soffice')
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        with open(example) as text:
            words = text.read().split()
        tables = [('example', [[float(w) for w in words[y * 30:(y + 1) * 30]]
                               for y in range(YEARS)])]
        tables += [('random%d' % case, random_table(rng)) for case in range(count)]
        for label, figures in tables:
            text_path = os.path.join(work, label + '.txt')
            with open(text_path, 'w') as out:
                out.write(table_text(figures))
            # LibreOffice for the example and a few of the others.
            problems = check(program, figures, text_path, work, label,
                             soffice if label in ('example', 'random0', 'random1') else None)
            if problems:
                failures += 1
                print('%s: %s' % (label, '; '.join(problems[:6])), file=sys.stderr)
        if not soffice:
            print('no soffice: LibreOffice did not open the workbooks', file=sys.stderr)
            failures += 1
    print('%d workbooks, %d failures' % (len(tables), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
