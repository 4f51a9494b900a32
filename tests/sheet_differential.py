#!/usr/bin/env python3
"""Differential test of the sheet reader against Python's csv module.

Writes random sheets (comma, semicolon and tab delimiters, minimal and full
quoting, LF and CRLF, UTF-8 with and without its byte-order mark and UTF-16
of both byte orders, years or states down, with and without a header row and
a label column, figures grouped in thousands or with decimal commas, blank
rows at the end) and some that are broken on purpose, runs the program on
each with --format=json, and compares the figures and labels with what
Python's csv module reads from the same bytes, converted by the program's
rules as written here: which input is a sheet, how the delimiter and the
decimal mark are found, the shapes and the labels. Where these rules say the
input cannot give a table, the program must fail with status 1, one message
and no output.

Usage: sheet_differential.py PROGRAM [COUNT [SEED]]
"""
import csv
import io
import json
import os
import random
import re
import subprocess
import sys
import tempfile

YEARS, STATES = 15, 30
FIGURE_COUNT = YEARS * STATES

# A figure as the standard extraction of a double takes a whole word.
PLAIN = re.compile(r'[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z')


class Refused(Exception):
    """The rules say that the input gives no table."""


def plain_value(text):
    if not PLAIN.match(text):
        return None
    value = float(text)
    if value in (float('inf'), float('-inf')):
        return None  # out of the range of a double
    return value


def with_mark(text, mark, separator):
    """The value of `text` written with `mark` as decimal mark and perhaps
    `separator` between thousands, or None."""
    m = re.match(r'([+-]?)(\d*(?:%s\d{3})*)((?:%s\d*)?)((?:[eE].*)?)\Z'
                 % (re.escape(separator), re.escape(mark)), text)
    if not m:
        return None
    sign, integer, fraction, exponent = m.groups()
    if separator in integer:
        lead = integer.split(separator)[0]
        if not 1 <= len(lead) <= 3 or lead[0] == '0':
            return None
    plain = sign + integer.replace(separator, '') + fraction.replace(mark, '.') + exponent
    return plain_value(plain)


def word_form(word):
    if plain_value(word) is not None:
        return 'figure'
    if (re.match(r'[+-]?[1-9]\d{0,2}(,\d{3})+(\.\d*)?\Z', word)
            or re.match(r'[+-]?[1-9]\d{0,2}(\.\d{3}){2,}(,\d*)?\Z', word)
            or re.match(r'[+-]?[1-9]\d{0,2}(\.\d{3})+,\d*\Z', word)):
        return 'grouped'
    if (word.count(',') == 1 and '.' not in word and len(word) <= 1000
            and re.search(r'\d,\d', word)
            and plain_value(word.replace(',', '.')) is not None):
        return 'decimal comma'
    return 'other'


def first_line(data):
    """The first line as the program takes it to decide: up to a line break
    that is not between quotes, or the end of the 450th word."""
    taken = bytearray()
    words, in_word, in_quotes = 0, False, False
    for byte in data:
        taken.append(byte)
        c = chr(byte)
        in_quotes ^= c == '"'
        if c in ' \t\n\v\f\r':
            if in_word:
                words += 1
                if words == FIGURE_COUNT:
                    break
            in_word = False
            if c == '\n' and not in_quotes:
                break
        else:
            in_word = True
    return bytes(taken)


def kind_of(data):
    if data[:2] in (b'\xff\xfe', b'\xfe\xff'):
        return 'sheet'
    line = first_line(data)
    if line.startswith(b'\xef\xbb\xbf'):
        line = line[3:]
    text = line.decode('latin-1')
    words = text.split()
    forms = [word_form(w) for w in words]
    if all(f == 'figure' for f in forms):
        return 'words'
    if '\t' in text:
        return 'sheet'
    if ',' not in text and ';' not in text:
        return 'words'
    if ';' in text or 'other' in forms:
        return 'sheet'
    first = next(f for f in forms if f != 'figure')
    return 'refused' if first == 'grouped' else 'words'


def read_words(data):
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    all_words = data.decode('latin-1').split()
    values = [plain_value(w) for w in all_words[:FIGURE_COUNT]]
    if len(values) < FIGURE_COUNT or None in values:
        raise Refused('words')
    # A figure after the table's last one is a column or a row too many.
    if len(all_words) > FIGURE_COUNT and plain_value(all_words[FIGURE_COUNT]) is not None:
        raise Refused('words')
    table = [values[y * STATES:(y + 1) * STATES] for y in range(YEARS)]
    return table, [str(y + 1) for y in range(YEARS)], [str(s + 1) for s in range(STATES)]


def delimiter_of(line):
    count = {'\t': 0, ';': 0, ',': 0}
    commas_between_digits = True
    in_quotes, field_start, i = False, True, 0
    while i < len(line):
        c = line[i]
        if in_quotes:
            if c == '"' and line[i + 1:i + 2] == '"':
                i += 1
            elif c == '"':
                in_quotes = False
        elif c == '"' and field_start:
            in_quotes = True
        else:
            field_start = c in ',;\t'
            if c in count:
                count[c] += 1
            if c == ',':
                commas_between_digits &= (i > 0 and line[i - 1].isdigit() and
                                          line[i + 1:i + 2].isdigit())
        i += 1
    if commas_between_digits and (count['\t'] or count[';']):
        count[','] = 0  # decimal commas
    present = [d for d in (';', '\t', ',') if count[d]]
    if len(present) <= 1:
        return present[0] if present else ','
    fitting = [d for d in present if count[d] + 1 in (15, 16, 30, 31)]
    if len(fitting) != 1:
        raise Refused('delimiter')
    return fitting[0]


def check_label(text):
    text = text.strip(' \t')
    if not text or len(text) > 100:
        raise Refused('label')
    if any(ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f for c in text):
        raise Refused('label')
    return text


def read_sheet(data):
    if data[:2] == b'\xff\xfe':
        text = data[2:].decode('utf-16-le')
    elif data[:2] == b'\xfe\xff':
        text = data[2:].decode('utf-16-be')
    else:
        text = data.decode('utf-8')
        if text.startswith('\ufeff'):
            text = text[1:]
    line = re.match(r'([^"\n]|"[^"]*")*\n?', text).group(0)
    delimiter = delimiter_of(line)
    try:
        rows = list(csv.reader(io.StringIO(text, newline=''), delimiter=delimiter, strict=True))
    except csv.Error:
        raise Refused('quotes')
    rows = [r for r in rows if any(cell.strip(' \t') for cell in r)]
    if not rows:
        raise Refused('no rows')
    width = len(rows[0])
    if any(len(r) != width for r in rows) or width not in (15, 16, 30, 31):
        raise Refused('shape')
    years_down = width >= STATES
    wanted = YEARS if years_down else STATES
    if len(rows) not in (wanted, wanted + 1):
        raise Refused('shape')
    header = len(rows) == wanted + 1
    label_column = width in (YEARS + 1, STATES + 1)
    header_labels = [check_label(c) for c in rows[0][label_column:]] if header else None
    body = rows[1:] if header else rows
    row_labels = [check_label(r[0]) for r in body] if label_column else None
    cells = [[c.strip(' \t') for c in r[label_column:]] for r in body]
    readings = []
    for row in cells:
        for cell in row:
            point = with_mark(cell, '.', ',')
            comma = with_mark(cell, ',', '.') if delimiter != ',' else None
            if point is None and comma is None:
                raise Refused('figure')
            readings.append((point, comma))
    shown = {'point' if comma is None else 'comma' for point, comma in readings
             if (point is None) != (comma is None)}
    if len(shown) == 2:
        raise Refused('marks disagree')
    ambiguous = any(point is not None and comma is not None and repr(point) != repr(comma)
                    for point, comma in readings)
    if not shown and ambiguous:
        raise Refused('ambiguous')
    by_comma = shown == {'comma'}
    values = [(comma if by_comma or point is None else point) if comma is not None else point
              for point, comma in readings]
    per_row = width - label_column
    grid = [values[i * per_row:(i + 1) * per_row] for i in range(len(body))]
    if years_down:
        table = grid
        year_labels, state_labels = row_labels, header_labels
    else:
        table = [[grid[s][y] for s in range(STATES)] for y in range(YEARS)]
        year_labels, state_labels = header_labels, row_labels
    return (table, year_labels or [str(y + 1) for y in range(YEARS)],
            state_labels or [str(s + 1) for s in range(STATES)])


def expected(data):
    kind = kind_of(data)
    if kind == 'refused':
        raise Refused('grouped')
    return read_words(data) if kind == 'words' else read_sheet(data)


# Random sheets.

LABEL_CHARACTERS = ('abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789-_."\'()/'
                    'éüßøñ中文字日本語한국어العربيةעבריתΣΩж€✓\U0001f33e\u00a0')


def random_label(rng):
    roll = rng.random()
    if roll < 0.0005:
        return 'x' * 101  # too long
    if roll < 0.001:
        return 'a\tb' if rng.random() < 0.5 else 'line\nbreak'  # control characters
    length = rng.choice([1, 2, 5, 12, 40, 100]) if rng.random() < 0.3 else rng.randint(1, 12)
    text = ''.join(rng.choice(LABEL_CHARACTERS) for _ in range(length))
    if rng.random() < 0.05:
        position = rng.randint(0, len(text))
        text = text[:position] + rng.choice(',;' * 10 + '\t') + text[position:]
    return text if text.strip(' \t') else 'x' + text[1:]


def group(digits, separator):
    head = len(digits) % 3 or 3
    parts = [digits[:head]] + [digits[i:i + 3] for i in range(head, len(digits), 3)]
    return separator.join(parts)


def random_figure(rng, style):
    """A figure as text in the sheet's style: (mark, grouping, exponents,
    three decimals)."""
    mark, grouping, exponents, three_decimals = style
    if three_decimals:
        # Read either way unless some other figure settles the mark.
        return '%d%s%03d' % (rng.randint(1, 999), mark, rng.randint(0, 999))
    if exponents and rng.random() < 0.1:
        text = '%.3e' % rng.uniform(-1e6, 1e6)
        return text.replace('.', mark)
    integer = str(rng.choice([0, rng.randint(1, 999), rng.randint(1000, 99999999)]))
    decimals = rng.choice(['', '', str(rng.randint(0, 9)), '%02d' % rng.randint(0, 99),
                           '%03d' % rng.randint(0, 999)])
    if grouping and rng.random() < 0.7:
        integer = group(integer, ',' if mark == '.' else '.')
    text = integer + (mark + decimals if decimals else '')
    if rng.random() < 0.2:
        text = '-' + text
    if rng.random() < 0.1:
        text = ' ' * rng.randint(1, 2) + text + ' ' * rng.randint(0, 2)
    return text


def random_sheet(rng):
    delimiter = rng.choice([',', ';', '\t'])
    mark = '.' if delimiter == ',' else rng.choice(['.', ','])
    style = (mark, rng.random() < 0.4, rng.random() < 0.3, rng.random() < 0.05)
    years_down = rng.random() < 0.5
    header = rng.random() < 0.6
    label_column = rng.random() < 0.6
    down, across = (YEARS, STATES) if years_down else (STATES, YEARS)
    rows = []
    if header:
        rows.append(([random_label(rng)] if label_column else []) +
                    [random_label(rng) for _ in range(across)])
    for _ in range(down):
        rows.append(([random_label(rng)] if label_column else []) +
                    [random_figure(rng, style) for _ in range(across)])
    if rng.random() < 0.25:
        mutate(rng, rows)
    for _ in range(rng.choice([0, 0, 1, 3])):
        rows.append([] if rng.random() < 0.5 else [''] * len(rows[0]))
    out = io.StringIO()
    quoting = csv.QUOTE_ALL if rng.random() < 0.3 else csv.QUOTE_MINIMAL
    csv.writer(out, delimiter=delimiter, quoting=quoting,
               lineterminator=rng.choice(['\n', '\r\n'])).writerows(rows)
    text = out.getvalue()
    if rng.random() < 0.3:
        text = text.rstrip('\r\n')  # no line break after the last row
    encoding = rng.choice(['utf-8', 'utf-8', 'utf-8-sig', 'utf-16-le', 'utf-16-be'])
    if encoding == 'utf-16-le':
        return b'\xff\xfe' + text.encode('utf-16-le')
    if encoding == 'utf-16-be':
        return b'\xfe\xff' + text.encode('utf-16-be')
    return text.encode(encoding)


def mutate(rng, rows):
    row = rng.choice(rows)
    roll = rng.random()
    if roll < 0.2:
        row.pop()
    elif roll < 0.4:
        row.append('1')
    elif roll < 0.55:
        rows.append(list(rows[-1]))
    elif roll < 0.7:
        rows.pop()
    elif roll < 0.85:
        row[-1] = rng.choice(['', 'abc', '12kg', '1e400', '"x'])
    else:
        row[-1] = rng.choice(['1.234', '1,234', '1.234,5', '1,234.5', '12,5'])


def run(program, data, on_standard_input):
    with tempfile.NamedTemporaryFile(suffix='.csv', delete=False) as sheet:
        sheet.write(data)
    try:
        if on_standard_input:
            with open(sheet.name, 'rb') as source:
                done = subprocess.run([program, '--format=json'], stdin=source,
                                      capture_output=True, timeout=30)
        else:
            done = subprocess.run([program, '--format=json', sheet.name],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    finally:
        os.unlink(sheet.name)
    return done


def check(program, data, on_standard_input):
    """Returns a description of a disagreement, or None."""
    try:
        want = expected(data)
    except Refused:
        want = None
    except UnicodeDecodeError:
        want = None
    done = run(program, data, on_standard_input)
    err = done.stderr.decode('utf-8', 'replace')
    if want is None:
        if done.returncode != 1 or done.stdout or err.count('\n') != 1 \
                or not err.startswith('production-report: '):
            return 'expected a refusal, got status %d, %r' % (done.returncode, err)
        return None
    if done.returncode != 0 or err:
        return 'expected a table, got status %d, %r' % (done.returncode, err)
    got = json.loads(done.stdout, parse_int=float)  # keeps the sign of -0
    table, year_labels, state_labels = want
    if [[repr(float(v)) for v in row] for row in got['figures']] != [[repr(v) for v in row]
                                                                    for row in table]:
        return 'figures differ'
    if got['year_labels'] != year_labels or got['state_labels'] != state_labels:
        return 'labels differ: %r %r' % (got['year_labels'], got['state_labels'])
    return None


def main():
    program = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261222
    rng = random.Random(seed)
    outcomes = {'table': 0}
    for number in range(count):
        data = random_sheet(rng)
        problem = check(program, data, rng.random() < 0.5)
        if problem:
            path = os.path.join(tempfile.gettempdir(), 'sheet_differential_failure.csv')
            with open(path, 'wb') as kept:
                kept.write(data)
            sys.exit('sheet %d (seed %d): %s; the sheet is in %s' % (number, seed, problem, path))
        try:
            expected(data)
            outcomes['table'] += 1
        except Refused as refusal:
            outcomes[str(refusal)] = outcomes.get(str(refusal), 0) + 1
    print('%d sheets, as the csv module and the rules have them: %s'
          % (count, ', '.join('%s %d' % item for item in sorted(outcomes.items()))))


if __name__ == '__main__':
    main()
