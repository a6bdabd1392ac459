// The web page itself in Chromium: how it draws the PC screen (colours,
// blink, cursor, drawn box glyphs, scaling), that it loads nothing and runs
// no document bytes, links to a place, the wheel and the touch bar, print,
// quitting and reading again, and the keys it takes from the browser.
"use strict";
const { test, before, after, describe } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { openBrowser, openViewer, pressAndWait, screenOf, position, traceToFirstPaint, familiesLookedUp } = require("./browser");
const axeSource = fs.readFileSync(require.resolve("axe-core", { paths: [__dirname] }), "utf8");

const PALETTE = ["#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
  "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"];
const rgb = hex => [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
const rgbText = hex => `rgb(${rgb(hex).join(", ")})`;
const shipped = name => path.join(process.env.PAGINA_WEB_PAGES, name + ".html");
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "pagina-web-test-"));

// A page made by pagina-build --html from a source text.
function makePage(name, text, options = []) {
  const source = path.join(scratch, name + ".txt");
  const output = path.join(scratch, name + ".html");
  fs.writeFileSync(source, text);
  execFileSync(process.env.PAGINA_BUILDER, [source, "--html", "-o", output, ...options], { stdio: "pipe" });
  return output;
}

// The colours of screenshot pixels, read back in a page of its own.
async function pixels(context, png, points) {
  const page = await context.newPage();
  const colours = await page.evaluate(async ([data, at]) => {
    const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return at.map(([x, y]) => [...g.getImageData(Math.floor(x), Math.floor(y), 1, 1).data.slice(0, 3)]);
  }, [png.toString("base64"), points]);
  await page.close();
  return colours;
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

const numbered = count => Array.from({ length: count }, (_, i) => `Line ${i + 1}`).join("\n") + "\n";
const hex2 = n => n.toString(16).toUpperCase().padStart(2, "0");

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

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
    const backgrounds = await pixels(browser.context, png, corners);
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
    const seen = await page.evaluate(async () => {
      const row = document.querySelectorAll("#s > div")[1];
      const blinking = row.children[0], steady = row.children[6];
      const colours = new Set(), steadyColours = new Set();
      for (let i = 0; i < 24; i++) {
        colours.add(getComputedStyle(blinking).color);
        steadyColours.add(getComputedStyle(steady).color);
        await new Promise(resolve => setTimeout(resolve, 100));
      }
      return [[...colours], [...steadyColours]];
    });
    assert.deepEqual(seen[0].sort(), ["rgb(255, 255, 255)", "rgba(0, 0, 0, 0)"]);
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
      const blinks = await page.evaluate(async () => {
        const seen = new Set();
        for (let i = 0; i < 12; i++) {
          seen.add(getComputedStyle(document.getElementById("u")).visibility);
          await new Promise(resolve => setTimeout(resolve, 100));
        }
        return [...seen].sort();
      });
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
    const colours = await pixels(browser.context, png, points);
    const gaps = what.filter((_, i) => colours[i].join() !== white.join());
    assert.deepEqual(gaps, [], "pixels that are not the line's colour");
    // The inside of the double lines and of the cells stays background.
    const inside = await pixels(browser.context, png, [[cx(1), cy(1)], [cx(9), cy(1)], [cx(8), cy(1)]]);
    assert.deepEqual(inside, [[0, 0, 0], [0, 0, 0], [0, 0, 0]]);
    // The text holds the characters, for copy and find.
    const rows = (await screenOf(page)).rows;
    assert.equal(rows[1].slice(0, 20), "┌──┬──┐ ╔══╦══╗ ████");
    await page.close();
  });

  for (const [width, height] of [[360, 640], [3840, 2160], [1000, 300]]) {
    test(`scaled to a ${width}x${height} window, the 80x25 grid kept`, async () => {
      const page = await browser.context.newPage();
      await page.setViewportSize({ width, height });
      await page.goto("file://" + shipped("PAGINA3"));
      await page.evaluate(() => window.pagina.ready);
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

describe("the first screen, written into the page", () => {
  // What the screen holds at the first frame after the page's HTML is
  // read: the page's own script has run its first part, its module has not.
  function watchFirstFrame() {
    document.addEventListener("DOMContentLoaded", () => requestAnimationFrame(() => {
      const screen = document.getElementById("s");
      window.firstFrame = {
        waits: window.pagina.waits,
        height: screen.getBoundingClientRect().height,
        cellHeight: screen.querySelector(".p").getBoundingClientRect().height,
        corner: [screen.querySelector(".p").getBoundingClientRect().left, screen.querySelector(".p").getBoundingClientRect().top],
        rows: [...screen.querySelectorAll(".p")].map(row => [...row.children].map(span =>
          ({ classes: span.className, text: span.textContent, colour: getComputedStyle(span).color, background: getComputedStyle(span).backgroundColor }))),
      };
    }));
  }

  test("is painted before the module starts, and is the module's first frame cell for cell", async () => {
    const text = "~1Fwhite on blue ~9Eblinking <&> \"q\"~07\n~0F╔══╗ ▒█ ~4Ered~07 tail\n" + numbered(30);
    const file = makePage("first-screen", text, ["--utf8"]);
    const page = await browser.context.newPage();
    await page.addInitScript(watchFirstFrame);
    await page.goto("file://" + file);
    await page.evaluate(() => window.pagina.ready);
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
  // before the paint.
  test("is laid out once before it paints, in no font but the screen's", async () => {
    const file = makePage("first-layout", "~1Fa title line~07\n" + numbered(40), ["--title", "A title"]);
    const before = await traceToFirstPaint(browser.context, file);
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

describe("nothing loads, nothing from the document runs", () => {
  test("from file:// with the network blocked: no request, no CSP violation, no error", async () => {
    const page = await browser.context.newPage();
    const requests = [], problems = [];
    const own = "file://" + shipped("PAGINA3");
    await page.route("**/*", route => {
      if (route.request().url() === own) return route.continue();
      requests.push(route.request().url());
      return route.abort();
    });
    page.on("request", r => { if (r.url() !== own) requests.push(r.url()); });
    page.on("console", m => problems.push(`${m.type()}: ${m.text()}`));
    page.on("pageerror", e => problems.push(String(e)));
    await page.addInitScript(() => {
      document.addEventListener("securitypolicyviolation", e => console.error("CSP " + e.violatedDirective));
    });
    await page.goto(own);
    await page.evaluate(() => window.pagina.ready);
    for (const key of ["PageDown", "F5", "End", "t", "Escape"]) await pressAndWait(page, key);
    await page.mouse.wheel(0, -300);
    assert.deepEqual(requests, []);
    assert.deepEqual(problems, []);
    const policy = await page.evaluate(() =>
      document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
    assert.match(policy, /^default-src 'none';/);
    assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*|data:|blob:/);
    await page.close();
  });

  test("a hostile document and title show as text and run nothing", async () => {
    const lines = ["</script><script>window.pwned = 1</script>", "<!-- an open comment",
      "<img src=x onerror=\"window.pwned = 2\">", "]]> &amp; &lt;b&gt; <style>*{display:none}</style>"];
    const title = "</title><script>window.pwned = 3</script> & \"quoted\"";
    const file = makePage("hostile", lines.join("\n") + "\n", ["--title", title]);
    const { page, problems } = await openViewer(browser.context, file);
    const found = await page.evaluate(() => ({
      pwned: window.pwned, images: document.images.length, scripts: document.scripts.length,
      styles: document.querySelectorAll("style").length, title: document.title,
    }));
    assert.deepEqual(found, { pwned: undefined, images: 0, scripts: 2, styles: 1, title });
    const rows = (await screenOf(page)).rows;
    lines.forEach((line, i) => assert.equal(rows[i + 1].slice(0, line.length), line));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("the stub itself, with no document, says so and runs nothing", async () => {
    const page = await browser.context.newPage();
    const problems = [];
    page.on("pageerror", e => problems.push(String(e)));
    await page.goto("file://" + process.env.PAGINA_WEB_STUB);
    const outcome = await page.evaluate(() => window.pagina.ready.then(() => "ready", e => e.message));
    assert.equal(outcome, "no document image");
    assert.equal(await page.evaluate(() => document.getElementById("s").textContent), "No document image in this page.");
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("the title is the banner's text, trimmed, unless --title gives one", async () => {
    const file = makePage("titled", "text\n", ["--utf8", "--banner", "   Café guide  "]);
    assert.equal(await (await openViewer(browser.context, file)).page.title(), "Café guide");
    const file2 = makePage("utf8-titled", "text\n", ["--utf8", "--banner", " Café ", "--title", "Ünïcode ☺"]);
    assert.equal(await (await openViewer(browser.context, file2)).page.title(), "Ünïcode ☺");
  });
});

describe("links to a place", () => {
  // The screen after keys pressed on a page opened with no fragment.
  async function afterKeys(file, keys) {
    const { page } = await openViewer(browser.context, file);
    for (const key of keys) await pressAndWait(page, key);
    const screen = await screenOf(page);
    await page.close();
    return screen;
  }

  for (const [fragment, keys] of [["#L120", ["n", "1", "2", "0", "Enter"]], ["#F3", ["F3"]], ["#F10", ["F10"]],
    ["#L1", ["n", "1", "Enter"]], ["#L99999", ["n", "9", "9", "9", "9", "9", "Enter"]]]) {
    test(`${fragment} opens as ${keys.join(" ")} would`, async () => {
      const { page } = await openViewer(browser.context, shipped("PAGINA1"), fragment);
      const linked = await screenOf(page);
      assert.equal(await page.evaluate(() => window.pagina.waits), 1, "the first frame is the place");
      await page.close();
      assert.deepEqual(linked, await afterKeys(shipped("PAGINA1"), keys));
    });
  }

  test("other fragments are ignored", async () => {
    const plain = await afterKeys(shipped("PAGINA1"), []);
    for (const fragment of ["#L", "#L12x", "#l12", "#F0", "#F11", "#top", "#L123456"]) {
      const { page } = await openViewer(browser.context, shipped("PAGINA1"), fragment);
      assert.deepEqual(await screenOf(page), plain, fragment);
      await page.close();
    }
  });

  test("the address follows the top line, replacing the history entry", async () => {
    const { page } = await openViewer(browser.context, shipped("PAGINA1"));
    const length = await page.evaluate(() => history.length);
    assert.equal(await page.evaluate(() => location.hash), "");
    for (const [key, hash] of [["ArrowDown", "#L2"], ["PageDown", "#L24"], ["ArrowRight", "#L24"], ["Home", "#L1"],
      ["End", null]]) {
      await pressAndWait(page, key);
      const row = Number(position(await screenOf(page)).slice(4, 8));
      // The address is set once the reader stops for a moment.
      await page.waitForFunction(h => location.hash === h, hash || `#L${row}`, { timeout: 2000 })
        .catch(() => {});
      assert.equal(await page.evaluate(() => location.hash), hash || `#L${row}`, `after ${key}`);
    }
    assert.equal(await page.evaluate(() => history.length), length);
    // The address opens the same place.
    const address = page.url();
    const shown = await screenOf(page);
    const { page: again } = await openViewer(browser.context, address.slice("file://".length).replace(/#.*/, ""),
      new URL(address).hash);
    assert.deepEqual((await screenOf(again)).cells, shown.cells);
    await page.close();
    await again.close();
  });
});

describe("other input", () => {
  test("the wheel gives three Up or Down keys a notch", async () => {
    const { page } = await openViewer(browser.context, shipped("PAGINA1"));
    await page.mouse.move(400, 300);
    for (const [delta, row] of [[100, "0004"], [200, "0010"], [-100, "0007"], [50, "0007"], [50, "0010"]]) {
      await page.mouse.wheel(0, delta);
      await page.waitForFunction(r => {
        const cells = window.pagina.cells()[24];
        return cells.slice(67, 71).map(c => String.fromCharCode(c[0])).join("") === r;
      }, row);
    }
    await page.close();
  });

  test("a touch screen shows a bar of keys, each pressing its key", async () => {
    const touch = await openBrowser({ hasTouch: true, isMobile: true, viewport: { width: 412, height: 840 } });
    const { page } = await openViewer(touch.context, shipped("PAGINA3"));
    const bar = await page.evaluate(() => {
      const t = document.getElementById("t"), s = document.getElementById("s");
      return { shown: getComputedStyle(t).display !== "none", below: t.getBoundingClientRect().top >=
        s.getBoundingClientRect().bottom - 0.5, labels: [...t.querySelectorAll("button")].map(b => b.textContent) };
    });
    assert.ok(bar.shown && bar.below, "the bar is shown, outside the screen");
    assert.deepEqual(bar.labels, ["↑", "↓", "←", "→", "PgUp", "PgDn", "Home", "End", "N", "F", "C", "T", "Esc",
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"]);
    const tap = async label => {
      const before = await page.evaluate(() => window.pagina.waits);
      await page.locator("#t button", { hasText: new RegExp(`^${label}$`) }).tap();
      await page.waitForFunction(n => window.pagina.waits > n || window.pagina.ended, before);
    };
    await tap("PgDn");
    assert.equal(position(await screenOf(page)), "Row=0023,Col=001");
    await tap("↑");
    assert.equal(position(await screenOf(page)), "Row=0022,Col=001");
    await tap("→");
    assert.equal(position(await screenOf(page)), "Row=0022,Col=021");
    await tap("←");
    assert.equal(position(await screenOf(page)), "Row=0022,Col=001");
    // Typing on the touch screen's own keyboard into the bar's field.
    await tap("N");
    await page.locator("#t input").tap();
    for (const text of ["4", "5"]) {
      const before = await page.evaluate(() => window.pagina.waits);
      await page.keyboard.insertText(text);
      await page.waitForFunction(([n, more]) => window.pagina.waits >= n + more, [before, text.length]);
    }
    // A phone's keyboard sends its Enter as a key event.
    await pressAndWait(page, "Enter");
    assert.equal(position(await screenOf(page)), "Row=0045,Col=001");
    assert.equal(await page.evaluate(() => document.querySelector("#t input").value), "");
    await tap("Home");
    await tap("F5");
    const viaBar = await screenOf(page);
    await tap("Esc");
    assert.equal(await page.evaluate(() => window.pagina.ended), true);
    await touch.close();
    const { page: keyed } = await openViewer(browser.context, shipped("PAGINA3"));
    await pressAndWait(keyed, "F5");
    assert.deepEqual((await screenOf(keyed)).cells, viaBar.cells);
    assert.equal(await keyed.evaluate(() => getComputedStyle(document.getElementById("t")).display), "none",
      "no bar without a touch screen");
    await keyed.close();
  });

  test("a vertical swipe scrolls, a horizontal one pans", async () => {
    const touch = await openBrowser({ hasTouch: true, isMobile: true, viewport: { width: 412, height: 840 } });
    const { page } = await openViewer(touch.context, shipped("PAGINA1"));
    const g = await cellGeometry(page);
    const cdp = await touch.context.newCDPSession(page);
    const swipe = async (dx, dy) => {
      const x = g.left + 40 * g.w, y = g.top + 12 * g.h, steps = 8;
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
      for (let i = 1; i <= steps; i++) {
        await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: x + dx * i / steps, y: y + dy * i / steps }] });
      }
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    };
    const at = row => page.waitForFunction(r => window.pagina.cells()[24].slice(63, 79).map(c => String.fromCharCode(c[0])).join("") === r, row);
    await swipe(0, -5.5 * g.h);
    await at("Row=0006,Col=001");
    await swipe(0, 2.5 * g.h);
    await at("Row=0004,Col=001");
    await swipe(-21 * g.w, g.h / 2);
    await at("Row=0004,Col=041");
    await swipe(10.5 * g.w, 0);
    await at("Row=0004,Col=021");
    await touch.close();
  });

  test("keys the browser would act on are the viewer's", async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(() => {
      window.prevented = {};
      addEventListener("keydown", e => setTimeout(() => { window.prevented[e.key] = e.defaultPrevented; }));
    });
    await page.goto("file://" + shipped("PAGINA1"));
    await page.evaluate(() => window.pagina.ready);
    const keys = ["F1", "F3", "F5", "F7", "F10", "Backspace", " ", "ArrowDown", "ArrowUp", "PageDown",
      "PageUp", "Home", "End", "ArrowRight", "ArrowLeft"];
    for (const key of keys) await pressAndWait(page, key);
    await page.waitForFunction(n => Object.keys(window.prevented).length === n, keys.length);
    const prevented = await page.evaluate(() => window.prevented);
    assert.deepEqual(Object.keys(prevented).filter(k => !prevented[k]), []);
    await page.close();
  });
});

describe("print", () => {
  const text = "first line\ncolour ~4Ecode~07 and ~#1anchor\n\u00e9\u2500 last\n";
  const printed = "first line\ncolour ~4Ecode~07 and ~#1anchor\n\u00e9\u2500 last\n";

  async function typeName(page, name) {
    await pressAndWait(page, "t");
    for (const c of name) await pressAndWait(page, c);
    await pressAndWait(page, "Enter");
  }

  for (const name of ["LPT1", "lpt2", "PRN", "Lpt1:"]) {
    test(`${name} opens the print dialog with the text as a printer gets it`, async () => {
      const file = makePage("printer", text, ["--utf8"]);
      const page = await browser.context.newPage();
      await page.addInitScript(() => {
        window.printed = [];
        window.print = () => window.printed.push(document.getElementById("p").textContent);
      });
      const downloads = [];
      page.on("download", d => downloads.push(d));
      await page.goto("file://" + file);
      await page.evaluate(() => window.pagina.ready);
      const start = await screenOf(page);
      await typeName(page, name);
      await page.waitForFunction(() => window.printed.length > 0);
      assert.deepEqual(await page.evaluate(() => window.printed), [printed]);
      assert.deepEqual((await screenOf(page)).cells, start.cells, "the view comes back");
      await page.emulateMedia({ media: "print" });
      const media = await page.evaluate(() => ["s", "p"].map(id => getComputedStyle(document.getElementById(id)).display));
      assert.deepEqual(media, ["none", "block"], "only the text is printed");
      assert.equal(downloads.length, 0);
      await page.close();
    });
  }

  test("a file name gives a download of the text, byte for byte", async () => {
    const file = makePage("download", text, ["--utf8"]);
    const { page, problems } = await openViewer(browser.context, file);
    const downloads = [];
    page.on("download", d => downloads.push(d));
    await typeName(page, "Notes x.txt");
    for (let i = 0; i < 250 && downloads.length < 1; i++) await page.waitForTimeout(20);
    assert.equal(downloads.length, 1, "one download");
    assert.equal(downloads[0].suggestedFilename(), "Notes x.txt");
    const bytes = fs.readFileSync(await downloads[0].path());
    const expected = Buffer.from("first line\r\ncolour ~4Ecode~07 and ~#1anchor\r\n\x82\xc4 last\r\n", "latin1");
    assert.ok(bytes.equals(expected), `downloaded ${bytes.toString("hex")}`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("a name no download can carry takes the failure path: nothing printed, the view back", async () => {
    const file = makePage("refused", numbered(60));
    const { page } = await openViewer(browser.context, file);
    const downloads = [];
    page.on("download", d => downloads.push(d));
    await page.evaluate(() => { window.print = () => { window.printedAnyway = true; }; });
    await pressAndWait(page, "PageDown");
    const view = await screenOf(page);
    for (const name of ["a/b.txt", "c:\\x", "CON", "nul.txt", "COM1", "LPT3", ".hidden", "end.", "what?", "a|b"]) {
      await typeName(page, name);
      assert.deepEqual((await screenOf(page)).cells, view.cells, name);
      // The name is kept in the field for the next print: clear it.
      await pressAndWait(page, "t");
      for (let i = 0; i < name.length; i++) await pressAndWait(page, "Backspace");
      await pressAndWait(page, "Escape");
    }
    await page.waitForTimeout(200);
    assert.equal(downloads.length, 0);
    assert.equal(await page.evaluate(() => window.printedAnyway), undefined);
    await page.close();
  });
});

describe("quitting", () => {
  test("Esc leaves the screen as the model has it and offers to read again", async () => {
    const { page, problems } = await openViewer(browser.context, shipped("PAGINA2"));
    await pressAndWait(page, "PageDown");
    const before = await screenOf(page);
    await pressAndWait(page, "Escape");
    assert.equal(await page.evaluate(() => window.pagina.ended), true);
    const left = await screenOf(page);
    assert.deepEqual(left.cursor, [23, 0]);
    assert.deepEqual(left.cells[24], Array.from({ length: 80 }, () => [32, 7]));
    assert.deepEqual(left.cells.slice(0, 24), before.cells.slice(0, 24));
    assert.equal(left.rows[24], " ".repeat(80));
    const offer = await page.evaluate(() => {
      const a = document.getElementById("a").getBoundingClientRect(), s = document.getElementById("s").getBoundingClientRect();
      return { shown: a.height > 0, outside: a.top >= s.bottom - 0.5 || a.bottom <= s.top + 0.5,
        focused: document.activeElement.id };
    });
    assert.deepEqual(offer, { shown: true, outside: true, focused: "r" });
    // Keys do nothing now, but Enter on the offer reads again.
    await page.keyboard.press("PageUp");
    assert.deepEqual((await screenOf(page)).cells, left.cells);
    const waits = await page.evaluate(() => window.pagina.waits);
    await page.keyboard.press("Enter");
    await page.waitForFunction(n => window.pagina.waits > n, waits);
    assert.equal(await page.evaluate(() => window.pagina.ended), false);
    assert.equal(position(await screenOf(page)), "Row=0001,Col=001");
    await pressAndWait(page, "PageDown");
    assert.deepEqual((await screenOf(page)).cells, before.cells);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("the text view", () => {
  const coloured = "~1Efirst ~#1line\nsecond ~~ line ~4Ared\n\n" + numbered(80) + "~07<b>&amp;</b>\n";
  // The text view's lines as the browser shows them, and their colours.
  const textLines = page => page.evaluate(() => [...document.querySelectorAll("#w > div")].map(line => line.innerText));

  test("holds every line, markup acted on, colours applied, as text", async () => {
    const { page, problems } = await openViewer(browser.context, makePage("text", coloured));
    const lines = await textLines(page);
    assert.deepEqual(lines.slice(0, 4), ["first line", "second ~ line red", "", "Line 1"]);
    assert.equal(lines.length, 84);
    assert.equal(lines[83], "<b>&amp;</b>");
    await pressAndWait(page, "Alt+v");
    const colours = await page.evaluate(() => [...document.querySelectorAll("#w > div")].slice(0, 2).map(line =>
      [...line.querySelectorAll("span")].map(span => [span.textContent, getComputedStyle(span).color,
        getComputedStyle(span).backgroundColor])));
    assert.deepEqual(colours, [
      [["first line", rgbText(PALETTE[14]), rgbText(PALETTE[1])]],
      [["second ~ line ", rgbText(PALETTE[14]), rgbText(PALETTE[1])], ["red", rgbText(PALETTE[10]), rgbText(PALETTE[4])]],
    ]);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("the control and Alt+V switch views, keeping the place both ways", async () => {
    const { page, problems } = await openViewer(browser.context, shipped("PAGINA1"));
    await pressAndWait(page, "PageDown");
    await pressAndWait(page, "PageDown");
    const screenTop = Number(position(await screenOf(page)).slice(4, 8));
    const shown = () => page.evaluate(() => ({
      screen: getComputedStyle(document.getElementById("s")).display !== "none",
      text: getComputedStyle(document.getElementById("v")).display !== "none",
      hash: location.hash,
      // The first line in sight, counted from 1.
      first: [...document.querySelectorAll("#w > div")].findIndex(line => line.getBoundingClientRect().bottom > 1) + 1,
    }));
    await page.getByRole("button", { name: /Text view/ }).click();
    let now = await shown();
    assert.deepEqual([now.screen, now.text, now.hash, now.first], [false, true, "#text", screenTop]);
    // The text view scrolls as any page does; the screen comes back there.
    await page.evaluate(() => document.querySelectorAll("#w > div")[299].scrollIntoView({ block: "start" }));
    const waits = await page.evaluate(() => window.pagina.waits);
    await page.keyboard.press("Alt+v");
    await page.waitForFunction(n => window.pagina.waits > n, waits);
    now = await shown();
    assert.deepEqual([now.screen, now.text], [true, false]);
    assert.equal(position(await screenOf(page)), "Row=0300,Col=001");
    assert.equal(await page.evaluate(() => document.activeElement.id), "s", "the screen has the focus");
    // The text view again opens at the screen's top line.
    await page.keyboard.press("Alt+v");
    assert.equal((await shown()).first, 300);
    assert.deepEqual(problems, []);
    await page.close();
  });

  // The address follows the top line a moment after a key; switching views
  // sets it at once, and the one still to come must not overwrite it.
  for (const how of ["Alt+V", "the button"]) {
    test(`a key and at once ${how}: the address stays #text`, async () => {
      const { page, problems } = await openViewer(browser.context, shipped("PAGINA1"));
      const seen = await page.evaluate(async how => {
        const screen = document.getElementById("s");
        const keyDown = (key, code, init = {}) => screen.dispatchEvent(new KeyboardEvent("keydown",
          { key, code, bubbles: true, cancelable: true, ...init }));
        const waits = window.pagina.waits;
        keyDown("ArrowDown", "ArrowDown");
        const moved = window.pagina.waits > waits;
        if (how === "Alt+V") keyDown("v", "KeyV", { altKey: true });
        else document.getElementById("x").click();
        // A timer set now with a longer delay than the address's runs after it.
        await new Promise(resolve => setTimeout(resolve, 250));
        const first = [...document.querySelectorAll("#w > div")].findIndex(line => line.getBoundingClientRect().bottom > 1) + 1;
        return { moved, hash: location.hash, text: document.documentElement.classList.contains("tv"), first };
      }, how);
      assert.deepEqual(seen, { moved: true, hash: "#text", text: true, first: 2 });
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  test("#text opens it; the browser finds, selects and copies its text, any line, no padding", async () => {
    const { page } = await openViewer(browser.context, shipped("PAGINA1"), "#text");
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("v")).display), "block");
    const copied = await page.evaluate(() => {
      const lines = document.querySelectorAll("#w > div");
      const range = document.createRange();
      range.setStartBefore(lines[1000]);
      range.setEndAfter(lines[1002]);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return { text: String(getSelection()), lines: [1000, 1001, 1002].map(i => lines[i].textContent) };
    });
    assert.equal(copied.text.replace(/\n$/, ""), copied.lines.join("\n"));
    assert.ok(copied.lines.every(line => !/ $/.test(line)), "no padding");
    // Browser find: the text of a line far below the first screen is found.
    const found = await page.evaluate(line => {
      getSelection().removeAllRanges();
      return window.find(line, false, false, true);
    }, copied.lines.find(line => line.trim().length > 10).trim());
    assert.equal(found, true);
    await page.close();
  });

  test("zoom makes it larger and it reflows to the window", async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 400, height: 700 });
    await page.goto("file://" + shipped("PAGINA1") + "#text");
    await page.evaluate(() => window.pagina.ready);
    const widest = await page.evaluate(() => Math.max(...[...document.querySelectorAll("#w > div")]
      .map(line => line.getBoundingClientRect().right)));
    assert.ok(widest <= 400, `lines wrap inside the window (${widest})`);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 400, "no sideways scrolling");
    await page.close();
  });
});

describe("without JavaScript", () => {
  test("the document's text is there, with a line that the screen needs JavaScript", async () => {
    const off = await openBrowser({ javaScriptEnabled: false });
    const page = await off.context.newPage();
    await page.goto("file://" + shipped("PAGINA2"));
    const seen = await page.evaluate(() => ({ text: document.getElementById("v").innerText,
      shown: document.getElementById("v").getBoundingClientRect().height,
      screen: getComputedStyle(document.getElementById("s")).display }));
    const source = fs.readFileSync(path.join(process.env.PAGINA_IMAGES, "PAGINA2.TXT"), "latin1").split(/\r?\n/);
    assert.match(seen.text, /needs JavaScript/);
    assert.ok(seen.shown > 1000, "the text is shown");
    assert.equal(seen.screen, "none", "the screen, which cannot run, is not shown");
    const plain = source.find(line => line.length > 30 && !line.includes("~"));
    assert.ok(seen.text.includes(plain), `the text holds "${plain}"`);
    assert.equal(await page.title(), await page.evaluate(() => document.querySelector("h1").textContent.replace(/\s+/g, " ")));
    await off.close();
  });
});

describe("the browser's print", () => {
  test("prints the text view, dark on white; T to a printer prints its text alone", async () => {
    const { page } = await openViewer(browser.context, makePage("printing", "~1Eyellow on blue\n" + numbered(200)));
    await page.emulateMedia({ media: "print" });
    const printed = await page.evaluate(() => {
      const style = id => getComputedStyle(document.getElementById(id));
      const span = getComputedStyle(document.querySelector("#w span"));
      return { screen: style("s").display, text: style("v").display, printer: style("p").display,
        colour: span.color, background: span.backgroundColor, page: getComputedStyle(document.body).backgroundColor };
    });
    assert.deepEqual(printed, { screen: "none", text: "block", printer: "none", colour: "rgb(0, 0, 0)",
      background: "rgba(0, 0, 0, 0)", page: "rgb(255, 255, 255)" });
    const pdf = await page.pdf();
    const pages = pdf.toString("latin1").match(/\/Type\s*\/Page[^s]/g).length;
    assert.ok(pages >= 3, `${pages} pages for 201 lines`);
    await page.close();
  });
});

describe("for readers with assistive technology", () => {
  // axe-core's violations on the page as it stands, best practices included.
  async function violations(page) {
    await page.evaluate(axeSource);
    return page.evaluate(async () => {
      const result = await window.axe.run(document, { runOnly: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"] });
      return result.violations.map(v => `${v.id}: ${v.nodes.map(n => n.target.join(" ")).slice(0, 3).join(", ")}`);
    });
  }

  for (const [name, viewport, options] of [["desktop", { width: 1280, height: 800 }, {}],
    ["phone", { width: 390, height: 844 }, { hasTouch: true, isMobile: true, deviceScaleFactor: 3 }]]) {
    test(`axe-core finds nothing on the screen and the text view (${name})`, async () => {
      const opened = await openBrowser({ viewport, ...options });
      const { page } = await openViewer(opened.context, shipped("PAGINA3"));
      assert.deepEqual(await violations(page), [], "the screen");
      await pressAndWait(page, "n");
      assert.deepEqual(await violations(page), [], "a prompt");
      await pressAndWait(page, "Escape");
      await page.keyboard.press("Alt+v");
      assert.deepEqual(await violations(page), [], "the text view");
      await opened.close();
    });
  }

  test("a main landmark, the title as heading, a labelled screen whose drawn glyphs are not read", async () => {
    const { page } = await openViewer(browser.context, makePage("landmarks", "~0F┌──┐ box\n", ["--utf8", "--title", "Boxes"]));
    const tree = await page.evaluate(() => ({
      main: document.querySelectorAll("main").length, heading: document.querySelector("h1").textContent,
      screen: [document.getElementById("s").getAttribute("role"), document.getElementById("s").getAttribute("aria-label")],
      hidden: [...document.querySelectorAll("#s > div")][1].querySelectorAll("[aria-hidden=true]").length,
      row: [...[...document.querySelectorAll("#s > div")][1].children].filter(c => !c.ariaHidden).map(c => c.textContent).join("").trim(),
      focused: document.activeElement.id,
    }));
    assert.deepEqual(tree, { main: 1, heading: "Boxes", screen: ["region", "Screen"], hidden: 4, row: "box", focused: "s" });
    // The focus is visible on the screen.
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.getElementById("s")).outlineStyle), "none");
    await page.close();
  });

  test("Row and Col, prompts and a search that finds nothing are said; a prompt is a labelled field", async () => {
    const { page } = await openViewer(browser.context, makePage("spoken", numbered(60)));
    const spoken = () => page.evaluate(() => document.getElementById("l").textContent);
    await pressAndWait(page, "ArrowDown");
    assert.equal(await spoken(), "Row 2, Col 1");
    await pressAndWait(page, "f");
    assert.equal(await spoken(), "Enter string:");
    const field = () => page.evaluate(() => {
      const q = document.activeElement;
      return { id: q.id, label: q.ariaLabel, value: q.value, caret: q.selectionStart };
    });
    assert.deepEqual(await field(), { id: "q", label: "Enter string:", value: "", caret: 0 });
    for (const key of ["n", "o", "p", "e"]) await pressAndWait(page, key);
    await pressAndWait(page, "ArrowLeft");
    assert.deepEqual(await field(), { id: "q", label: "Enter string:", value: "nope", caret: 3 });
    await pressAndWait(page, "Enter");
    assert.equal(await spoken(), "Not found or cancelled; Row 2, Col 1");
    assert.equal(await page.evaluate(() => document.activeElement.id), "s");
    await pressAndWait(page, "n");
    assert.equal((await field()).label, "Enter line number:");
    for (const key of ["4", "0", "Enter"]) await pressAndWait(page, key);
    assert.equal(await spoken(), "Row 40, Col 1");
    await pressAndWait(page, "t");
    assert.equal((await field()).label, "If you want to print the file enter LPT1 or LPT2 ENTER:");
    await page.close();
  });
});

describe("keys left to the browser", () => {
  test("the viewer takes its own keys and leaves every other one to the browser", async () => {
    const { page } = await openViewer(browser.context, shipped("PAGINA1"));
    const press = async key => {
      const screen = await screenOf(page);
      const taken = await pressAndWait(page, key);
      return { taken, same: JSON.stringify((await screenOf(page)).cells) === JSON.stringify(screen.cells) };
    };
    const left = ["Tab", "Shift+Tab", "Control+l", "Alt+d", "Alt+ArrowLeft", "Alt+ArrowRight", "Control+r", "F6",
      "F11", "F12", "Control+Minus", "Control+Equal", "Control+0", "Control+p", "Control+a", "Control+s", "Shift+F1"];
    const results = {};
    for (const key of left) {
      results[key] = await press(key);
      await page.evaluate(() => document.getElementById("s").focus());
    }
    // F6 is an anchor jump's key, as F1 to F10 are.
    assert.deepEqual(Object.keys(results).filter(k => results[k].taken !== (k === "F6")), []);
    for (const key of ["PageDown", "ArrowDown", "End", "Home", "Control+f"]) {
      assert.equal((await press(key)).taken, true, key);
      if (key === "Control+f") await pressAndWait(page, "Escape");
    }
    // Tab moves the focus from the screen.
    await page.evaluate(() => document.getElementById("s").focus());
    await page.keyboard.press("Shift+Tab");
    assert.notEqual(await page.evaluate(() => document.activeElement.id), "s");
    await page.close();
  });

  test("in the text view every key is the browser's but Alt+V", async () => {
    const { page } = await openViewer(browser.context, shipped("PAGINA1"), "#text");
    const before = await page.evaluate(() => [window.pagina.waits, scrollY]);
    await page.keyboard.press("PageDown");
    await page.waitForFunction(y => scrollY > y, before[1]);
    await page.keyboard.press("Control+a");
    const selected = await page.evaluate(() => String(getSelection()).length);
    assert.ok(selected > 30000, `Ctrl+A selects the document (${selected})`);
    assert.equal(await page.evaluate(() => window.pagina.waits), before[0], "the viewer got no key");
    await page.close();
  });
});

describe("whole device pixels at every scale", () => {
  const drawing = ["╔══╗ ▒▒▒▒ ████", "║  ║ ▒▒▒▒ ████", "║  ║ ▒▒▒▒ ████", "╟──╢ ▒▒▒▒ ████", "║  ║ ▒▒▒▒ ████",
    "╚══╝ ▒▒▒▒ ████"].map(line => "~0F" + line).join("\n") + "\n";
  // Reads a screenshot of the drawing's cells (device pixels) in the page:
  // the white pixels' columns across the middle of each ║ row and at the
  // ends of the corner cells that meet them, and the colours in the shade
  // and the block.
  function measure(png, g, ratio) {
    return async (context) => {
      const page = await context.newPage();
      const out = await page.evaluate(async ([data, g, ratio]) => {
        const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const c = canvas.getContext("2d");
        c.drawImage(bitmap, 0, 0);
        const w = Math.round(g.w * ratio), h = Math.round(g.h * ratio);
        const white = (x, y) => c.getImageData(x, y, 1, 1).data.slice(0, 3).every(v => v >= 240);
        const whiteColumns = y => {
          const out = [];
          for (let x = 0; x < 4 * w; x++) if (white(x, y)) out.push(x);
          return out.join(" ");
        };
        // The lowest and highest grey inside an area, a device pixel in from
        // its edges (the clip may round a pixel either way).
        const greys = (x0, y0, x1, y1) => {
          const d = c.getImageData(x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2).data;
          let low = 255, high = 0;
          for (let i = 0; i < d.length; i += 4) {
            low = Math.min(low, d[i], d[i + 1], d[i + 2]);
            high = Math.max(high, d[i], d[i + 1], d[i + 2]);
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
      }, [png.toString("base64"), g, ratio]);
      await page.close();
      return out;
    };
  }

  // Each ratio as a screen's own (the layout then works in 64ths of a
  // device pixel) and as the browser's developer tools emulate it (in 64ths
  // of a CSS pixel).
  const launches = {
    own: (ratio, { width, height }) => ({ viewport: null,
      args: [`--force-device-scale-factor=${ratio}`, `--window-size=${width},${height}`] }),
    emulated: (ratio, viewport) => ({ viewport, deviceScaleFactor: ratio }),
  };
  // Screens' ratios, phones' among them, and the ratios that browser zoom
  // gives on a screen of ratio 1 (50 %, 90 %, 110 %, 175 %); at most of them
  // a device pixel is no whole number of a CSS pixel's 64ths.
  const desktop = { width: 700, height: 450 }, phone = { width: 390, height: 844 };
  const ratios = [[1, desktop], [1.25, desktop], [1.5, desktop], [2, desktop], [2.625, { width: 412, height: 915 }],
    [3, phone], [3, desktop], [0.5, desktop], [0.9, desktop], [1.1, desktop], [1.75, desktop]];
  for (const [ratio, viewport, launch] of ratios.flatMap(r => Object.keys(launches).map(l => [...r, l]))) {
    test(`device pixel ratio ${ratio} (${launch}), ${viewport.width}x${viewport.height}: the grid on whole pixels, lines joined, shades without seams`, async () => {
      const opened = await openBrowser(launches[launch](ratio, viewport));
      try {
        const { page } = await openViewer(opened.context, makePage(`grid-${ratio}`, drawing, ["--utf8"]));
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
        const seen = await measure(png, g, ratio)(opened.context);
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
  for (const launch of Object.keys(launches)) test(`device pixel ratio 2.625 (${launch}): the cursor, a prompt's field and the focus outline on the cells`, async () => {
    const opened = await openBrowser(launches[launch](2.625, desktop));
    try {
      const { page } = await openViewer(opened.context, makePage("scaled-prompt", numbered(40)));
      const g = await cellGeometry(page);
      const near = (a, b) => Math.abs(a - b) < 1 / 2.625;
      const yellow = [255, 255, 85];
      const ring = async (x, y, dx, dy) => {
        const png = await page.screenshot({ animations: "disabled" });
        const colours = await pixels(opened.context, png, [0.3, 2.5, 5].map(d => [(x + dx * d) * 2.625, (y + dy * d) * 2.625]));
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

  test("browser zoom makes the screen larger, on whole pixels, and the page scrolls to it", async () => {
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

describe("motion", () => {
  test("with reduced motion, blinking text and the cursor stay steady", async () => {
    const opened = await openBrowser({ reducedMotion: "reduce" });
    const { page } = await openViewer(opened.context, makePage("steady", "~9Fblink\n"));
    await pressAndWait(page, "n");
    const seen = await page.evaluate(async () => {
      const text = document.querySelectorAll("#s > div")[1].children[0], cursor = document.getElementById("u");
      const colours = new Set(), cursors = new Set();
      for (let i = 0; i < 12; i++) {
        colours.add(getComputedStyle(text).color);
        cursors.add(getComputedStyle(cursor).visibility);
        await new Promise(resolve => setTimeout(resolve, 100));
      }
      return [[...colours], [...cursors]];
    });
    assert.deepEqual(seen, [["rgb(255, 255, 255)"], ["visible"]]);
    await opened.close();
  });
});
