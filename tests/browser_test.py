#!/usr/bin/env python3
"""Opens the HTML pages in Debian's headless Chromium and checks what a reader
would see: no console message, nothing fetched, every mark drawn, the labels
as text with their own direction, hostile labels inert, light and dark
colour schemes, a phone's width and A4 print; and takes a screenshot of each
page.

Two pages: the program's for the example table (no labels, so "Year 1" and
"State 1"), and one written by sample_page for a table with Persian and
hostile labels and a few zero figures.

Usage: browser_test.py PROGRAM SAMPLE_PAGE SOURCE_DIR OUTPUT_DIR
"""

import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import headless_chromium  # noqa: E402

YEARS, STATES, PAIRS = 15, 30, 14

# What the page shows, gathered in one evaluation.
INSPECT = r"""
(() => {
  const all = s => [...document.querySelectorAll(s)];
  const texts = s => all(s).map(e => e.textContent);
  const figures = all('table').pop();
  const attributes = all('*').flatMap(e => [...e.attributes].map(a => [e.localName, a.name, a.value]));
  const geometry = ['x', 'y', 'x1', 'x2', 'y1', 'y2', 'cx', 'cy', 'r', 'width', 'height',
                    'points', 'transform', 'viewBox'];
  return {
    lang: document.documentElement.lang,
    title: document.title,
    year_marks: all('svg.years .mark.year-total').length,
    state_marks: all('svg.states .mark.state-total').length,
    cells: all('svg.rates .cells rect').length,
    hatched: all('svg.rates .cells rect.nf').length,
    marks_without_title: all('.mark, svg.rates .cells rect')
        .filter(e => !e.querySelector(':scope > title') ||
                     !e.querySelector(':scope > title').textContent.trim()).length,
    best: all('svg.states .mark.best').map(e => e.querySelector('title').textContent),
    weakest: all('svg.states .mark.weakest').map(e => e.querySelector('title').textContent),
    charts: all('svg').map(s => ({
      role: s.getAttribute('role'),
      title: (s.querySelector(':scope > title') || {}).textContent || '',
      desc: (s.querySelector(':scope > desc') || {}).textContent || '',
      width: s.getBoundingClientRect().width,
      height: s.getBoundingClientRect().height,
    })),
    year_headers: [...figures.querySelectorAll('thead th[scope=col]')].map(e => e.textContent),
    state_headers: [...figures.querySelectorAll('tbody th[scope=row]')].map(e => e.textContent),
    rtl_state_headers: [...figures.querySelectorAll('tbody th[scope=row]')]
        .filter(e => getComputedStyle(e).direction === 'rtl').map(e => e.textContent),
    body_text: document.body.innerText,
    elements: [...new Set(all('*').map(e => e.localName))].sort(),
    handlers: attributes.filter(([, name]) => name.startsWith('on')).map(a => a.join(' ')),
    bad_geometry: attributes.filter(([, name, value]) =>
        geometry.includes(name) && /nan|inf/i.test(value)).map(a => a.join(' ')),
    resources: performance.getEntriesByType('resource').map(e => e.name),
    background: getComputedStyle(document.body).backgroundColor,
    page_width: document.documentElement.scrollWidth,
  };
})()
"""

# The elements that a page of ours may have; anything else came from input.
ELEMENTS = {
    "html", "head", "meta", "title", "style", "body", "main", "h1", "h2", "p", "dl", "dt",
    "dd", "span", "section", "figure", "svg", "desc", "defs", "pattern", "rect", "path", "g",
    "line", "text", "polyline", "circle", "details", "summary", "div", "table", "caption",
    "thead", "tbody", "tfoot", "tr", "th", "td",
}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = []

    def expect(self, condition, what, detail=""):
        if condition:
            self.passed += 1
        else:
            self.failed.append(what + (": " + str(detail) if detail else ""))
            print("FAILED: " + self.failed[-1], flush=True)


def png_size(data):
    """Width and height from a PNG's header, or None if it is not a PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def luminance(css_colour):
    """The mean of the channels of an `rgb(r, g, b)` colour, 0 to 255."""
    channels = css_colour[css_colour.index("(") + 1:css_colour.index(")")].split(",")
    return sum(float(c) for c in channels[:3]) / 3


def messages(page, url):
    """What the page said or asked for that a quiet static page does not."""
    said = []
    for event in page.events:
        method, params = event["method"], event.get("params", {})
        if method in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown",
                      "Log.entryAdded", "Page.javascriptDialogOpening"):
            said.append(method + " " + json.dumps(params)[:300])
        elif method == "Network.requestWillBeSent" and params["request"]["url"] != url:
            said.append("fetched " + params["request"]["url"])
    return said


def check_page(checks, browser, path, name, years, states, hatched, output_dir):
    url = "file://" + os.path.abspath(path)
    size = os.path.getsize(path)
    checks.expect(size <= 250 * 1024, name + ": at most 250 KB", size)

    page = browser.open_page(url, width=800)
    seen = page.evaluate(INSPECT)
    checks.expect(messages(page, url) == [], name + ": no console message, nothing fetched",
                  messages(page, url))
    checks.expect(seen["resources"] == [], name + ": no resource loaded", seen["resources"])
    checks.expect(seen["lang"] == "en", name + ": the page has a language", seen["lang"])
    checks.expect(seen["title"].startswith("Production report"), name + ": a title",
                  seen["title"])
    checks.expect(seen["year_marks"] == YEARS, name + ": a mark for each year total",
                  seen["year_marks"])
    checks.expect(seen["state_marks"] == STATES, name + ": a bar for each state total",
                  seen["state_marks"])
    checks.expect(seen["cells"] == STATES * PAIRS, name + ": a heat-map cell for each rate",
                  seen["cells"])
    checks.expect(seen["hatched"] == hatched, name + ": the cells without a rate hatched",
                  seen["hatched"])
    checks.expect(seen["marks_without_title"] == 0, name + ": a tooltip on every mark",
                  seen["marks_without_title"])
    checks.expect(len(seen["best"]) == 1 and len(seen["weakest"]) == 1,
                  name + ": the best and the weakest marked", (seen["best"], seen["weakest"]))
    charts = seen["charts"]
    checks.expect(len(charts) == 3 and all(c["role"] == "img" and c["title"] and c["desc"]
                                           for c in charts),
                  name + ": three charts, each an image with a title and a description", charts)
    checks.expect(all(c["width"] > 600 and c["height"] > 200 for c in charts),
                  name + ": the charts are drawn", charts)
    checks.expect(seen["bad_geometry"] == [], name + ": every coordinate a number",
                  seen["bad_geometry"][:5])
    checks.expect(seen["year_headers"] == ["State"] + years + ["Total"],
                  name + ": the years by name",
                  seen["year_headers"])
    checks.expect(seen["state_headers"] == states, name + ": the states by name",
                  seen["state_headers"])
    expected_rtl = [s for s in states if any("\u0600" <= c <= "\u06ff" for c in s[:1])]
    checks.expect(seen["rtl_state_headers"] == expected_rtl,
                  name + ": labels that begin in Persian run right to left",
                  seen["rtl_state_headers"])
    for label in years + states:
        checks.expect(label in seen["body_text"], name + ": the label shows as text", label)
    unexpected = sorted(set(seen["elements"]) - ELEMENTS)
    checks.expect(unexpected == [], name + ": no element but the page's own", unexpected)
    checks.expect(seen["handlers"] == [], name + ": no event handler", seen["handlers"])
    checks.expect(seen["page_width"] <= 800, name + ": nothing wider than the window",
                  seen["page_width"])
    checks.expect(luminance(seen["background"]) > 200, name + ": light by default",
                  seen["background"])

    screenshot = page.screenshot()
    shape = png_size(screenshot)
    checks.expect(shape is not None and shape[0] == 800 and shape[1] > 2000,
                  name + ": a screenshot of the whole page", shape)
    with open(os.path.join(output_dir, name + ".png"), "wb") as file:
        file.write(screenshot)

    # The same page in other settings: the style follows at once.
    page.emulate(color_scheme="dark")
    dark_seen = page.evaluate(INSPECT)
    checks.expect(luminance(dark_seen["background"]) < 60, name + ": dark in a dark scheme",
                  dark_seen["background"])
    with open(os.path.join(output_dir, name + "-dark.png"), "wb") as file:
        file.write(page.screenshot(height=1600))

    # Printed on A4 with 12 mm margins: 186 by 273 mm, at 96 CSS pixels to
    # the inch 703 by 1031 pixels; in print the page is light whatever the
    # scheme.
    page.emulate(width=703, height=1031, color_scheme="dark", media="print")
    printed_seen = page.evaluate(INSPECT)
    checks.expect(all(c["width"] <= 703 and c["height"] <= 1031 for c in printed_seen["charts"]),
                  name + ": each chart fits an A4 page", printed_seen["charts"])
    checks.expect(printed_seen["page_width"] <= 703, name + ": the tables fit an A4 page too",
                  printed_seen["page_width"])
    checks.expect(luminance(printed_seen["background"]) > 200, name + ": printed light",
                  printed_seen["background"])

    page.emulate(width=360, height=740, color_scheme="light", media="screen")
    phone_seen = page.evaluate(INSPECT)
    checks.expect(phone_seen["page_width"] <= 360, name + ": fits a phone's width",
                  phone_seen["page_width"])
    checks.expect(all(c["width"] <= 360 for c in phone_seen["charts"]),
                  name + ": the charts scale down on a phone", phone_seen["charts"])
    checks.expect(messages(page, url) == [], name + ": no console message in any setting",
                  messages(page, url))


def main():
    program, sample_page, source_dir, output_dir = sys.argv[1:5]
    os.makedirs(output_dir, exist_ok=True)
    fixtures = os.path.join(source_dir, "tests", "fixtures")

    example_page = os.path.join(output_dir, "example.html")
    subprocess.run([program, "--format=html", "-o", example_page,
                    os.path.join(source_dir, "examples", "wheat.txt")],
                   check=True, stdin=subprocess.DEVNULL, timeout=30)
    labels_file = os.path.join(fixtures, "page_labels.txt")
    labelled_page = os.path.join(output_dir, "labels.html")
    with open(labelled_page, "wb") as out:
        subprocess.run([sample_page, labels_file, os.path.join(fixtures, "page_zeros.txt")],
                       check=True, stdout=out, timeout=30)
    with open(labels_file, encoding="utf-8") as file:
        labels = file.read().splitlines()

    checks = Checks()
    with headless_chromium.Browser() as browser:
        check_page(checks, browser, example_page, "example",
                   ["Year %d" % y for y in range(1, YEARS + 1)],
                   ["State %d" % s for s in range(1, STATES + 1)], 0, output_dir)
        # Zeros: state 2 in year 1 (inf), state 5 in years 3 and 4 (nan, inf).
        check_page(checks, browser, labelled_page, "labels", labels[:YEARS],
                   labels[YEARS:YEARS + STATES], 3, output_dir)
    print("%d passed, %d failed" % (checks.passed, len(checks.failed)))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
