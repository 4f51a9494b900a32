#!/usr/bin/env python3
"""A run that cannot get the memory it needs ends with one message and
status 1, never on an uncaught exception (status 134), and leaves nothing
where -o points; a run that gets it writes the report it writes with
memory to spare.

The program reads the example table as words, as a sheet and as an .xlsx,
and an .ods fixture, to the text report, to CSV and to HTML, under address-space
limits (RLIMIT_AS) from the least in which it starts at all up to one in
which it needs no more, in steps of 64 KiB over the first 2 MiB and of
256 KiB beyond: at each, memory runs out at another allocation. Limits in which the program cannot start (where even
--version fails, before any of its code runs) are passed over.

Usage: short_of_memory.py PROGRAM SOURCE_DIR
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

STEP = 64 * 1024
HIGHEST = 16 * 1024 * 1024


def limits(lowest):
    fine = range(lowest, lowest + 2 * 1024 * 1024, STEP)
    return list(fine) + list(range(fine[-1] + 4 * STEP, HIGHEST + 1, 4 * STEP))


def limited(limit):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def run(command, limit=None):
    return subprocess.run(command, capture_output=True, timeout=60, stdin=subprocess.DEVNULL,
                          preexec_fn=limited(limit) if limit else None)


def main():
    program, source = sys.argv[1], sys.argv[2]
    examples = os.path.join(source, 'examples')
    inputs = [os.path.join(examples, name) for name in ('wheat.txt', 'wheat.csv', 'wheat.xlsx')]
    inputs.append(os.path.join(source, 'tests', 'fixtures', 'workbooks', 'titled.ods'))
    with open(os.path.join(examples, 'wheat.expected'), 'rb') as expected_file:
        wheat_report = expected_file.read()
    lowest = STEP
    while lowest < HIGHEST and run([program, '--version'], lowest).returncode != 0:
        lowest += STEP
    failures = 0
    ends = {}
    with tempfile.TemporaryDirectory() as work:
        for path in inputs:
            for form in ('text', 'csv', 'html'):
                # The report written with memory to spare, which a run
                # short of memory writes whole or not at all.
                whole = run([program, '--format=' + form, path]).stdout
                if form == 'text' and 'wheat' in path and whole != wheat_report:
                    print('%s: FAILED: the text report is not wheat.expected' % path,
                          file=sys.stderr)
                    failures += 1
                for limit in limits(lowest):
                    folder = os.path.join(work, 'out')
                    os.mkdir(folder)
                    output = os.path.join(folder, 'report')
                    done = run([program, '--format=' + form, '-o', output, path], limit)
                    left = os.listdir(folder)
                    written = None
                    if done.returncode == 0 and left == ['report']:
                        with open(output, 'rb') as report:
                            written = report.read()
                    shutil.rmtree(folder)
                    message = done.stderr.decode('utf-8', 'replace')
                    if done.returncode == 0:
                        sound = written == whole
                        end = 'read'
                    else:
                        sound = (done.returncode == 1 and not left and not done.stdout and
                                 message.count('\n') == 1 and
                                 message.startswith('production-report: '))
                        end = message.strip().replace(path, 'FILE')
                    ends[end] = ends.get(end, 0) + 1
                    if not sound:
                        print('%s as %s in %d KiB: FAILED: status %d, left %s, %r' %
                              (os.path.basename(path), form, limit // 1024, done.returncode,
                               left, message), file=sys.stderr)
                        failures += 1
    print('limits from %d KiB to %d KiB' % (lowest // 1024, HIGHEST // 1024))
    for end, count in sorted(ends.items()):
        print('%4d  %s' % (count, end))
    print('%d failures' % failures)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
