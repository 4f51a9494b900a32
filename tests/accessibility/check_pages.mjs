// Runs axe-core's WCAG 2.1 A and AA rules on HTML pages in Debian's headless
// Chromium, driven by puppeteer-core (no browser of its own is downloaded),
// at 320, 390, 1280 and 1920 CSS pixels (a small phone, a phone, a desk, a
// wide screen), in the light and the dark scheme, with the page's <details>
// closed and open; and checks what axe-core leaves to
// people: that every mark of a chart and every swatch of the legend stands
// at 3 : 1 or more against the page, by its fill or by its edge.
//
// Usage: node check_pages.mjs PAGE.html...
// Exits 0 when every page passes, 1 when one does not, 2 on a usage error.

import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const BROWSERS = ['/usr/bin/chromium-headless-shell', '/usr/bin/chromium'];
const WIDTHS = [320, 390, 1280, 1920];
const SCHEMES = ['light', 'dark'];
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// In the page: the contrast of each mark and swatch against the page's
// background, the better of its fill's and its edge's; those below 3 : 1.
function weakGraphics() {
  const channels = colour => {
    const m = colour.match(/rgba?\(([^)]*)\)/);
    if (!m) return null;
    const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return a === 0 ? null : [r, g, b];
  };
  const luminance = ([r, g, b]) => {
    const linear = c => (c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const contrast = (x, y) => {
    const [l1, l2] = [luminance(x), luminance(y)].sort((a, b) => b - a);
    return (l1 + 0.05) / (l2 + 0.05);
  };
  const page = channels(getComputedStyle(document.body).backgroundColor);
  const weak = [];
  const marks = document.querySelectorAll(
      '.mark, .line, .swatch, .heat-map td, svg.bar rect');
  for (const mark of marks) {
    if (mark.getClientRects().length === 0) continue;
    const style = getComputedStyle(mark);
    // Shapes inside a drawing by their paint; boxes (a swatch is an empty
    // <svg> box) by their background and edge.
    const shape = mark instanceof SVGElement && !(mark instanceof SVGSVGElement);
    const sides = shape
        ? [style.fill, style.stroke]
        : [style.backgroundColor, style.borderTopWidth !== '0px' ? style.borderTopColor : ''];
    const best = Math.max(0, ...sides.map(channels).filter(Boolean).map(c => contrast(c, page)));
    if (best < 3) weak.push(`${mark.localName}.${mark.getAttribute('class')} ${best.toFixed(2)}`);
  }
  return [...new Set(weak)];
}

async function main() {
  const pages = process.argv.slice(2);
  if (pages.length === 0) {
    console.error('usage: node check_pages.mjs PAGE.html...');
    return 2;
  }
  const executablePath = BROWSERS.find(existsSync);
  if (!executablePath) {
    console.error('check_pages: no Chromium (tools/install-deps installs chromium-headless-shell)');
    return 1;
  }
  const args = ['--disable-gpu', '--hide-scrollbars'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath,
    headless: executablePath.endsWith('headless-shell') ? 'shell' : true,
    pipe: true,
    args,
  });
  let failures = 0;
  let runs = 0;
  try {
    const tab = await browser.newPage();
    // The page allows no script; the checks are put in from outside.
    await tab.setBypassCSP(true);
    for (const file of pages) {
      for (const width of WIDTHS) {
        for (const scheme of SCHEMES) {
          await tab.setViewport({ width, height: 900 });
          await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
          await tab.goto(pathToFileURL(file).href, { waitUntil: 'load' });
          await tab.evaluate(axeSource);
          for (const open of [false, true]) {
            await tab.evaluate(o => document.querySelectorAll('details')
                .forEach(d => { d.open = o; }), open);
            const where = `${file} at ${width} px, ${scheme}, details ${open ? 'open' : 'closed'}`;
            const result = await tab.evaluate(
                tags => axe.run(document, { runOnly: { type: 'tag', values: tags } }), TAGS);
            ++runs;
            for (const v of result.violations) {
              ++failures;
              console.log(`FAILED: ${where}: ${v.id} (${v.impact}): ${v.help}; ` +
                          v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(', '));
            }
            const weak = await tab.evaluate(weakGraphics);
            if (weak.length > 0) {
              ++failures;
              console.log(`FAILED: ${where}: graphics under 3 : 1: ${weak.slice(0, 5).join(', ')}`);
            }
            if (result.passes.length === 0) {
              ++failures;
              console.log(`FAILED: ${where}: axe-core ran no rule`);
            }
          }
        }
      }
    }
  } finally {
    await browser.close();
  }
  console.log(`${runs} runs of axe-core, ${failures} failures`);
  return failures === 0 ? 0 : 1;
}

process.exitCode = await main();
