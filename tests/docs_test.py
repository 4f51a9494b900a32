#!/usr/bin/env python3
"""Runs the examples of the docs and checks what they say they give.

Usage: docs_test.py PROGRAM SOURCE_DIR MAN_PAGE
       docs_test.py --help-examples PROGRAM SOURCE_DIR

The examples are the fenced ``sh`` blocks of README.md, of every doc/*.md,
of bench/README.md and of examples/README.md, and the .EX blocks of the man
page's EXAMPLES. Each runs in a scratch folder that holds the example files
(at the top for examples/README.md and the man page, under examples/ for
the others), with PROGRAM first on PATH, without a terminal:

- a block of commands runs line by line, and each must exit with status 0;
- a block whose lines start with "$ " is a transcript: each command's
  output, standard output and standard error together, must be the lines
  that follow it, where a line "..." stands for any lines and "..." within
  a line for any text (trailing blanks and CRs do not count).

Markdown text blocks that start with "$ " are transcripts too. A comment on
the line before a block (<!-- docs: ... --> in Markdown, .\\" docs: ... in
the man page) says more:

    docs: status N          every command of the block exits with status N
    docs: setup COMMAND     COMMAND runs first, unseen by the reader
    docs: file PATH         the block quotes PATH's lines, "..." as above
    docs: messages FIXTURE  the block lists messages, each of which the
                            command of the same rank in FIXTURE gives with
                            status 1 (FIXTURE: a prelude, a line "%%", then
                            one command a line)
    docs: not run: WHY      the block is not run, for the reason given

Besides, the examples leave the example files as they were, a script
that the docs name as a command has its run bit, a
command shown with sudo is shown without it too (for root), every link of
a Markdown file to a file of the project leads to one, and the man
page lists every option that --help lists.

With --help-examples, every example of --help runs as written in a copy
of examples/ instead, and must exit with status 0.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def fail(place, message):
    failures.append("%s: %s" % (place, message))


class Block:
    def __init__(self, place, kind, lines, marker):
        self.place = place  # "README.md:123", where the block starts
        self.kind = kind  # "sh", "text" or another fence word
        self.lines = lines
        self.marker = marker  # the text after "docs:", or None


MARKER = re.compile(r"^\s*<!--\s*docs:\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)```(\S*)\s*$")


def markdown_blocks(path, name):
    """The fenced blocks of a Markdown file, with the marker before each."""
    blocks = []
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening or not opening.group(2):
            i += 1
            continue
        indent, kind = opening.group(1), opening.group(2)
        before = lines[i - 1] if i > 0 else ""
        marked = MARKER.match(before)
        marker = marked.group(1) if marked else None
        if "<!-- test command -->" in before:
            marker = "not run: the test command, which CI runs"
        if "<!-- run command -->" in before:
            marker = "not run: the command that builds and runs the program, which CI runs"
        body = []
        start = i + 1
        i += 1
        while i < len(lines) and lines[i].strip() != "```":
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        blocks.append(Block("%s:%d" % (name, start), kind, body, marker))
        i += 1
    return blocks


TROFF_ESCAPES = [("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\(rs", "\\"), ("\\e", "\\")]


def unescape_troff(line):
    for escape, text in TROFF_ESCAPES:
        line = line.replace(escape, text)
    return line


def man_blocks(path, name):
    """The .EX blocks of the man page's EXAMPLES, as shell examples."""
    blocks = []
    lines = open(path, encoding="utf-8").read().split("\n")
    section = None
    marker = None
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(".SH "):
            section = line[4:].strip('"')
        elif line.startswith('.\\" docs:'):
            marker = line[len('.\\" docs:'):].strip()
        elif line == ".EX" and section == "EXAMPLES":
            body = []
            start = i + 1
            i += 1
            while lines[i] != ".EE":
                body.append(unescape_troff(lines[i]))
                i += 1
            blocks.append(Block("%s:%d" % (name, start), "sh", body, marker))
            marker = None
        i += 1
    return blocks


def pattern_of(expected_lines):
    """A regular expression for output that the lines describe."""
    pieces = []
    for line in expected_lines:
        line = line.rstrip(" \t\r")
        if line == "...":
            pieces.append(r"(?:[^\n]*\n)*?")
        else:
            pieces.append(r"[^\n]*?".join(re.escape(part) for part in line.split("...")) + r"\n")
    return re.compile("".join(pieces))


def normalised(output):
    text = output.decode("utf-8", "replace")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return "".join(line.rstrip(" \t\r") + "\n" for line in lines)


def run(command, folder, path):
    environment = dict(os.environ, PATH=path)
    return subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder,
                          env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, start_new_session=True, timeout=60)


def commands_of(lines):
    """The commands of a block of commands: a line each, with continued lines
    joined."""
    commands = []
    pending = ""
    for line in lines:
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        command = (pending + line).strip()
        pending = ""
        if command and not command.startswith("#"):
            commands.append(command)
    return commands


def transcript_of(lines):
    """The commands of a transcript, each with the output lines after it."""
    steps = []
    for line in lines:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
    return steps


def is_transcript(block):
    return bool(block.lines) and block.lines[0].startswith("$ ")


def check_example(block, folder, path, source_dir):
    directive, _, argument = (block.marker or "").partition(" ")
    status = 0
    if block.marker is not None:
        if block.marker.startswith("not run:"):
            if not block.marker[len("not run:"):].strip():
                fail(block.place, "a block that is not run must say why")
            return False
        if directive == "status" and argument.isdigit():
            status = int(argument)
        elif directive == "setup" and argument:
            result = run(argument, folder, path)
            if result.returncode != 0:
                fail(block.place, "the setup '%s' failed: %s" % (argument, result.stdout))
                return True
        elif directive == "messages" and argument:
            check_messages(block, os.path.join(source_dir, argument), path, source_dir)
            return True
        elif directive == "file" and argument:
            quoted = open(os.path.join(source_dir, argument), "rb").read()
            if not pattern_of(block.lines).fullmatch(normalised(quoted)):
                fail(block.place, "the lines quoted are not those of %s" % argument)
            return True
        else:
            fail(block.place, "unknown docs marker '%s'" % block.marker)
            return True
    if is_transcript(block):
        steps = transcript_of(block.lines)
    elif block.kind == "sh":
        steps = [(command, None) for command in commands_of(block.lines)]
    else:
        return False
    for command, expected in steps:
        result = run(command, folder, path)
        output = normalised(result.stdout)
        if result.returncode != status:
            fail(block.place, "'%s' exited with status %d, not %d; its output:\n%s"
                 % (command, result.returncode, status, output[:2000]))
        elif expected is not None and not pattern_of(expected).fullmatch(output):
            fail(block.place, "'%s' wrote what the docs do not show:\n%s\n--- the docs show:\n%s"
                 % (command, output[:2000], "\n".join(expected)))
    return True


def check_messages(block, fixture, path, source_dir):
    """Each line of a block that lists messages against the command of the
    fixture that gives it, each in a scratch folder of its own."""
    prelude, _, rest = open(fixture, encoding="utf-8").read().partition("\n%%\n")
    commands = [line for line in rest.split("\n") if line.strip() and not line.startswith("#")]
    messages = [line for line in block.lines if line.strip()]
    if len(commands) != len(messages):
        fail(block.place, "%d messages, but %s gives %d"
             % (len(messages), os.path.basename(fixture), len(commands)))
        return
    for message, command in zip(messages, commands):
        with tempfile.TemporaryDirectory(prefix="docs-") as folder:
            shutil.copytree(os.path.join(source_dir, "examples"), os.path.join(folder, "examples"))
            result = run("%s\n( %s ) 2>&1 >/dev/null" % (prelude, command), folder, path)
        if result.returncode != 1 or not pattern_of([message]).fullmatch(normalised(result.stdout)):
            fail(block.place, "'%s' exited with status %d and wrote\n%s\nnot the message\n%s"
                 % (command, result.returncode, normalised(result.stdout), message))


# A code span, or a line of a block, that starts with a path to a script of
# the project tells the reader to run it.
CODE_SPAN = re.compile(r"`([^`\n]+)`")


def check_commands_named(name, text, blocks, source_dir):
    starts = [span.split()[0] for span in CODE_SPAN.findall(text) if span.split()]
    for block in blocks:
        if block.kind == "sh" or is_transcript(block):
            for line in block.lines:
                words = line[2:].split() if line.startswith("$ ") else line.split()
                starts += words[:1]
    for word in sorted(set(starts)):
        if "/" not in word or word.startswith("/"):
            continue
        script = os.path.join(source_dir, word)
        if not os.path.isfile(script):
            continue
        with open(script, "rb") as opened:
            if opened.read(2) != b"#!":
                continue
        if not os.access(script, os.X_OK):
            fail(name, "the docs tell the reader to run %s, which has no run bit" % word)


# A Markdown link, [text](target), or an image, ![text](target).
LINK = re.compile(r"\]\(([^)\s]+)\)")


def check_links(name, path, text):
    """Each link of a Markdown file to a file of the project leads to one."""
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            continue
        if not os.path.exists(os.path.join(os.path.dirname(path), target.split("#")[0])):
            fail(name, "the link to %s leads to no file" % target)


def check_sudo(block):
    lines = [line.split("#")[0].strip() for line in block.lines]
    for line in lines:
        if line.startswith("sudo ") and line[len("sudo "):] not in lines:
            fail(block.place, "'%s' is shown with sudo only, not as root runs it" % line)


def check_manual_options(program, man_page):
    helped = subprocess.run([program, "--help"], stdout=subprocess.PIPE, check=True)
    text = helped.stdout.decode()
    for line in text.split("\n"):
        if len(line) > 79:
            fail(program, "a line of --help is wider than 79 columns: %s" % line)
    names = re.findall(r"^  (?:  |-(\w), )  (--[\w-]*)", text, re.M)
    if not names:
        fail(program, "--help lists no options")
    manual = open(man_page, encoding="utf-8").read()
    options = manual[manual.index(".SH OPTIONS"):manual.index(".SH", manual.index(".SH OPTIONS") + 1)]
    for letter, name in names:
        for form in filter(None, ["-" + letter if letter else "", name]):
            if not re.search(r"\\fB%s(?!\w|\\-)" % re.escape(form.replace("-", "\\-")), options):
                fail(man_page, "the OPTIONS do not list %s, which --help lists" % form)


def check_help_examples(program, source_dir):
    """Every example of --help, run as written in a copy of examples/: each
    must exit with status 0 and leave the example files as they were."""
    helped = subprocess.run([program, "--help"], stdout=subprocess.PIPE, check=True)
    text = helped.stdout.decode()
    examples = text.partition("\nExamples:\n")[2].partition("\n\n")[0]
    # A line is the command, then, two spaces or more away, what it gives.
    commands = [re.split(r"\s{2,}", line.strip())[0] for line in examples.split("\n")
                if line.strip()]
    if not commands:
        fail(program, "--help gives no examples")
    path = os.path.dirname(program) + os.pathsep + os.environ.get("PATH", "")
    source = os.path.join(source_dir, "examples")
    for command in commands:
        with tempfile.TemporaryDirectory(prefix="docs-") as folder:
            shutil.copytree(source, folder, dirs_exist_ok=True)
            result = run(command, folder, path)
            if result.returncode != 0:
                fail("--help", "'%s' exited with status %d in examples/; its output:\n%s"
                     % (command, result.returncode, normalised(result.stdout)[:2000]))
            for file in sorted(os.listdir(source)):
                copy = os.path.join(folder, file)
                original = open(os.path.join(source, file), "rb").read()
                if not os.path.isfile(copy) or open(copy, "rb").read() != original:
                    fail("--help", "'%s' overwrites or removes %s" % (command, file))
    for failure in failures:
        print(failure)
    print("help examples: %d run; failed: %d" % (len(commands), len(failures)))
    return 1 if failures else 0


def main():
    if sys.argv[1:2] == ["--help-examples"]:
        return check_help_examples(os.path.abspath(sys.argv[2]), sys.argv[3])
    program, source_dir, man_page = sys.argv[1:4]
    program = os.path.abspath(program)
    path = os.path.dirname(program) + os.pathsep + os.environ.get("PATH", "")
    examples = os.path.join(source_dir, "examples")
    documents = [("README.md", os.path.join(source_dir, "README.md"), markdown_blocks, "examples")]
    manuals = sorted(name for name in os.listdir(os.path.join(source_dir, "doc"))
                     if name.endswith(".md"))
    if not manuals:
        fail("doc", "no doc/*.md to check")
    for name in ["doc/" + name for name in manuals] + ["bench/README.md"]:
        documents.append((name, os.path.join(source_dir, name), markdown_blocks, "examples"))
    documents += [
        ("examples/README.md", os.path.join(examples, "README.md"), markdown_blocks, ""),
        ("production-report.1", man_page, man_blocks, ""),
    ]
    ran = 0
    for name, document, parse, examples_under in documents:
        blocks = parse(document, name)
        text = open(document, encoding="utf-8").read()
        check_commands_named(name, text, blocks, source_dir)
        if parse is markdown_blocks:
            check_links(name, document, text)
        with tempfile.TemporaryDirectory(prefix="docs-") as folder:
            shutil.copytree(examples, os.path.join(folder, examples_under), dirs_exist_ok=True)
            for block in blocks:
                if block.kind == "sh":
                    check_sudo(block)
                ran += check_example(block, folder, path, source_dir)
            # The examples must leave the example files as they are, for
            # the reader who runs the next one.
            for file in sorted(os.listdir(examples)):
                copy = os.path.join(folder, examples_under, file)
                original = open(os.path.join(examples, file), "rb").read()
                if not os.path.isfile(copy) or open(copy, "rb").read() != original:
                    fail(name, "an example overwrites or removes %s" % file)
    check_manual_options(program, man_page)
    for failure in failures:
        print(failure)
    if ran == 0:
        print("docs test: no example ran")
        return 1
    print("docs test: %d blocks of the docs checked; failed: %d" % (ran, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
