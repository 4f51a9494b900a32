#!/usr/bin/python3
"""What libs_check should print and write, found with Python's own readers.

  libs_check.py zip ZIP         writes a zip archive (deflated and stored
                                entries, an XML entry sheet.xml)
  libs_check.py expect ZIP XLS  prints what `libs_check ZIP sheet.xml XLS OUT`
                                should print: the archive's entries by zipfile,
                                sheet.xml's events by xml.sax, the cells by xlrd
  libs_check.py xlsx XLS OUT    checks that OUT, read by openpyxl, holds the
                                cells of XLS and one chart
"""
import sys
import xml.sax
import zipfile

import openpyxl
import xlrd

ENTRY = "sheet.xml"

# Persian letters, entities and character references, CDATA, attributes,
# a character beyond the 16-bit plane and line breaks inside text.
SHEET_XML = """<?xml version="1.0" encoding="UTF-8"?>
<sheet name="\u06af\u0646\u062f\u0645" xmlns:x="urn:example">
  <row r="1"><c t="s">Year &amp; state &lt;1&gt;</c><c>&#x1F600;&#1711;</c></row>
  <row r="2"><c x:kind="n">1250.5</c><c><![CDATA[a <raw> & text]]></c></row>
  <note>two
lines</note>
</sheet>
"""


def write_zip(path):
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("mimetype", "application/example", zipfile.ZIP_STORED)
        archive.writestr(ENTRY, SHEET_XML.encode(), zipfile.ZIP_DEFLATED)
        archive.writestr("empty/", b"", zipfile.ZIP_STORED)


def one_line(text):
    return text.replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


class Events(xml.sax.ContentHandler):
    def __init__(self):
        super().__init__()
        self.lines = []
        self.text = ""

    def flush(self):
        if self.text:
            self.lines.append('xml: "%s"' % one_line(self.text))
            self.text = ""

    def startElement(self, name, attrs):
        self.flush()
        pairs = "".join(' %s="%s"' % (key, one_line(attrs[key])) for key in attrs.getNames())
        self.lines.append("xml: <%s%s>" % (name, pairs))

    def endElement(self, name):
        self.flush()
        self.lines.append("xml: </%s>" % name)

    def characters(self, content):
        self.text += content


def sheet_cells(path):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    cells = []
    for row in range(sheet.nrows):
        for column in range(sheet.ncols):
            cell = sheet.cell(row, column)
            if cell.ctype in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                cells.append((row, column, cell.value))
    return sheet.name, sheet.nrows, sheet.ncols, cells


def cell_name(row, column):
    return "%s%d" % (chr(ord("A") + column), row + 1)


def expect(zip_path, xls_path):
    lines = []
    with zipfile.ZipFile(zip_path) as archive:
        for info in archive.infolist():
            lines.append("zip: %s %d" % (info.filename, info.file_size))
        data = archive.read(ENTRY)
    events = Events()
    xml.sax.parseString(data, events)
    lines += events.lines
    name, rows, columns, cells = sheet_cells(xls_path)
    lines.append("sheet: %s %dx%d" % (name, rows, columns))
    for row, column, value in cells:
        shown = one_line(value) if isinstance(value, str) else "%.17g" % value
        lines.append("cell: %s %s" % (cell_name(row, column), shown))
    lines.append("xlsx: %d cells and a chart" % len(cells))
    print("\n".join(lines))


def check_xlsx(xls_path, xlsx_path):
    name, _, _, cells = sheet_cells(xls_path)
    book = openpyxl.load_workbook(xlsx_path)
    if book.sheetnames != [name]:
        sys.exit("libs_check.py: sheets %r, not [%r]" % (book.sheetnames, name))
    sheet = book[name]
    written = {(cell.row - 1, cell.column - 1): cell.value
               for row in sheet.iter_rows() for cell in row if cell.value is not None}
    wanted = {(row, column): value for row, column, value in cells}
    if written != wanted:
        sys.exit("libs_check.py: cells %r, not %r" % (written, wanted))
    with zipfile.ZipFile(xlsx_path) as archive:
        charts = [n for n in archive.namelist() if n.startswith("xl/charts/chart")]
    if len(charts) != 1:
        sys.exit("libs_check.py: charts %r, not one" % charts)


def main():
    command = sys.argv[1:2]
    if command == ["zip"] and len(sys.argv) == 3:
        write_zip(sys.argv[2])
    elif command == ["expect"] and len(sys.argv) == 4:
        expect(sys.argv[2], sys.argv[3])
    elif command == ["xlsx"] and len(sys.argv) == 4:
        check_xlsx(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
