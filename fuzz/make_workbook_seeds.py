#!/usr/bin/env python3
"""Writes the workbook fuzzer's seeds of hostile workbooks into
fuzz/workbook_corpus/, beside the fixtures copied there: every workbook of
tests/hostile_workbooks.py that fits in the fuzzer's 128 KiB, the .xls
workbooks made there whole among them, and smaller forms of those that do
not (elements nested 20,000 deep, a cell of 2,000 elements of 32,768
spaces, 2,000 rows). A zip archive is written with its
entries stored, not packed, where it then still fits, so that the fuzzer's
changes and its dictionary (workbook.dict) reach the XML. The clock is
held at 1980-01-01 for zipfile's dates, so the seeds come out the same each
time. Run from the repository:

  python3 fuzz/make_workbook_seeds.py
"""
import io
import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests'))
import hostile_workbooks as hostile  # noqa: E402

os.environ['TZ'] = 'UTC'
time.tzset()
time.time = lambda: 315532800.0

MAX_LEN = 131072


def stored(data):
    """The zip archive `data` with its entries stored, where they fit in
    the fuzzer's bytes, but for an .ods's meta.xml (odfpy's has the time it
    was written, and no reader reads it); else `data` as it is."""
    out = io.BytesIO()
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as source:
            if sum(entry.file_size for entry in source.infolist()) > MAX_LEN:
                return data
            with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as archive:
                for entry in source.infolist():
                    if entry.filename == 'meta.xml':
                        continue
                    content = source.read(entry)
                    entry.compress_type = zipfile.ZIP_STORED
                    entry.date_time = (1980, 1, 1, 0, 0, 0)
                    archive.writestr(entry, content)
    except (zipfile.BadZipFile, RuntimeError, NotImplementedError, EOFError):
        return data
    return out.getvalue()


def smaller_forms():
    content = hostile.ODS_START + '<table:table-row><table:table-cell><text:p>'
    content_end = '</text:p></table:table-cell></table:table-row>' + hostile.ODS_END
    rows = ''.join('<table:table-row><table:table-cell office:value-type="float" '
                   'office:value="%d"/></table:table-row>' % row for row in range(2000))
    return [
        ('ods deep content', hostile.ods([hostile.ODS_START, '<a>' * 20000])),
        ('ods deep styles', hostile.ods([hostile.ODS_START, hostile.ODS_END],
                                        [hostile.ODS_STYLES_START, '<a>' * 20000])),
        ('ods repeated spaces', hostile.ods([content, '<text:s text:c="32768"/>' * 2000,
                                             content_end])),
        ('ods rows', hostile.ods([hostile.ODS_START, rows, hostile.ODS_END])),
        ('xlsx deep sheet', hostile.xlsx([hostile.SHEET_START, '<a>' * 20000])),
    ]


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'workbook_corpus')
    fixtures = os.path.join(folder, '..', '..', 'tests', 'fixtures', 'workbooks')
    seeds = [(label, data) for label, data, _ in hostile.hostile_cases(fixtures) +
             hostile.xls_cases()]
    seeds += smaller_forms()
    seeds.append(('ods untyped cells', hostile.untyped_cells_odfpy()))
    for label, data in seeds:
        if data.startswith(b'PK\x03\x04'):
            data = stored(data)
        if len(data) <= MAX_LEN:
            with open(os.path.join(folder, 'hostile_' + label.replace(' ', '_')), 'wb') as out:
                out.write(data)


if __name__ == '__main__':
    main()
