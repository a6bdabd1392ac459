// The keys the viewer takes, those it leaves to the browser, and Esc:
// quitting and reading again.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openViewer, pressAndWait, screenOf, position } = require("./browser");
const { shipped, sharedBrowser } = require("./fixtures");

const browser = sharedBrowser();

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
    for (const key of ["PageDown", "ArrowDown", "End", "Home"]) assert.equal((await press(key)).taken, true, key);
    // Tab moves the focus from the screen.
    await page.evaluate(() => document.getElementById("s").focus());
    await page.keyboard.press("Shift+Tab");
    assert.notEqual(await page.evaluate(() => document.activeElement.id), "s");
    await page.close();
  });

  // Sent as the page's own events, so that no engine acts on them (a new
  // tab, its find bar): whether the page takes each, and whether the viewer
  // moved, at the key map and in a prompt.
  test("Ctrl with a letter and the keys the viewer ignores where it waits are the browser's", async () => {
    const { page } = await openViewer(browser.context, shipped("PAGINA1"));
    const send = keys => page.evaluate(keys => keys.map(([key, code, ctrlKey]) => {
      const before = JSON.stringify([window.pagina.cells(), window.pagina.cursor()]);
      const event = new KeyboardEvent("keydown", { key, code, ctrlKey, bubbles: true, cancelable: true });
      document.activeElement.dispatchEvent(event);
      const moved = JSON.stringify([window.pagina.cells(), window.pagina.cursor()]) !== before;
      return `${ctrlKey ? "Ctrl+" : ""}${key}: ${event.defaultPrevented ? "taken" : "left"}${moved ? ", moved" : ""}`;
    }), keys);
    const keys = [["f", "KeyF", true], ["t", "KeyT", true], ["n", "KeyN", true], ["c", "KeyC", true],
      [" ", "Space", false], ["/", "Slash", false], ["'", "Quote", false], ["Backspace", "Backspace", false],
      ["F6", "F6", false], ["f", "KeyF", false]];
    assert.deepEqual(await send(keys), ["Ctrl+f: left", "Ctrl+t: left", "Ctrl+n: left", "Ctrl+c: left", " : left",
      "/: left", "': left", "Backspace: left", "F6: taken", "f: taken, moved"]);
    // In F's prompt the field takes the characters; Ctrl with a letter is
    // still the browser's.
    assert.deepEqual(await send([[" ", "Space", false], ["/", "Slash", false], ["'", "Quote", false],
      ["f", "KeyF", true]]), [" : taken, moved", "/: taken, moved", "': taken, moved", "Ctrl+f: left"]);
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

  test("keys the browser would act on are the viewer's", async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(() => {
      window.prevented = {};
      addEventListener("keydown", e => setTimeout(() => { window.prevented[e.key] = e.defaultPrevented; }));
    });
    await page.goto("file://" + shipped("PAGINA1"));
    await page.evaluate(() => window.pagina.ready);
    const keys = ["F1", "F3", "F5", "F7", "F10", "ArrowDown", "ArrowUp", "PageDown",
      "PageUp", "Home", "End", "ArrowRight", "ArrowLeft"];
    for (const key of keys) await pressAndWait(page, key);
    await page.waitForFunction(n => Object.keys(window.prevented).length === n, keys.length);
    const prevented = await page.evaluate(() => window.prevented);
    assert.deepEqual(Object.keys(prevented).filter(k => !prevented[k]), []);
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
