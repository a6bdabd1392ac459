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
const { openBrowser, openViewer, pressAndWait, screenOf, position } = require("./browser");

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

// Where the page draws a cell: its left, top, width and height in CSS pixels.
async function cellGeometry(page) {
  return page.evaluate(() => {
    const screen = document.getElementById("s");
    const row = screen.children[0].getBoundingClientRect();
    const style = getComputedStyle(screen);
    return { left: row.left, top: row.top, w: parseFloat(style.getPropertyValue("--w")),
      h: parseFloat(style.getPropertyValue("--h")), lw: parseFloat(style.getPropertyValue("--lw")) };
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
        return [style.color, style.animationName];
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
          animation: style.animationName, shown: style.display !== "none" };
      });
      assert.ok(box.shown, `cursor shown at ${row},${column}`);
      assert.ok(Math.abs(box.left - (g.left + column * g.w)) < 0.5, `cursor column ${column}: ${box.left}`);
      assert.ok(Math.abs(box.bottom - (g.top + (row + 1) * g.h - g.h / 16)) < 0.5, `cursor row ${row}`);
      assert.ok(Math.abs(box.width - g.w) < 0.5 && box.bottom - box.top < g.h / 4, "an underline");
      assert.equal(box.colour, rgbText(PALETTE[attr & 15]));
      assert.equal(box.animation, "k");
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
      assert.ok(screenWidth >= width - 80 || screenHeight >= height - 25, "fills the window one way");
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
    assert.deepEqual(bar.labels, ["↑", "↓", "PgUp", "PgDn", "Home", "End", "N", "F", "C", "T", "Esc",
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

  test("keys the browser would act on are the viewer's", async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(() => {
      window.prevented = {};
      addEventListener("keydown", e => setTimeout(() => { window.prevented[e.key] = e.defaultPrevented; }));
    });
    await page.goto("file://" + shipped("PAGINA1"));
    await page.evaluate(() => window.pagina.ready);
    const keys = ["F1", "F3", "F5", "F7", "F10", "Backspace", " ", "ArrowDown", "ArrowUp", "PageDown",
      "PageUp", "Home", "End", "Tab", "ArrowRight", "ArrowLeft"];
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
