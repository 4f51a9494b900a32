"""Drives Debian's headless Chromium (chromium-headless-shell) over the
DevTools protocol on a pipe: JSON messages separated by NUL bytes, the
browser reading commands on its descriptor 3 and answering on 4. Python's
standard library only.

    with Browser() as browser:
        page = browser.open_page("file:///tmp/page.html", width=800)
        value = page.evaluate("document.title")
        png = page.screenshot()
        pdf = page.print_to_pdf()
        page.events  # every event the page sent, in order

Every wait has a deadline; nothing sleeps for a guess.
"""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

CHROMIUM_NAMES = ("chromium-headless-shell", "chromium")


def find_chromium():
    """The browser's path, or None when none is installed."""
    for name in CHROMIUM_NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(Exception):
    pass


class Page:
    """One tab, attached in flat mode: its commands carry its session id."""

    def __init__(self, browser, session_id):
        self.browser = browser
        self.session_id = session_id
        self.events = []

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session_id, timeout)

    def wait_for_event(self, method, timeout=60):
        """The first event `method` of this page, waiting for it if need be."""
        return self.browser.wait_for(
            lambda: next((e for e in self.events if e["method"] == method), None),
            timeout, "event " + method)

    def emulate(self, width=None, height=None, color_scheme=None, media=None):
        """Sets the window's size in CSS pixels, the colour scheme ("light",
        "dark") and the media type ("screen", "print") for what follows; the
        page's style and layout follow at the next evaluation."""
        if width is not None:
            self.send("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height or 1000, "deviceScaleFactor": 1,
                "mobile": False})
        if color_scheme is not None or media is not None:
            features = [{"name": "prefers-color-scheme", "value": color_scheme}]
            self.send("Emulation.setEmulatedMedia", {
                "media": media or "", "features": features if color_scheme else []})

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression, as JSON gives it back."""
        reply = self.send("Runtime.evaluate", {
            "expression": expression, "returnByValue": True,
            "awaitPromise": True}, timeout)
        if "exceptionDetails" in reply:
            raise BrowserError("evaluation failed: " + json.dumps(reply["exceptionDetails"]))
        return reply["result"].get("value")

    def screenshot(self, height=None):
        """A PNG of the page from its top, the whole page unless `height`."""
        metrics = self.send("Page.getLayoutMetrics")
        size = metrics.get("cssContentSize") or metrics["contentSize"]
        clip = {"x": 0, "y": 0, "width": size["width"],
                "height": height if height is not None else size["height"], "scale": 1}
        reply = self.send("Page.captureScreenshot", {
            "format": "png", "clip": clip, "captureBeyondViewport": True}, timeout=120)
        return base64.b64decode(reply["data"])


    def print_to_pdf(self):
        """The page printed to PDF as Chromium's --print-to-pdf prints it (the
        same printing, asked for over the protocol): the sizes and margins of
        the page's @page rules, backgrounds as the style sheet allows them,
        no header or footer. The reply comes once the PDF is made."""
        reply = self.send("Page.printToPDF", {
            "preferCSSPageSize": True, "printBackground": True,
            "displayHeaderFooter": False}, timeout=120)
        return base64.b64decode(reply["data"])


class Browser:
    """A headless Chromium of its own, with a fresh profile, ended on exit."""

    def __init__(self, chromium=None):
        self.chromium = chromium or find_chromium()
        if not self.chromium:
            raise BrowserError("no headless Chromium: tools/install-deps installs "
                               "chromium-headless-shell")
        self.profile = tempfile.mkdtemp(prefix="page-test-profile-")
        self.log = open(os.path.join(self.profile, "chromium.log"), "w+b")
        self.next_id = 0
        self.replies = {}
        self.pages = {}
        self.buffer = b""
        arguments = [
            self.chromium, "--headless", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
            "--hide-scrollbars", "about:blank",
        ]
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()

        def on_descriptors_3_and_4():
            # Copies first, so that neither end already sits on 3 or 4.
            read_end, write_end = os.dup(commands_read), os.dup(answers_write)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        self.process = subprocess.Popen(
            arguments, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
            pass_fds=(3, 4), preexec_fn=on_descriptors_3_and_4)
        os.close(commands_read)
        os.close(answers_write)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("Browser.close", timeout=10)
            except BrowserError:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for descriptor in (self.commands, self.answers):
            try:
                os.close(descriptor)
            except OSError:
                pass
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def browser_log(self):
        """What the browser wrote on its standard output and error."""
        self.log.flush()
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def send(self, method, params=None, session_id=None, timeout=60):
        """Sends a command and waits for its reply's result."""
        self.next_id += 1
        message_id = self.next_id
        message = {"id": message_id, "method": method, "params": params or {}}
        if session_id:
            message["sessionId"] = session_id
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.commands, data):]
        reply = self.wait_for(lambda: self.replies.pop(message_id, None), timeout, method)
        if "error" in reply:
            raise BrowserError(method + ": " + json.dumps(reply["error"]))
        return reply.get("result", {})

    def wait_for(self, found, timeout, what):
        """Reads messages until `found()` gives something, or the deadline."""
        deadline = time.monotonic() + timeout
        while True:
            value = found()
            if value is not None:
                return value
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("timed out waiting for " + what)
            ready, _, _ = select.select([self.answers], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                raise BrowserError("the browser ended while waiting for " + what +
                                   "\n" + self.browser_log())
            self.buffer += chunk
            *messages, self.buffer = self.buffer.split(b"\0")
            for text in messages:
                self.dispatch(json.loads(text))

    def dispatch(self, message):
        if "id" in message:
            self.replies[message["id"]] = message
        elif message.get("sessionId") in self.pages:
            self.pages[message["sessionId"]].events.append(message)

    def open_page(self, url, width=800, height=1000, color_scheme=None, media=None):
        """A new tab that has loaded `url` (its load event has fired), with
        its console, log, network and dialogs recorded from the start; in a
        window of `width` by `height` CSS pixels, with the colour scheme
        ("light", "dark") and the media type ("screen", "print") emulated
        when given."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        self.pages[session] = page
        for domain in ("Page", "Runtime", "Log", "Network"):
            page.send(domain + ".enable")
        page.emulate(width, height, color_scheme, media)
        page.events.clear()
        page.send("Page.navigate", {"url": url})

        def loaded():
            # The load event that follows the main frame's navigation to url.
            navigated = None
            for index, event in enumerate(page.events):
                method = event["method"]
                frame = event.get("params", {}).get("frame", {})
                if (method == "Page.frameNavigated" and not frame.get("parentId")
                        and frame.get("url") == url):
                    navigated = index
                elif method == "Page.loadEventFired" and navigated is not None:
                    return event
            return None

        self.wait_for(loaded, 60, "the load of " + url)
        return page
