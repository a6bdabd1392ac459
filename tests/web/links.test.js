// Links to a place (#L, #F) and the address following the top line.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { engine, openViewer, pressAndWait, screenOf, position } = require("./browser");
const { shipped, makePage, numbered, sharedBrowser } = require("./fixtures");

const browser = sharedBrowser();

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

  // A document of 15,022 lines (about as many as a viewer holds), empty but
  // for the lines named: lines of five digits among them, which N's field
  // of four cannot take.
  const marked = [1100, 1101, 1502, 11000, 11001, 11002, 15020, 15021];
  const longDocument = () => makePage("long", Array.from({ length: 15022 },
    (_, i) => marked.includes(i + 1) ? `line ${i + 1}` : "").join("\n") + "\n");
  const topLine = async page => (await screenOf(page)).rows[1].trim();

  for (const line of [11000, 15020, 1100, 1502]) {
    test(`#L${line} opens a long document with line ${line} on top`, async () => {
      const { page } = await openViewer(browser.context, longDocument(), `#L${line}`);
      assert.equal(await topLine(page), `line ${line}`);
      assert.equal(await page.evaluate(() => window.pagina.waits), 1, "the first frame is the place");
      await page.close();
    });
  }

  test("past line 9,999 the address follows, reopens and is said, and the text view comes back there", async () => {
    const file = longDocument();
    const { page } = await openViewer(browser.context, file, "#L11000");
    await pressAndWait(page, "ArrowDown");
    await page.waitForFunction(() => location.hash === "#L11001");
    assert.equal(await page.evaluate(() => document.getElementById("l").textContent), "Row 11001, Col 1");
    const { page: again } = await openViewer(browser.context, file, "#L11001");
    assert.equal(await topLine(again), "line 11001");
    await again.close();
    // From the text view at line 11,002, Alt+V brings the screen there.
    await page.keyboard.press("Alt+v");
    await page.evaluate(() => document.querySelectorAll("#w > div")[11001].scrollIntoView({ block: "start" }));
    const waits = await page.evaluate(() => window.pagina.waits);
    await page.keyboard.press("Alt+v");
    await page.waitForFunction(n => window.pagina.waits > n, waits);
    assert.equal(await topLine(page), "line 11002");
    assert.equal(await page.evaluate(() => location.hash), "#L11002");
    await page.close();
  });


  test("a changed address goes where a start there would, and Back and Forward go back there", async () => {
    const lines = numbered(400).split("\n");
    lines[149] = "~#3 the third section";
    const file = makePage("addresses", lines.join("\n"));
    const { page, problems } = await openViewer(browser.context, file);
    // The view and its place: the screen's status row, or the text view's
    // first line in sight.
    const placeNow = () => page.evaluate(() => {
      if (!document.documentElement.classList.contains("tv")) {
        const row = window.pagina.cells()[24].slice(63, 79).map(c => String.fromCharCode(c[0])).join("");
        return `screen ${row}${document.getElementById("q").classList.contains("on") ? " prompt" : ""}`;
      }
      const first = [...document.querySelectorAll("#w > div")].findIndex(l => l.getBoundingClientRect().bottom > 1) + 1;
      return `text at ${first}`;
    });
    // A listener added after the page's runs after it: once it has seen the
    // change, the page has acted on it.
    await page.evaluate(() => {
      window.changes = 0;
      addEventListener("hashchange", () => window.changes++);
    });
    // Typed into the address bar; WebKit's driver loads every address anew,
    // so there the page is sent to it.
    const typed = hash => engine === "webkit" ? page.evaluate(url => { location.href = url; }, "file://" + file + hash)
      : page.goto("file://" + file + hash);
    // The browser's Back and Forward; WebKit's driver has them only for the
    // page's own history.
    const travel = how => page.raw && page.raw[how] ? page.raw[how]() : page[how] ? page[how]()
      : page.evaluate(how => how === "goBack" ? history.back() : history.forward(), how);
    // The text view opens at the screen's top line.
    const f3 = "screen Row=0150,Col=001";
    const steps = [
      ["typed #L200", () => typed("#L200"), "screen Row=0200,Col=001"],
      ["typed #F3", () => typed("#F3"), f3],
      ["typed #text", () => typed("#text"), "text at 150"],
      ["a link to #L300 in the page", () => page.evaluate(() => {
        const link = document.body.appendChild(document.createElement("a"));
        link.href = "#L300";
        link.click();
        link.remove();
      }), "screen Row=0300,Col=001"],
      ["N, then typed #L40", async () => { await pressAndWait(page, "n"); await typed("#L40"); }, "screen Row=0040,Col=001"],
      ["Back", () => travel("goBack"), "screen Row=0300,Col=001"],
      ["Back", () => travel("goBack"), "text at 300"],
      ["Back", () => travel("goBack"), f3],
      ["Back", () => travel("goBack"), "screen Row=0200,Col=001"],
      ["Back to the page as opened", () => travel("goBack"), "screen Row=0001,Col=001"],
      ["Forward", () => travel("goForward"), "screen Row=0200,Col=001"],
      ["typed #top", () => typed("#top"), "screen Row=0200,Col=001"],
    ];
    // Each step's change is seen, then its place: an engine may see a
    // change of the address more than once (the one before it late), so
    // the place is waited for, within the same bound as a change.
    const placeWithin = async (expected, bound) => {
      const start = Date.now();
      let place = await placeNow();
      while (place !== expected && Date.now() - start < bound) {
        await page.evaluate(() => new Promise(done => requestAnimationFrame(() => done(true))));
        place = await placeNow();
      }
      return place;
    };
    for (const [what, step, expected] of steps) {
      const changes = await page.evaluate(() => window.changes);
      await step();
      await page.waitForFunction(n => window.changes > n, changes);
      assert.equal(await placeWithin(expected, 30000), expected, what);
    }
    assert.equal(await page.evaluate(() => window.pagina.ended), false);
    assert.deepEqual(problems, []);
    await page.close();
  });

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
    const address = await page.url();
    const shown = await screenOf(page);
    const { page: again } = await openViewer(browser.context, address.slice("file://".length).replace(/#.*/, ""),
      new URL(address).hash);
    assert.deepEqual((await screenOf(again)).cells, shown.cells);
    await page.close();
    await again.close();
  });
});
