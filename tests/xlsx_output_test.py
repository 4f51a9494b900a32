#!/usr/bin/env python3
"""The workbook that --format=xlsx writes, opened by openpyxl and by
LibreOffice headless, against the results worked out here from the figures
(tests/reference_report.py's rules: sums in order from 0.0, rates as
(later - earlier) / earlier, the lowest-numbered state of equal totals).

For the example table and for random tables (figures of up to 15
significant digits, zeros that make infinite and undefined rates, equal
totals): the workbook opens on its Summary, whose best and weakest state
are INDEX/MATCH formulas over the named totals (or the program's own with a
note), saved with the program's values; the figures are stored exactly
under their labels (text) as #,##0.0, the totals and rates to 15
significant digits at least, the totals' formulas (the corner's too) name
their rows and columns, the rates are signed percentages under a
red-white-blue scale centred on 0 and capped at the magnitude that 95 in
100 of them do not exceed; every column is as wide as its widest text as
the font that draws it measures it (hb-shape), the print is landscape, one
page wide, with the header row and label column on every page, and the
document names the table. The line and column charts plot the year and
state totals, the best bar blue and the weakest red. LibreOffice converts
the workbook's Figures to CSV with the same figures and totals; and the
program reads its own workbook's Figures back to the same results as the
table it was made from.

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


FIGURE_FORMAT = '#,##0.0'
RATE_FORMAT = '+0.0%;-0.0%;0.0%'
# The page's colours (src/write/html_style.css): RdBu classes 2, 5 and 8 for
# the scale, the best and the weakest state's, the other bars'.
SCALE_COLOURS = ['FFD6604D', 'FFF7F7F7', 'FF4393C3']
BEST, WEAKEST, BAR = '2166AC', 'B2182B', '808080'
NAMES = {'Production': 'Figures!$B$2:$AE$16', 'YearTotals': 'Figures!$AF$2:$AF$16',
         'StateTotals': 'Figures!$B$17:$AE$17', 'GrandTotal': 'Figures!$AF$17',
         'StateNames': 'Figures!$B$1:$AE$1', 'YearNames': 'Figures!$A$2:$A$16',
         'GrowthRates': 'Growth!$B$2:$AE$15'}


def rate_limit(rates):
    """The page's cap: the smallest magnitude that at least 95 in 100 of the
    finite rates do not exceed, the largest if that is 0; 0 without one."""
    magnitudes = sorted(abs(r) for row in rates for r in row if math.isfinite(r))
    if not magnitudes:
        return 0.0
    limit = magnitudes[math.ceil(len(magnitudes) * 95 / 100) - 1]
    return limit if limit > 0 else magnitudes[-1]


def figure_text(value):
    """A number as #,##0.0 shows it."""
    return '{:,.1f}'.format(value)


def rate_text(value):
    """A rate as +0.0%;-0.0%;0.0% shows it."""
    if not math.isfinite(value):
        return 'nan' if math.isnan(value) else ('inf' if value > 0 else '-inf')
    return '0.0%' if value == 0 else '{:+.1f}%'.format(value * 100)


class TextWidths:
    """Widths of texts in the digits of the font that LibreOffice draws
    Calibri with here (fontconfig's match), bold or not, as HarfBuzz shapes
    them (joined Persian letters, marks and controls included)."""

    def __init__(self):
        self.fonts = {}
        for bold in (False, True):
            name = 'Calibri:bold' if bold else 'Calibri'
            self.fonts[bold] = subprocess.run(['fc-match', '-f', '%{file}', name],
                                              capture_output=True, text=True,
                                              check=True).stdout
        self.digit = self._advance(self.fonts[False], '0')
        self.cache = {}

    @staticmethod
    def _advance(font, text):
        shaped = subprocess.run(['hb-shape', '--output-format=json', '--no-glyph-names',
                                 font, '--', text], capture_output=True, text=True,
                                check=True).stdout
        return sum(glyph['ax'] for glyph in json.loads(shaped))

    def width(self, text, bold):
        key = (text, bold)
        if key not in self.cache:
            self.cache[key] = self._advance(self.fonts[bold], text) / self.digit
        return self.cache[key]


def check_widths(sheet, columns, widths, problems, name):
    """Each column at least as wide as its widest text and its margins, and
    no more than half as wide again and 4 digits (a column that wide shows
    long labels wrapped)."""
    for column, texts in columns.items():
        letter = openpyxl.utils.get_column_letter(column)
        got = sheet.column_dimensions[letter].width
        needed = max(widths.width(text, bold) for text, bold in texts) + 0.5
        if got is None or got < min(needed, 40) or got > needed * 1.5 + 4:
            problems.append('%s column %s: width %r for %.1f' % (name, letter, got, needed))


def check_heading_row(sheet, labels, widths, problems):
    """The header row tall enough for the states' names that wrap."""
    lines = 1
    for s, label in enumerate(labels):
        width = sheet.column_dimensions[openpyxl.utils.get_column_letter(s + 2)].width
        lines = max(lines, math.ceil(widths.width(label, True) / (width - 0.5)))
    height = sheet.row_dimensions[1].height
    if lines > 1 and (height is None or height < 15 * lines):
        problems.append('%s header row %r high for %d lines' % (sheet.title, height, lines))


def check_print(sheet, pages_tall, titles, problems):
    setup = sheet.page_setup
    fit = sheet.sheet_properties.pageSetUpPr
    if setup.orientation != 'landscape' or not (fit and fit.fitToPage) or \
            int(setup.fitToWidth if setup.fitToWidth is not None else 1) != 1 or \
            int(setup.fitToHeight if setup.fitToHeight is not None else 1) != pages_tall:
        problems.append('%s print: %r, fit %r x %r' % (sheet.title, setup.orientation,
                                                      setup.fitToWidth, setup.fitToHeight))
    wanted = ('1:1', 'A:A') if titles else (None, None)
    got = (sheet.print_title_rows, sheet.print_title_cols)
    if tuple(x.replace('$', '') if x else None for x in got) != wanted:
        problems.append('%s print titles %r' % (sheet.title, got))


def check_summary(book, values, labels, state_totals, year_totals, best, weakest, problems):
    """The best and the weakest state, as formulas over the named totals
    unless a note says the cell holds the program's answer, and the total
    of all; their saved values the program's."""
    summary, saved = book['Summary'], values['Summary']
    grand = 0.0
    for total in year_totals:
        grand += total
    for row, state, extreme, name in ((5, best, 'MAX', 'Best state'),
                                      (6, weakest, 'MIN', 'Weakest state')):
        if saved.cell(row, 1).value != name:
            problems.append('summary row %d: %r' % (row, saved.cell(row, 1).value))
        formula = summary.cell(row, 2).value
        wanted = '=INDEX(StateNames,1,MATCH(%s(StateTotals),StateTotals,0))' % extreme
        if summary.cell(row, 2).comment is None:
            if formula != wanted or summary.cell(row, 3).value != '=%s(StateTotals)' % extreme:
                problems.append('summary row %d: %r %r' % (row, formula,
                                                           summary.cell(row, 3).value))
        elif formula != labels[state]:
            problems.append('summary row %d holds %r under its note' % (row, formula))
        if saved.cell(row, 2).value != labels[state] or \
                not close(saved.cell(row, 3).value, state_totals[state]):
            problems.append('summary row %d: %r %r' % (row, saved.cell(row, 2).value,
                                                       saved.cell(row, 3).value))
        if summary.cell(row, 3).number_format != FIGURE_FORMAT:
            problems.append('summary row %d format %r' % (row, summary.cell(row, 3).number_format))
    formula = summary.cell(7, 3).value
    if formula != ('=GrandTotal' if summary.cell(7, 3).comment is None else grand) or \
            not close(saved.cell(7, 3).value, grand):
        problems.append('summary total of all: %r %r' % (summary.cell(7, 3).value,
                                                         saved.cell(7, 3).value))


def check_charts(book, best, weakest, problems):
    charts = book['Summary']._charts
    kinds = sorted(type(chart).__name__ for chart in charts)
    if kinds != ['BarChart', 'LineChart']:
        problems.append('charts %r' % kinds)
    for chart in charts:
        series = chart.series[0]
        bars = type(chart).__name__ == 'BarChart'
        wanted = ('Figures!$B$17:$AE$17', 'Figures!$B$1:$AE$1') if bars else \
            ('Figures!$AF$2:$AF$16', 'Figures!$A$2:$A$16')
        got = (series.val.numRef.f, (series.cat.strRef or series.cat.numRef).f)
        if got != wanted:
            problems.append('%s plots %r' % (type(chart).__name__, got))
        if bars:
            colours = {point.idx: str(getattr(point.graphicalProperties.solidFill.srgbClr,
                                              'val', point.graphicalProperties.solidFill.srgbClr))
                       for point in series.dPt}
            wanted = [BEST if s == best else WEAKEST if s == weakest else BAR
                      for s in range(STATES)]
            if [colours.get(s) for s in range(STATES)] != wanted:
                problems.append('bar colours %r' % colours)
            if chart.x_axis.tickLblSkip != 1:
                problems.append('state chart names every %r state' % chart.x_axis.tickLblSkip)


def check(program, figures, text_path, work, label, soffice, widths=None,
          labels=None, read_back=True):
    """The problems of the workbook made from the table in `text_path`
    (its figures `figures`, its labels `labels` (years, states) or none):
    with `widths` the columns' widths too, with `soffice` LibreOffice's CSV
    of its Figures; with `read_back` the program's reading of its Figures."""
    year_labels, state_labels = labels or ([str(y + 1) for y in range(YEARS)],
                                           [str(s + 1) for s in range(STATES)])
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
    if book.sheetnames != ['Summary', 'Figures', 'Growth'] or book.active.title != 'Summary':
        problems.append('sheets %r, opens on %r' % (book.sheetnames, book.active.title))
        return problems
    first, last = year_labels[0], year_labels[-1]
    if book.properties.title != 'Production report, %s to %s' % (first, last) or \
            not book.properties.subject.startswith('Yearly production of 30 states over 15') or \
            values['Summary'].cell(1, 1).value != book.properties.title:
        problems.append('title %r, subject %r' % (book.properties.title,
                                                  book.properties.subject))
    names = {name.name: name.attr_text for name in book.defined_names.definedName}
    if {name: names.get(name) for name in NAMES} != NAMES:
        problems.append('defined names %r' % names)

    sheet, saved = book['Figures'], values['Figures']
    if saved.cell(1, 1).value != 'Year' or saved.cell(1, 32).value != 'Total':
        problems.append('header %r %r' % (saved.cell(1, 1).value, saved.cell(1, 32).value))
    columns = {1: [('Year', True), ('Total', True)], 32: [('Total', True)]}
    for s in range(STATES):
        # The names are text, whatever they look like.
        if saved.cell(1, s + 2).value != state_labels[s]:
            problems.append('state label %d: %r' % (s, saved.cell(1, s + 2).value))
        columns[s + 2] = [(state_labels[s], True), (figure_text(state_totals[s]), True)]
    for y in range(YEARS):
        if saved.cell(y + 2, 1).value != year_labels[y]:
            problems.append('year label %d: %r' % (y, saved.cell(y + 2, 1).value))
        columns[1].append((year_labels[y], True))
        for s in range(STATES):
            got = saved.cell(y + 2, s + 2).value
            if float(got) != figures[y][s] or math.copysign(1, float(got)) != \
                    math.copysign(1, figures[y][s]) and figures[y][s] != 0:
                problems.append('figure %d,%d: %r, not %r' % (y, s, got, figures[y][s]))
            if sheet.cell(y + 2, s + 2).number_format != FIGURE_FORMAT:
                problems.append('figure format %r' % sheet.cell(y + 2, s + 2).number_format)
            columns[s + 2].append((figure_text(figures[y][s]), False))
        formula = sheet.cell(y + 2, 32).value
        if formula != '=SUM(B%d:AE%d)' % (y + 2, y + 2):
            problems.append('year total formula %r' % formula)
        if not close(saved.cell(y + 2, 32).value, year_totals[y]):
            problems.append('year total %d: %r, not %r' % (y, saved.cell(y + 2, 32).value,
                                                           year_totals[y]))
        columns[32].append((figure_text(year_totals[y]), True))
    for s in range(STATES):
        column = openpyxl.utils.get_column_letter(s + 2)
        if sheet.cell(17, s + 2).value != '=SUM(%s2:%s16)' % (column, column):
            problems.append('state total formula %r' % sheet.cell(17, s + 2).value)
        if not close(saved.cell(17, s + 2).value, state_totals[s]):
            problems.append('state total %d: %r' % (s, saved.cell(17, s + 2).value))
    grand = 0.0
    for total in year_totals:
        grand += total
    # The total of all: the sum of all 15 year totals.
    if sheet.cell(17, 32).value != '=SUM(AF2:AF16)' or not close(saved.cell(17, 32).value,
                                                                 grand):
        problems.append('corner %r %r' % (sheet.cell(17, 32).value, saved.cell(17, 32).value))
    columns[32].append((figure_text(grand), True))
    if any(sheet.cell(17, c).number_format != FIGURE_FORMAT or not sheet.cell(17, c).font.b
           for c in range(2, 33)):
        problems.append('the totals are not bold #,##0.0')
    if widths:
        check_widths(sheet, columns, widths, problems, 'Figures')
        check_heading_row(sheet, state_labels, widths, problems)
    check_print(sheet, 0, True, problems)

    growth_sheet, growth = book['Growth'], values['Growth']
    columns = {1: [('Years', True)]}
    for s in range(STATES):
        columns[s + 2] = [(state_labels[s], True)]
    for y in range(YEARS - 1):
        pair = '%s to %s' % (year_labels[y], year_labels[y + 1])
        if growth.cell(y + 2, 1).value != pair:
            problems.append('rate label %r' % growth.cell(y + 2, 1).value)
        columns[1].append((pair, True))
        for s in range(STATES):
            got, wanted = growth.cell(y + 2, s + 2).value, rates[y][s]
            if math.isnan(wanted):
                ok = got == 'nan'
            elif math.isinf(wanted):
                ok = got == ('inf' if wanted > 0 else '-inf')
            else:
                ok = isinstance(got, float) or isinstance(got, int)
                ok = ok and close(float(got), wanted) and \
                    growth_sheet.cell(y + 2, s + 2).number_format == RATE_FORMAT
            if not ok:
                problems.append('rate %d,%d: %r, not %r' % (y, s, got, wanted))
            columns[s + 2].append((rate_text(wanted), False))
    formats = growth_sheet.conditional_formatting
    rules = [(str(entry.sqref), rule) for entry in formats for rule in entry.rules]
    limit = rate_limit(rates) or 1.0
    if len(rules) != 1 or rules[0][0] != 'B2:AE15' or rules[0][1].type != 'colorScale':
        problems.append('conditional formats %r' % [(r, x.type) for r, x in rules])
    else:
        scale = rules[0][1].colorScale
        ends = [(point.type, float(point.val)) for point in scale.cfvo]
        if ends != [('num', -limit), ('num', 0.0), ('num', limit)] and \
                not all(kind == 'num' and close(got, want)
                        for (kind, got), want in zip(ends, (-limit, 0.0, limit))):
            problems.append('colour scale %r, not from %r' % (ends, -limit))
        if [colour.rgb for colour in scale.color] != SCALE_COLOURS:
            problems.append('colour scale %r' % [colour.rgb for colour in scale.color])
    if widths:
        check_widths(growth_sheet, columns, widths, problems, 'Growth')
        check_heading_row(growth_sheet, state_labels, widths, problems)
    check_print(growth_sheet, 0, True, problems)

    check_summary(book, values, state_labels, state_totals, year_totals, best, weakest, problems)
    check_print(book['Summary'], 1, False, problems)
    check_charts(book, best, weakest, problems)

    # The program reads its own workbook's Figures back to the same results.
    again = subprocess.run([program, '--sheet=Figures', '--format=json', path],
                           capture_output=True, timeout=60)
    first = subprocess.run([program, '--format=json', text_path], capture_output=True,
                           timeout=60)
    if read_back and again.returncode != 0:
        problems.append('read back: %s' % again.stderr.decode())
    elif read_back:
        back, made = json.loads(again.stdout), json.loads(first.stdout)
        for key in made:
            if key.endswith('_labels'):
                continue  # numbered in the table, given in the workbook
            if json.dumps(back[key]) != json.dumps(made[key]):
                problems.append('read back: %s differs' % key)

    if soffice:
        out = os.path.join(work, 'csv')
        env = dict(os.environ, HOME=os.path.join(work, 'home'))
        # The second sheet, Figures, alone.
        subprocess.run([soffice, '--headless', '--convert-to',
                        'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,'
                        'false,2', '--outdir', out, path],
                       capture_output=True, timeout=300, env=env, check=True)
        with open(os.path.join(out, label + '-Figures.csv'), newline='') as exported:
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
    widths = TextWidths()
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
            # LibreOffice and the widths for the example and a few of the others.
            few = label in ('example', 'random0', 'random1')
            problems = check(program, figures, text_path, work, label,
                             soffice if few else None, widths if few else None)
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
