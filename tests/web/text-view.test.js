// The text view, and the page without JavaScript or WebAssembly.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { engine, openBrowser, openViewer, pressAndWait, screenOf, position } = require("./browser");
const { PALETTE, rgb, rgbText, shipped, numbered, makePage, sharedBrowser, needs, pixels } = require("./fixtures");

const browser = sharedBrowser();

describe("the text view", () => {
  const coloured = "~1Efirst ~#1line\nsecond ~~ line ~4Ared\n\n" + numbered(80) + "~07<b>&amp;</b>\n";
  // The text view's lines as the browser shows them, and their colours.
  const textLines = page => page.evaluate(() => [...document.querySelectorAll("#w > div")].map(line => line.innerText.replace(/\n$/, "")));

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
    await page.click("#x");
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

  test("the lines of a coloured block touch, each coloured line's background running its 80 columns (screenshot)", async () => {
    const block = ["~1F+----------------+", "| a box          |", "| in blue   ~4Ered~1F  |", "+----------------+",
      "~07after", "~2Fa green bar" + " ".repeat(67), "~07"];
    const { page, problems } = await openViewer(browser.context, makePage("bands", block.join("\n") + "\n"), "#text");
    const lines = await page.evaluate(() => [...document.querySelectorAll("#w > div")].slice(0, 6).map(line => {
      const box = line.getBoundingClientRect(), run = line.querySelector("span");
      return { left: box.left, top: box.top, bottom: box.bottom, ch: run.getBoundingClientRect().width / run.textContent.length };
    }));
    const ratio = await page.evaluate(() => devicePixelRatio);
    const png = await page.screenshot();
    const points = [], what = [];
    const at = (line, column, y, name, colour) => {
      points.push([(line.left + (column + 0.5) * line.ch) * ratio, y * ratio]);
      what.push([`${name}, column ${column}`, colour]);
    };
    const blue = rgb(PALETTE[1]), green = rgb(PALETTE[2]), red = rgb(PALETTE[4]), black = rgb(PALETTE[0]);
    lines.slice(0, 4).forEach((line, i) => {
      // Past the text (column 30 and the last) as inside it (0, 17), at
      // the line's top and bottom pixel rows: where lines meet.
      for (const column of [0, 17, 30, 79]) {
        // The block's first top row: the first whole pixel row.
        at(line, column, i ? line.top + 0.5 : Math.ceil(line.top * ratio) / ratio + 0.5 / ratio, `block line ${i} top`, blue);
        at(line, column, line.bottom - 0.5, `block line ${i} bottom`, blue);
      }
      at(line, 81, (line.top + line.bottom) / 2, `block line ${i} past 80 columns`, black);
    });
    for (const column of [12, 14]) {
      at(lines[2], column, lines[2].top + 0.5, "the red run's top", red);
      at(lines[2], column, lines[2].bottom - 0.5, "the red run's bottom", red);
    }
    at(lines[4], 30, (lines[4].top + lines[4].bottom) / 2, "an uncoloured line", black);
    for (const column of [0, 40, 79]) at(lines[5], column, lines[5].bottom - 0.5, "the green bar", green);
    at(lines[5], 81, (lines[5].top + lines[5].bottom) / 2, "the green bar past 80 columns", black);
    const colours = pixels(png, points);
    assert.deepEqual(what.filter(([, colour], i) => colours[i].join() !== colour.join()).map(([name]) => name), [],
      "pixels not in their line's colour");
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("#text opens it; the browser finds, selects and copies its text, any line, no padding", async () => {
    const { page } = await openViewer(browser.context, shipped("PAGINA1"), "#text");
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("v")).display), "block");
    // At the top, the title bar and its Screen button in sight.
    assert.deepEqual(await page.evaluate(() => [scrollY, document.getElementById("x").getBoundingClientRect().top >= 0]), [0, true]);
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

  test("zoom makes it larger and it reflows to the window", needs("narrow"), async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 400, height: 700 });
    await page.goto("file://" + shipped("PAGINA1") + "#text");
    await page.evaluate(() => window.pagina.ready);
    const widest = await page.evaluate(() => Math.max(...[...document.querySelectorAll("#w > div")]
      .map(line => line.getBoundingClientRect().right)));
    assert.ok(widest <= 400, `lines wrap inside the window (${widest})`);
    const across = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(across[0] <= across[1], `no sideways scrolling: ${across}`);
    await page.close();
  });
});

describe("without JavaScript", () => {
  test("the document's text is there, with a line that the screen needs JavaScript", needs("noscript"), async () => {
    const off = await openBrowser({ javaScriptEnabled: false });
    const page = await off.context.newPage();
    await page.goto("file://" + shipped("PAGINA2"));
    const seen = await page.evaluate(() => ({ text: document.getElementById("v").innerText,
      shown: document.getElementById("v").getBoundingClientRect().height,
      screen: getComputedStyle(document.getElementById("s")).display,
      keys: getComputedStyle(document.getElementById("k")).display }));
    const source = fs.readFileSync(path.join(process.env.PAGINA_IMAGES, "PAGINA2.TXT"), "latin1").split(/\r?\n/);
    assert.match(seen.text, /needs JavaScript/);
    assert.ok(seen.shown > 1000, "the text is shown");
    assert.equal(seen.screen, "none", "the screen, which cannot run, is not shown");
    assert.equal(seen.keys, "none", "the key line, for keys that do nothing here, is not read");
    const plain = source.find(line => line.length > 30 && !line.includes("~"));
    assert.ok(seen.text.includes(plain), `the text holds "${plain}"`);
    assert.equal(await page.title(), await page.evaluate(() => document.querySelector("h1").textContent.replace(/\s+/g, " ")));
    await off.close();
  });
});

describe("without WebAssembly", () => {
  test("the page says the screen needs it and shows the text view, at its top", needs("wasmOff"), async () => {
    // WebAssembly turned off: Firefox's preference; Chromium's V8 has no
    // --noexpose_wasm now, but run jitless, as locked-down modes run it, it
    // has no WebAssembly.
    const off = await openBrowser({ chromium: { args: ["--js-flags=--jitless"] },
      firefox: { firefoxPrefs: { "javascript.options.wasm": false } } }[engine]);
    try {
      for (const fragment of ["", "#L300", "#text"]) {
        const page = await off.context.newPage();
        const problems = [];
        page.on("pageerror", e => problems.push(String(e)));
        await page.goto("file://" + shipped("PAGINA2") + fragment);
        const outcome = await page.evaluate(() => window.pagina.ready.then(() => "ready", e => e.message));
        const seen = await page.evaluate(() => {
          const shown = id => getComputedStyle(document.getElementById(id)).display !== "none";
          return { wasm: typeof WebAssembly, screen: shown("s"), text: shown("v"), button: shown("x"),
            note: document.querySelector("#v > p").innerText, lines: document.querySelectorAll("#w > div").length,
            top: document.querySelector("#w > div").getBoundingClientRect().top >= 0, scrolled: scrollY };
        });
        assert.equal(outcome, "no WebAssembly", fragment);
        assert.deepEqual(seen, { wasm: "undefined", screen: false, text: true, button: false,
          note: "The screen needs WebAssembly, which this browser does not run; this is the document's text.",
          lines: seen.lines, top: true, scrolled: 0 }, fragment);
        assert.ok(seen.lines > 100, `the document's lines: ${seen.lines}`);
        assert.deepEqual(problems, [], fragment);
        await page.close();
      }
    } finally {
      await off.close();
    }
  });
});
