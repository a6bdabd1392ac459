// What the page's test files share: the PC's palette, pages made by
// pagina-build --html, a screenshot's pixels, where the page draws a cell,
// and one browser for a file's tests.
"use strict";
const { before, after } = require("node:test");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { PNG } = require("pngjs");
const { openBrowser, cannot } = require("./browser");

const PALETTE = ["#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
  "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"];
const rgb = hex => [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
const rgbText = hex => `rgb(${rgb(hex).join(", ")})`;
const shipped = name => path.join(process.env.PAGINA_WEB_PAGES, name + ".html");
const numbered = count => Array.from({ length: count }, (_, i) => `Line ${i + 1}`).join("\n") + "\n";
const hex2 = n => n.toString(16).toUpperCase().padStart(2, "0");

// A folder for the file's pages, removed when its tests end.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "pagina-web-test-"));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// A page made by pagina-build --html from a source text.
function makePage(name, text, options = []) {
  const source = path.join(scratch, name + ".txt");
  const output = path.join(scratch, name + ".html");
  fs.writeFileSync(source, text);
  execFileSync(process.env.PAGINA_BUILDER, [source, "--html", "-o", output, ...options], { stdio: "pipe" });
  return output;
}

// The browser a file's tests share: opened before them, closed after.
function sharedBrowser() {
  const shared = {};
  before(async () => { Object.assign(shared, await openBrowser()); });
  after(async () => { await shared.close(); });
  return shared;
}

// The colours of screenshot pixels at device pixel points.
function pixels(png, points) {
  const image = PNG.sync.read(png);
  return points.map(([x, y]) => {
    const i = 4 * (Math.floor(y) * image.width + Math.floor(x));
    return [image.data[i], image.data[i + 1], image.data[i + 2]];
  });
}

// The options of a test that needs what an engine may lack (engines.js):
// where the engine lacks it, the test is skipped, saying why.
function needs(...features) {
  const reason = cannot(features);
  return reason ? { skip: reason } : {};
}

// Where the page draws a cell: its left, top, width and height, and a drawn
// line's width, in CSS pixels as the first row is shown (the screen's own
// lengths are its layout's, before it is scaled to the page).
async function cellGeometry(page) {
  return page.evaluate(() => {
    const screen = document.getElementById("s");
    const row = screen.children[0].getBoundingClientRect();
    const style = getComputedStyle(screen), length = name => parseFloat(style.getPropertyValue(name));
    const w = row.width / 80;
    return { left: row.left, top: row.top, w, h: row.height, lw: length("--lw") * w / length("--w") };
  });
}

// The values CSS properties take over a time, sampled at every animation
// frame: `watched` holds [selector, property] pairs. For what must change
// (a blink), `until` holds for each pair the values to see (or null), and
// sampling stops once all are seen, or at `bound` ms; for what must not,
// `until` is null and sampling runs the whole `bound` ms.
async function valuesOver(page, watched, bound, until = null) {
  return page.evaluate(([watched, bound, until]) => new Promise(resolve => {
    const elements = watched.map(([selector]) => document.querySelector(selector));
    const seen = watched.map(() => new Set()), start = performance.now();
    const look = () => {
      elements.forEach((element, i) => seen[i].add(getComputedStyle(element)[watched[i][1]]));
      const done = until && until.every((values, i) => !values || values.every(value => seen[i].has(value)));
      if (done || performance.now() - start > bound) resolve(seen.map(values => [...values].sort()));
      else requestAnimationFrame(look);
    };
    look();
  }), [watched, bound, until]);
}

// Waits until check() (in node) holds, for at most `bound` ms.
async function until(check, what, bound = 10000) {
  const start = Date.now();
  while (!await check()) {
    if (Date.now() - start > bound) throw new Error(`not within ${bound} ms: ${what}`);
    await new Promise(resolve => setTimeout(resolve, 10));
  }
}

// Where a cell would be under 7 CSS pixels the page opens in the text
// view: its Screen button brings the screen.
async function showScreen(page) {
  await page.evaluate(() => {
    if (document.documentElement.classList.contains("tv")) document.getElementById("x").click();
  });
}

module.exports = { PALETTE, rgb, rgbText, shipped, numbered, hex2, makePage, sharedBrowser, pixels, needs, cellGeometry,
  valuesOver, until, showScreen };
