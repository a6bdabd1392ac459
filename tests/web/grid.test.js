// Whole device pixels at every scale: the grid, joined lines, seamless
// shades, the cursor, a prompt's field and the focus outline, zoom.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openBrowser, openViewer, pressAndWait, screenOf } = require("./browser");
const { PNG } = require("pngjs");
const { shipped, numbered, makePage, sharedBrowser, pixels, needs, cellGeometry, showScreen } = require("./fixtures");

const browser = sharedBrowser();

describe("whole device pixels at every scale", () => {
  const drawing = ["╔══╗ ▒▒▒▒ ████", "║  ║ ▒▒▒▒ ████", "║  ║ ▒▒▒▒ ████", "╟──╢ ▒▒▒▒ ████", "║  ║ ▒▒▒▒ ████",
    "╚══╝ ▒▒▒▒ ████"].map(line => "~0F" + line).join("\n") + "\n";
  // Reads a screenshot of the drawing's cells (device pixels) in the page:
  // the white pixels' columns across the middle of each ║ row and at the
  // ends of the corner cells that meet them, and the colours in the shade
  // and the block.
  function measure(png, g, ratio) {
    const image = PNG.sync.read(png);
    const w = Math.round(g.w * ratio), h = Math.round(g.h * ratio);
    const at = (x, y) => image.data.subarray(4 * (y * image.width + x), 4 * (y * image.width + x) + 3);
    const white = (x, y) => [...at(x, y)].every(v => v >= 240);
    const whiteColumns = y => {
      const out = [];
      for (let x = 0; x < 4 * w; x++) if (white(x, y)) out.push(x);
      return out.join(" ");
    };
    // The lowest and highest grey inside an area, a device pixel in from
    // its edges (the clip may round a pixel either way).
    const greys = (x0, y0, x1, y1) => {
      let low = 255, high = 0;
      for (let y = y0 + 1; y < y1 - 1; y++) {
        for (let x = x0 + 1; x < x1 - 1; x++) {
          for (const v of at(x, y)) {
            low = Math.min(low, v);
            high = Math.max(high, v);
          }
        }
      }
      return [low, high];
    };
    return {
      // Rows 1-6 of the screen are rows 0-5 of the clip.
      lines: [1, 2, 4].map(r => whiteColumns(r * h + (h >> 1))),
      cornerEnds: [whiteColumns(h - 1), whiteColumns(3 * h), whiteColumns(3 * h + h - 1), whiteColumns(4 * h),
        whiteColumns(5 * h)],
      shade: greys(5 * w, 0, 9 * w, 6 * h),
      block: greys(10 * w, 0, 14 * w, 6 * h),
    };
  }

  // Each ratio as a screen's own (the layout then works in 64ths of a
  // device pixel) and as the browser's developer tools emulate it (in 64ths
  // of a CSS pixel).
  const launches = {
    own: (ratio, { width, height }) => ({ viewport: null, windowSize: { width, height },
      args: [`--force-device-scale-factor=${ratio}`, `--window-size=${width},${height}`],
      firefoxPrefs: { "layout.css.devPixelsPerPx": String(ratio) } }),
    emulated: (ratio, viewport) => ({ viewport, deviceScaleFactor: ratio }),
  };
  // A screen's own ratio is a Chromium flag's or a Firefox setting's; an
  // emulated one WebKit has in whole numbers only (GDK_SCALE).
  const ratioNeeds = (ratio, launch) => launch === "own" ? needs("ownRatio", ...Number.isInteger(60 / ratio) ? [] : ["otherOwnRatio"])
    : needs(...Number.isInteger(ratio) ? [] : ["ratio"]);
  // Screens' ratios, phones' among them, and the ratios that browser zoom
  // gives on a screen of ratio 1 (50 %, 90 %, 110 %, 175 %); at most of them
  // a device pixel is no whole number of a CSS pixel's 64ths.
  const desktop = { width: 700, height: 450 }, phone = { width: 390, height: 844 };
  const ratios = [[1, desktop], [1.25, desktop], [1.5, desktop], [2, desktop], [2.625, { width: 412, height: 915 }],
    [3, phone], [3, desktop], [0.5, desktop], [0.9, desktop], [1.1, desktop], [1.75, desktop]];
  for (const [ratio, viewport, launch] of ratios.flatMap(r => Object.keys(launches).map(l => [...r, l]))) {
    test(`device pixel ratio ${ratio} (${launch}), ${viewport.width}x${viewport.height}: the grid on whole pixels, lines joined, shades without seams`, ratioNeeds(ratio, launch), async () => {
      const opened = await openBrowser(launches[launch](ratio, viewport));
      try {
        const { page } = await openViewer(opened.context, makePage(`grid-${ratio}`, drawing, ["--utf8"]));
        await showScreen(page);
        assert.ok(Math.abs(await page.evaluate(() => devicePixelRatio) - ratio) < 1e-6, "the page has the ratio");
        const g = await cellGeometry(page);
        // Whole device pixels, as near as layout's 1/64 pixel comes.
        const whole = value => Math.abs(value * ratio - Math.round(value * ratio)) < 0.05;
        const rows = await page.evaluate(() => [...document.querySelectorAll("#s > div:not(#u)")].map(r => r.getBoundingClientRect().top));
        assert.deepEqual([g.left, g.top, g.w, g.h, g.lw].map(whole), [true, true, true, true, true],
          `cell ${JSON.stringify(g)}`);
        assert.ok(rows.every(whole), "every row on a device pixel");
        // The clip's size is taken in whole CSS pixels: rounded up, so that
        // it holds the drawing's last device pixels.
        const png = await page.screenshot({ animations: "disabled",
          clip: { x: g.left, y: g.top + g.h, width: Math.ceil(14 * g.w), height: Math.ceil(6 * g.h) } });
        const seen = measure(png, g, ratio);
        assert.notEqual(seen.lines[0], "", "the lines are drawn");
        assert.deepEqual(seen.lines, [seen.lines[0], seen.lines[0], seen.lines[0]], "║ in the same place on every row");
        // Each corner's vertical lines end where the ║ below or above begins.
        const [left, right] = [seen.lines[0].split(" ")[0], seen.lines[0].split(" ").at(-1)];
        for (const ends of seen.cornerEnds) assert.ok(ends.includes(left) && ends.includes(right), `joined: ${ends}`);
        // A seam would show the black behind: the shade is one grey (within
        // the rounding of a half mix), the block all white.
        assert.ok(seen.shade[0] >= 120 && seen.shade[1] - seen.shade[0] <= 2, `the shade's greys: ${seen.shade}`);
        assert.ok(seen.block[0] >= 240, `the block's lowest: ${seen.block[0]}`);
      } finally {
        await opened.close();
      }
    });
  }

  // The cursor, the prompt's text field and the focus outline as the
  // screen's own scale draws them: on the cells, and the outline as wide
  // and as far out as every other focused control's (3 and 1 CSS pixels).
  for (const launch of Object.keys(launches)) test(`device pixel ratio 2.625 (${launch}): the cursor, a prompt's field and the focus outline on the cells`, ratioNeeds(2.625, launch), async () => {
    const opened = await openBrowser(launches[launch](2.625, desktop));
    try {
      const { page } = await openViewer(opened.context, makePage("scaled-prompt", numbered(40)));
      const g = await cellGeometry(page);
      const near = (a, b) => Math.abs(a - b) < 1 / 2.625;
      const yellow = [255, 255, 85];
      const ring = async (x, y, dx, dy) => {
        const png = await page.screenshot({ animations: "disabled" });
        const colours = pixels(png, [0.3, 2.5, 5].map(d => [(x + dx * d) * 2.625, (y + dy * d) * 2.625]));
        return colours.map(c => c.join() === yellow.join());
      };
      await pressAndWait(page, "n");
      const [row, column] = await page.evaluate(() => window.pagina.cursor());
      const cells = (await screenOf(page)).cells[row];
      let end = column;
      while (end < 80 && cells[end][1] === cells[column][1]) end++;
      const boxes = await page.evaluate(() => ["q", "u"].map(id => document.getElementById(id).getBoundingClientRect().toJSON()));
      const [field, cursor] = boxes;
      assert.equal(await page.evaluate(() => document.activeElement.id), "q");
      assert.ok(end - column > 1, `the field's cells: ${column}-${end}`);
      assert.deepEqual([field.left, field.top, field.width, field.height].map((v, i) => near(v, [g.left + column * g.w,
        g.top + row * g.h, (end - column) * g.w, g.h][i])), [true, true, true, true], `the field ${JSON.stringify(field)}`);
      assert.ok(near(cursor.left, g.left + column * g.w) && near(cursor.width, g.w), `the cursor ${JSON.stringify(cursor)}`);
      assert.ok(near(cursor.bottom, g.top + (row + 1) * g.h - g.h / 16), `the cursor's bottom ${cursor.bottom}`);
      // Just outside the field's top edge: the gap, the outline, past it.
      assert.deepEqual(await ring(field.left + field.width / 2, field.top, 0, -1), [false, true, false], "the field's outline");
      await pressAndWait(page, "Escape");
      assert.equal(await page.evaluate(() => document.activeElement.id), "s");
      assert.deepEqual(await ring(g.left, g.top + 12 * g.h, -1, 0), [false, true, false], "the screen's outline");
    } finally {
      await opened.close();
    }
  });

  test("browser zoom makes the screen larger, on whole pixels, and the page scrolls to it", needs("cdp"), async () => {
    const opened = await openBrowser({ viewport: { width: 800, height: 500 } });
    const { page } = await openViewer(opened.context, shipped("PAGINA3"));
    const before = await cellGeometry(page);
    const cdp = await opened.context.newCDPSession(page);
    // Zooming to 200 % halves the window in CSS pixels and doubles the ratio.
    await cdp.send("Emulation.setDeviceMetricsOverride", { width: 400, height: 250, deviceScaleFactor: 2, mobile: false });
    await page.waitForFunction(() => devicePixelRatio === 2 && innerWidth === 400);
    await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve))));
    const after = await cellGeometry(page);
    assert.ok(after.w * 2 >= before.w * 1.9, `device pixels per cell: ${before.w} at 100 %, ${after.w * 2} at 200 %`);
    assert.ok(Number.isInteger(after.w * 2) && Number.isInteger(after.h * 2));
    assert.ok(await page.evaluate(() => document.scrollingElement.scrollWidth > innerWidth), "the page scrolls");
    await opened.close();
  });
});
