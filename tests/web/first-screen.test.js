// The first screen written into the page: painted before the module runs,
// the module's first frame cell for cell, laid out once in the screen's font.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { engine, traceToFirstPaint, familiesLookedUp } = require("./browser");
const { PALETTE, rgbText, numbered, makePage, sharedBrowser, needs } = require("./fixtures");

const browser = sharedBrowser();

describe("the first screen, written into the page", () => {
  // What the screen holds at the first frame after the page's script has
  // run its first part (the module has not).
  function watchFirstFrame() {
    window.watchedFrom = document.readyState;
    const look = () => {
      const screen = document.getElementById("s");
      // The first frame once the page's script has run, which comes after
      // the written screen (ours, asked for earlier, runs before the page's).
      if (!window.pagina || !screen) return requestAnimationFrame(look);
      const first = screen.querySelector(".p");
      window.firstFrame = !first ? { waits: window.pagina.waits } : {
        waits: window.pagina.waits,
        height: screen.getBoundingClientRect().height,
        cellHeight: first.getBoundingClientRect().height,
        corner: [first.getBoundingClientRect().left, first.getBoundingClientRect().top],
        rows: [...screen.querySelectorAll(".p")].map(row => [...row.children].map(span =>
          ({ classes: span.className, text: span.textContent, colour: getComputedStyle(span).color, background: getComputedStyle(span).backgroundColor }))),
      };
    };
    requestAnimationFrame(look);
  }

  test("is painted before the module starts, and is the module's first frame cell for cell", needs("initScript"), async t => {
    const text = "~1Fwhite on blue ~9Eblinking <&> \"q\"~07\n~0F╔══╗ ▒█ ~4Ered~07 tail\n" + numbered(30);
    const file = makePage("first-screen", text, ["--utf8"]);
    const page = await browser.context.newPage();
    await page.addInitScript(watchFirstFrame);
    await page.goto("file://" + file);
    await page.evaluate(() => window.pagina.ready);
    // Firefox's driver at times runs the script only once the HTML is read.
    const watchedFrom = await page.evaluate(() => window.watchedFrom || "never");
    if (watchedFrom !== "loading") {
      t.skip(`${engine}: the driver ran the test's script before the page's too late (${watchedFrom}): the first frame was not seen`);
      await page.close();
      return;
    }
    await page.waitForFunction(() => window.firstFrame, undefined, { timeout: 10000 });
    const first = await page.evaluate(() => window.firstFrame);
    const [cells, shown, corner, cellHeight] = await page.evaluate(() => [window.pagina.cells(),
      [...document.querySelectorAll("#s > div:not(#u)")].map(row => [...row.children].map(cell => cell.textContent)),
      [document.querySelector("#s > div").getBoundingClientRect().left, document.querySelector("#s > div").getBoundingClientRect().top],
      document.querySelector("#s > div").getBoundingClientRect().height]);
    assert.equal(first.waits, 0, "the module had not run");
    // The script snaps the corner onto a device pixel; the style alone
    // cannot, so the written screen may stand a fraction of a pixel off.
    assert.ok(corner.every((at, i) => Math.abs(at - first.corner[i]) < 1),
      `the module's screen stands where the written one did: ${corner} against ${first.corner}`);
    assert.equal(first.rows.length, 25);
    assert.ok(first.cellHeight === cellHeight && Math.abs(first.height - 25 * cellHeight) < 1,
      `25 rows of the fitted height: ${first.height} for cells of ${first.cellHeight}, fitted ${cellHeight}`);
    for (let row = 0; row < 25; row++) {
      const written = [];
      for (const span of first.rows[row]) {
        const [, f, b] = /^f(\d+) b(\d+)/.exec(span.classes);
        const attr = +f | +b << 4 | (/\bk\b/.test(span.classes) ? 0x80 : 0);
        assert.equal(span.colour, rgbText(PALETTE[+f]), `row ${row}: the foreground of "${span.text}"`);
        assert.equal(span.background, rgbText(PALETTE[+b]), `row ${row}: the background of "${span.text}"`);
        for (const character of span.text) written.push([character, attr]);
      }
      assert.equal(written.length, 80, `row ${row} has 80 cells`);
      for (let column = 0; column < 80; column++) {
        const [character, attr] = written[column], where = `row ${row} column ${column}`;
        assert.equal(character, shown[row][column], `${where}: the glyph`);
        assert.equal(attr, cells[row][column][1], `${where}: the attribute`);
      }
    }
    assert.equal(await page.evaluate(() => document.querySelectorAll("#s .p").length), 0, "the module's cells took over");
    await page.close();
  });

  // Reading the window's size in script lays the page out there and then,
  // and every family beside the screen's is one more font to find, both
  // before the paint. Counted up to the paint or the module's start,
  // whichever comes first: a busy machine may paint after the module has
  // built its screen, which is laid out then.
  test("is laid out once before it paints, in no font but the screen's", needs("cdp"), async () => {
    const file = makePage("first-layout", "~1Fa title line~07\n" + numbered(40), ["--title", "A title"]);
    const before = await traceToFirstPaint(browser.context, file, true);
    assert.equal(before.filter(e => e.name === "Layout").length, 1, "layouts before the first paint");
    const page = await browser.context.newPage();
    await page.goto("file://" + file);
    const screenFonts = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--mono")
      .split(",").map(name => name.trim().replace(/^"|"$/g, "").toLowerCase()));
    await page.close();
    const families = familiesLookedUp(before);
    assert.ok(families.length > 0 && families.every(name => screenFonts.includes(name.toLowerCase())),
      `fonts looked up before the first paint: ${families.join(", ")}; the screen's: ${screenFonts.join(", ")}`);
  });
});
