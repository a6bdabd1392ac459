// The screen as the page draws it: the colours of every attribute, blink,
// the cursor, drawn box glyphs and blocks joined, scaling to the window,
// and reduced motion.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openBrowser, openViewer, pressAndWait, screenOf } = require("./browser");
const { PALETTE, rgb, rgbText, shipped, numbered, hex2, makePage, sharedBrowser, pixels, needs, cellGeometry, valuesOver, showScreen } = require("./fixtures");

const browser = sharedBrowser();

describe("the screen", () => {
  test("every attribute: foreground, background and blink as the PC shows them", async () => {
    // Line f holds the 16 attributes with foreground f: bits 4-6 the
    // background, bit 7 blink.
    let text = "";
    for (let f = 0; f < 16; f++) {
      for (let high = 0; high < 16; high++) text += `~${hex2(high * 16 + f)}A`;
      text += "\n";
    }
    const { page, problems } = await openViewer(browser.context, makePage("attributes", text));
    const shown = await page.evaluate(() => [...document.querySelectorAll("#s > div")].slice(1, 17).map(
      row => [...row.children].slice(0, 16).map(cell => {
        const style = getComputedStyle(cell);
        return [style.color, cell.classList.contains("k") ? "k" : "none"];
      })));
    const cells = (await screenOf(page)).cells;
    const geometry = await cellGeometry(page);
    const png = await page.screenshot({ animations: "disabled" });
    const corners = [];
    for (let f = 0; f < 16; f++) {
      for (let high = 0; high < 16; high++) {
        corners.push([geometry.left + high * geometry.w + 1, geometry.top + (f + 1) * geometry.h + 1]);
      }
    }
    const backgrounds = pixels(png, corners);
    for (let f = 0; f < 16; f++) {
      for (let high = 0; high < 16; high++) {
        const attr = high * 16 + f;
        assert.equal(cells[f + 1][high][1], attr, `the model's attribute at line ${f}`);
        assert.equal(shown[f][high][0], rgbText(PALETTE[f]), `foreground of ${hex2(attr)}`);
        assert.equal(shown[f][high][1], attr & 0x80 ? "k" : "none", `blink of ${hex2(attr)}`);
        assert.deepEqual(backgrounds[f * 16 + high], rgb(PALETTE[high & 7]), `background of ${hex2(attr)}`);
      }
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("blinking text is hidden half of the time; the rest is not", async () => {
    const { page } = await openViewer(browser.context, makePage("blink", "~9Fblink~1F steady\n"));
    // Sampled until the blinking cell has shown both states, over at least
    // one blink (4 steps of 229 ms); the steady cell meanwhile.
    const row = "#s > div:nth-child(2)";
    const seen = await valuesOver(page, [[`${row} > :nth-child(1)`, "color"], [`${row} > :nth-child(7)`, "color"]],
      10000, [["rgb(255, 255, 255)", "rgba(0, 0, 0, 0)"], null]);
    assert.deepEqual(seen[0], ["rgb(255, 255, 255)", "rgba(0, 0, 0, 0)"]);
    assert.deepEqual(seen[1], ["rgb(255, 255, 255)"]);
    await page.close();
  });

  test("the cursor is a blinking underline at the model's cursor, in the cell's colour", async () => {
    const { page } = await openViewer(browser.context, makePage("cursor", numbered(40)));
    for (const keys of [[], ["n", "1", "2"], ["Escape", "f", "L", "i"]]) {
      for (const key of keys) await pressAndWait(page, key);
      const [row, column] = await page.evaluate(() => window.pagina.cursor());
      const attr = (await screenOf(page)).cells[row][column][1];
      const g = await cellGeometry(page);
      const box = await page.evaluate(() => {
        const cursor = document.getElementById("u");
        const r = cursor.getBoundingClientRect();
        const style = getComputedStyle(cursor);
        return { left: r.left, top: r.top, bottom: r.bottom, width: r.width, colour: style.backgroundColor,
          shown: style.display !== "none" };
      });
      const [blinks] = await valuesOver(page, [["#u", "visibility"]], 10000, [["hidden", "visible"]]);
      assert.ok(box.shown, `cursor shown at ${row},${column}`);
      assert.ok(Math.abs(box.left - (g.left + column * g.w)) < 0.5, `cursor column ${column}: ${box.left}`);
      assert.ok(Math.abs(box.bottom - (g.top + (row + 1) * g.h - g.h / 16)) < 0.5, `cursor row ${row}`);
      assert.ok(Math.abs(box.width - g.w) < 0.5 && box.bottom - box.top < g.h / 4, "an underline");
      assert.equal(box.colour, rgbText(PALETTE[attr & 15]));
      assert.deepEqual(blinks, ["hidden", "visible"], "the cursor blinks");
    }
    await page.close();
  });

  test("box drawing and blocks join across cells and rows (screenshot)", async () => {
    const box = [
      "┌──┬──┐ ╔══╦══╗ ████",
      "│  │  │ ║  ║  ║ ▀▀▀▀",
      "├──┼──┤ ╠══╬══╣ ▄▄▄▄",
      "└──┴──┘ ╚══╩══╝ ▌▐▌▐",
    ].map(line => "~0F" + line).join("\n") + "\n";
    const { page } = await openViewer(browser.context, makePage("boxes", box, ["--utf8"]));
    const g = await cellGeometry(page);
    const png = await page.screenshot({ animations: "disabled" });
    const white = [255, 255, 255];
    // Along each line's centre, from the first corner's centre to the last's.
    const cx = column => g.left + (column + 0.5) * g.w;
    const cy = row => g.top + (row + 1.5) * g.h;
    const points = [], what = [];
    const horizontal = (row, from, to, offset, name) => {
      for (let x = cx(from); x <= cx(to); x += 1) {
        points.push([x, cy(row) + offset]);
        what.push(`${name} at x ${x - g.left}`);
      }
    };
    const vertical = (column, from, to, offset, name) => {
      for (let y = cy(from); y <= cy(to); y += 1) {
        points.push([cx(column) + offset, y]);
        what.push(`${name} at y ${y - g.top}`);
      }
    };
    for (const row of [0, 2, 3]) horizontal(row, 0, 6, 0, `single row ${row}`);
    for (const column of [0, 3, 6]) vertical(column, 0, 3, 0, `single column ${column}`);
    // The outer lines of the double box run from corner to corner; the
    // inner ones from junction to junction, where they turn or stop.
    horizontal(0, 8, 14, -g.lw, "double top, outer");
    horizontal(3, 8, 14, g.lw, "double bottom, outer");
    vertical(8, 0, 3, -g.lw, "double left, outer");
    vertical(14, 0, 3, g.lw, "double right, outer");
    const inner = 1.5 * g.lw;
    for (const [from, to] of [[8, 11], [11, 14]]) {
      for (const [row, offset] of [[0, g.lw], [2, -g.lw], [2, g.lw], [3, -g.lw]]) {
        for (let x = cx(from) + inner; x <= cx(to) - inner; x += 1) {
          points.push([x, cy(row) + offset]);
          what.push(`double row ${row} inner ${offset} at x ${x - g.left}`);
        }
      }
    }
    for (const [from, to] of [[0, 2], [2, 3]]) {
      for (const [column, offset] of [[8, g.lw], [11, -g.lw], [11, g.lw], [14, -g.lw]]) {
        for (let y = cy(from) + inner; y <= cy(to) - inner; y += 1) {
          points.push([cx(column) + offset, y]);
          what.push(`double column ${column} inner ${offset} at y ${y - g.top}`);
        }
      }
    }
    // Rows 0-3 of the blocks: full, upper half, lower half, left and right halves.
    const blockTop = g.top + g.h;
    for (let x = g.left + 16 * g.w; x < g.left + 20 * g.w; x += 1) {
      for (const [y, name] of [[blockTop, "█ top"], [blockTop + g.h - 1, "█ bottom"],
        [blockTop + g.h + 1, "▀ top"], [blockTop + 3 * g.h - 1, "▄ bottom"]]) {
        points.push([x, y]);
        what.push(`${name} at x ${x - g.left}`);
      }
    }
    const colours = pixels(png, points);
    const gaps = what.filter((_, i) => colours[i].join() !== white.join());
    assert.deepEqual(gaps, [], "pixels that are not the line's colour");
    // The inside of the double lines and of the cells stays background.
    const inside = pixels(png, [[cx(1), cy(1)], [cx(9), cy(1)], [cx(8), cy(1)]]);
    assert.deepEqual(inside, [[0, 0, 0], [0, 0, 0], [0, 0, 0]]);
    // The text holds the characters, for copy and find.
    const rows = (await screenOf(page)).rows;
    assert.equal(rows[1].slice(0, 20), "┌──┬──┐ ╔══╦══╗ ████");
    await page.close();
  });

  for (const [width, height] of [[360, 640], [3840, 2160], [1000, 300]]) {
    test(`scaled to a ${width}x${height} window, the 80x25 grid kept`, needs(...width < 500 ? ["narrow"] : []), async () => {
      const page = await browser.context.newPage();
      await page.setViewportSize({ width, height });
      await page.goto("file://" + shipped("PAGINA3"));
      await page.evaluate(() => window.pagina.ready);
      await showScreen(page);
      const g = await cellGeometry(page);
      const layout = await page.evaluate(() => {
        const rows = [...document.querySelectorAll("#s > div:not(#u)")];
        return {
          rows: rows.map(row => { const r = row.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }),
          // A text cell (not a drawn one) of each row at column 40.
          cells: rows.map(row => row.children[40].getBoundingClientRect().left),
        };
      });
      assert.equal(layout.rows.length, 25);
      const screenWidth = 80 * g.w, screenHeight = 25 * g.h;
      assert.ok(screenWidth <= width && screenHeight <= height, "inside the window");
      const bars = await page.evaluate(() => ["b", "a", "t"].reduce((sum, id) => sum + document.getElementById(id).offsetHeight, 0));
      // As large as fits, with 8 pixels on every side for the focus outline:
      // a cell a pixel wider would not.
      const wider = g.w + 1;
      assert.ok(80 * wider > width - 16 || 25 * Math.round(wider * 16 / 9) > height - bars - 16, "fills the window one way");
      layout.rows.forEach(([left, top, w, h], i) => {
        assert.ok(Math.abs(w - screenWidth) < 0.5 && Math.abs(h - g.h) < 0.01, `row ${i} size`);
        assert.ok(Math.abs(top - (g.top + i * g.h)) < 0.01 && Math.abs(left - g.left) < 0.01, `row ${i} place`);
      });
      const texts = await page.evaluate(() => [...document.querySelectorAll("#s > div:not(#u)")].map(
        row => [...row.children].slice(0, 41).filter(c => !c.classList.contains("g")).length));
      layout.cells.forEach((left, i) => {
        if (texts[i] === 41) assert.ok(Math.abs(left - (g.left + 40 * g.w)) < 0.5, `row ${i} column 40 at ${left}`);
      });
      await page.close();
    });
  }
});

describe("motion", () => {
  test("with reduced motion, blinking text and the cursor stay steady", needs("media"), async () => {
    const opened = await openBrowser({ reducedMotion: "reduce" });
    const { page } = await openViewer(opened.context, makePage("steady", "~9Fblink\n"));
    await pressAndWait(page, "n");
    // Quiet: 2 s, more than two blinks of the text (4 steps of 229 ms), in
    // which blinking text and cursor would have shown both states.
    const seen = await valuesOver(page, [["#s > div:nth-child(2) > :nth-child(1)", "color"], ["#u", "visibility"]], 2000);
    assert.deepEqual(seen, [["rgb(255, 255, 255)"], ["visible"]]);
    await opened.close();
  });
});
