#!/usr/bin/env python3
"""The .ods reader binds a part's prefixes by its root element's
declarations, and must read a part exactly as a reader that binds every
name by the namespace rules.

Takes the .ods fixtures that LibreOffice and gnumeric made and rewrites
their parts: with every prefix that the reader knows renamed (t: for
table:, and so on), each must give the grid (or the message) that the
fixture gives. A cell that declares a namespace of its own, rebinding a
prefix inside the cell, must give the grid of the same part written with
that namespace declared at the root under a new prefix. Python's
ElementTree, which binds names by the rules, checks that each rewritten
part means what it is compared with, and the rebinding cases that they
change the grid.

Usage: ods_prefixes.py WORKBOOK_GRID FIXTURES
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

OFFICE = 'urn:oasis:names:tc:opendocument:xmlns:office:1.0'
TABLE = 'urn:oasis:names:tc:opendocument:xmlns:table:1.0'
TEXT = 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'
OTHER = 'urn:example:not-a-spreadsheet'

# The prefixes that the reader compares names by, and the unusual ones
# they are renamed to.
RENAMED = {'table': 't', 'office': 'o', 'text': 'x', 'style': 's', 'number': 'n',
           'config': 'c', 'calcext': 'ce', 'manifest': 'm'}


def rename_prefixes(xml):
    """The part with each prefix of RENAMED renamed, in its declarations and
    in every element's and attribute's name (never in a value or a text)."""
    known = '|'.join(RENAMED)

    def rename(piece):
        # A quoted value is kept as it is; a name is renamed.
        if piece.group(0)[0] in '"\'':
            return piece.group(0)
        names = re.sub(r'(?<=xmlns:)(%s)(?==)' % known,
                       lambda name: RENAMED[name.group(1)], piece.group(0))
        return re.sub(r'(?<=[<\s/])(%s):(?=[A-Za-z])' % known,
                      lambda name: RENAMED[name.group(1)] + ':', names)

    def tag(match):
        return re.sub(r'"[^"]*"|\'[^\']*\'|[^"\']+', rename, match.group(0))
    return re.sub(r'<(?:[^<>"\']|"[^"]*"|\'[^\']*\')*>', tag, xml)


def meaning(xml):
    """What a part means by the namespace rules: its elements in order, with
    their names and attributes bound, and their texts."""
    root = ElementTree.fromstring(xml.encode('utf-8'))
    return [(element.tag, sorted(element.attrib.items()), element.text, element.tail)
            for element in root.iter()]


def first_cell(xml, kind):
    """The span of the first table cell of the value type `kind`."""
    match = re.search(r'<table:table-cell [^>]*office:value-type="%s"[^>]*>.*?'
                      r'</table:table-cell>' % kind, xml, re.S)
    return match.start(), match.end()


def declare_at_root(xml, prefix, uri):
    return re.sub(r'(<office:document-content )', r'\1xmlns:%s="%s" ' % (prefix, uri), xml,
                  count=1)


def cell_declaring_foreign_office(xml):
    """A number cell that binds office: to another namespace, so that its
    value and value type are not a spreadsheet's; and the same cell with
    those attributes under a prefix that the root binds to it."""
    start, end = first_cell(xml, 'float')
    cell = xml[start:end]
    rebound = cell.replace('<table:table-cell ', '<table:table-cell xmlns:office="%s" ' % OTHER,
                           1)
    written = re.sub(r'(?<=\s)office:', 'z:', cell)
    return (xml[:start] + rebound + xml[end:],
            declare_at_root(xml[:start] + written + xml[end:], 'z', OTHER))


def paragraph_rebinding_text(xml):
    """A text cell whose paragraph binds text: to table's namespace, so that
    it is no paragraph; and the same paragraph as table:p, the root's."""
    start, end = first_cell(xml, 'string')
    cell = xml[start:end]
    rebound = cell.replace('<text:p>', '<text:p xmlns:text="%s">' % TABLE, 1)
    written = cell.replace('<text:p>', '<table:p>', 1).replace('</text:p>', '</table:p>', 1)
    return xml[:start] + rebound + xml[end:], xml[:start] + written + xml[end:]


def cell_rebinding_office_to_itself(xml):
    """A number cell that binds a prefix of its own to office's namespace
    and names its value by it: the same cell as the fixture's."""
    start, end = first_cell(xml, 'float')
    cell = xml[start:end]
    rebound = re.sub(r'(?<=\s)office:', 'o2:', cell).replace(
        '<table:table-cell ', '<table:table-cell xmlns:o2="%s" ' % OFFICE, 1)
    return xml[:start] + rebound + xml[end:], xml


def with_parts(source, target, parts):
    """Writes the workbook `source` to `target` with the parts in `parts`
    replaced."""
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, 'w') as new:
        for info in old.infolist():
            data = old.read(info)
            if info.filename in parts:
                data = parts[info.filename].encode('utf-8')
            new.writestr(info, data, zipfile.ZIP_STORED if info.filename == 'mimetype'
                         else zipfile.ZIP_DEFLATED)


def grid(program, path):
    run = subprocess.run([program, path], capture_output=True, timeout=30, check=False)
    return run.returncode, run.stdout, run.stderr.replace(path.encode(), b'FILE')


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        def compare(label, source, parts, expected, differs_from=None):
            nonlocal failures
            path = os.path.join(work, 'rewritten.ods')
            with_parts(source, path, parts)
            got = grid(program, path)
            if got != expected or (differs_from is not None and got == differs_from):
                failures += 1
                print('%s: FAILED: %s (status %d, %s)' %
                      (label, 'a grid unlike the expected one' if got != expected
                       else 'the fixture\'s grid, which the part does not mean',
                       got[0], got[2].decode(errors='replace').strip()))
            else:
                print('%s: the same grid' % label)

        sources = sorted(glob.glob(os.path.join(fixtures, '*.ods')))
        for source in sources:
            name = os.path.basename(source)
            original = grid(program, source)
            with zipfile.ZipFile(source) as archive:
                xml_parts = {part: archive.read(part).decode('utf-8')
                             for part in ('content.xml', 'styles.xml', 'settings.xml',
                                          'META-INF/manifest.xml')
                             if part in archive.namelist()}
            renamed = {part: rename_prefixes(xml) for part, xml in xml_parts.items()}
            for part, xml in renamed.items():
                assert meaning(xml) == meaning(xml_parts[part]), (name, part)
                assert xml != xml_parts[part], (name, part)
            compare('%s with its prefixes renamed' % name, source, renamed, original)

        states = os.path.join(fixtures, 'states_down.ods')
        with zipfile.ZipFile(states) as archive:
            content = archive.read('content.xml').decode('utf-8')
        original = grid(program, states)
        for label, make, changes in (
                ('a cell binding office: to another namespace', cell_declaring_foreign_office,
                 True),
                ('a paragraph binding text: to table\'s namespace', paragraph_rebinding_text, True),
                ('a cell binding a prefix of its own to office\'s namespace',
                 cell_rebinding_office_to_itself, False)):
            rebound, written = make(content)
            assert meaning(rebound) == meaning(written), label
            path = os.path.join(work, 'written.ods')
            with_parts(states, path, {'content.xml': written})
            expected = grid(program, path) if changes else original
            compare(label, states, {'content.xml': rebound}, expected,
                    original if changes else None)
    if failures:
        print('%d failures' % failures)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
