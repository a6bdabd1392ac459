// Every code page 437 glyph with ink on the PC shows ink inside its own
// cell on the screen, in each engine at device pixel ratios 1, 1.25, 1.5, 2
// and 3, on coloured backgrounds, underscores inside words among them: a
// screenshot read with pngjs, each cell's device pixels compared with the
// VGA colour of its background.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { PNG } = require("pngjs");
const { engine, openBrowser, openViewer } = require("./browser");
const { PALETTE, rgb, hex2, makePage, needs, cellGeometry } = require("./fixtures");

// The glyphs blank on the PC: NUL, space and FFh. 0Ah and 0Dh are line
// ends, which no document holds.
const BLANK = new Set([0x00, 0x20, 0xFF]);
const LINE_ENDS = new Set([0x0A, 0x0D]);

// Every other byte, 24 a line with a space between, in four colour pairs,
// then words joined by underscores in three more; as code page 437 bytes,
// tabs and control characters kept, the tilde written twice.
function fixture() {
  const bytes = [];
  const line = (attr, content) => bytes.push(...Buffer.from(`~${hex2(attr)}`, "latin1"), ...content, 0x7E, 0x30, 0x37, 0x0A);
  const glyphs = [];
  for (let b = 0; b < 256; b++) if (!LINE_ENDS.has(b)) glyphs.push(...(b === 0x7E ? [0x7E, 0x7E] : [b]), 0x20);
  for (const attr of [0x07, 0x1E, 0x70, 0x4F]) {
    for (let at = 0, cells = 0, start = 0; at <= glyphs.length; at++) {
      if (at === glyphs.length || (glyphs[at] === 0x20 && ++cells === 24)) {
        line(attr, glyphs.slice(start, at));
        start = at + 1;
        cells = 0;
      }
    }
  }
  for (const attr of [0x1F, 0x2E, 0x5F]) line(attr, Buffer.from("pagina_add_viewer PAGINA_LPT2 __init__ a_b_c", "latin1"));
  return Buffer.from(bytes);
}

// The cells with a glyph that has ink on the PC whose inside (a device pixel
// in from the left and right edges, so that a neighbour's edge counts
// for nothing) holds no pixel that differs from the cell's background.
function inklessCells(png, g, ratio, cells, cursor) {
  const image = PNG.sync.read(png);
  const bare = [];
  for (let row = 0; row < 25; row++) {
    for (let column = 0; column < 80; column++) {
      const [byte, attr] = cells[row][column];
      const background = rgb(PALETTE[attr >> 4 & 7]);
      if (BLANK.has(byte) || PALETTE[attr & 15] === PALETTE[attr >> 4 & 7]) continue;
      if (row === cursor[0] && column === cursor[1]) continue;
      const x0 = Math.round((g.left + column * g.w) * ratio), x1 = Math.round((g.left + (column + 1) * g.w) * ratio);
      const y0 = Math.round((g.top + row * g.h) * ratio), y1 = Math.round((g.top + (row + 1) * g.h) * ratio);
      let ink = 0;
      for (let y = y0; y < y1; y++) {
        for (let x = x0 + 1; x < x1 - 1; x++) {
          const i = 4 * (y * image.width + x);
          if ([0, 1, 2].some(c => Math.abs(image.data[i + c] - background[c]) > 16)) ink++;
        }
      }
      if (!ink) bare.push(`row ${row} column ${column}: ${hex2(byte)} on ${hex2(attr)}`);
    }
  }
  return bare;
}

describe("every glyph with ink shows it in its cell", () => {
  const file = makePage("glyphs", fixture(), ["--keep-controls", "--tabs", "0"]);
  for (const ratio of [1, 1.25, 1.5, 2, 3]) {
    test(`device pixel ratio ${ratio}, 1280x800`, needs(...Number.isInteger(ratio) ? [] : ["ratio"]), async () => {
      const opened = await openBrowser({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: ratio });
      try {
        const bare = [];
        // The fixture's first screen, then its next lines.
        for (const fragment of ["", "#L24"]) {
          const { page } = await openViewer(opened.context, file, fragment);
          assert.ok(Math.abs(await page.evaluate(() => devicePixelRatio) - ratio) < 1e-6, "the page has the ratio");
          const g = await cellGeometry(page);
          const [cells, cursor] = await page.evaluate(() => [window.pagina.cells(), window.pagina.cursor()]);
          const png = await page.screenshot({ animations: "disabled" });
          assert.equal(PNG.sync.read(png).width, Math.round(1280 * ratio), "the screenshot is in device pixels");
          bare.push(...inklessCells(png, g, ratio, cells, cursor).map(where => `${fragment || "#L1"} ${where}`));
          await page.close();
        }
        assert.deepEqual(bare, [], `${engine}: glyphs with no ink in their cells`);
      } finally {
        await opened.close();
      }
    });
  }
});
