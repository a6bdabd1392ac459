// Input other than keys: the wheel, the touch bar and swipes.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { cannot, openBrowser, openViewer, pressAndWait, screenOf, position } = require("./browser");
const { shipped, sharedBrowser, needs, cellGeometry, showScreen } = require("./fixtures");

const browser = sharedBrowser();

describe("other input", () => {
  test("the wheel gives three Up or Down keys a notch", needs("wheel"), async () => {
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

  test("a touch screen shows a bar of keys, each pressing its key", needs("touch"), async () => {
    const touch = await openBrowser({ hasTouch: true, isMobile: true, viewport: { width: 412, height: 840 } });
    const { page } = await openViewer(touch.context, shipped("PAGINA3"));
    await showScreen(page);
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

  test("a vertical swipe scrolls, a horizontal one pans", needs("touch", "cdp"), async () => {
    const touch = await openBrowser({ hasTouch: true, isMobile: true, viewport: { width: 412, height: 840 } });
    const { page } = await openViewer(touch.context, shipped("PAGINA1"));
    await showScreen(page);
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


});

describe("phones", () => {
  // The page's views and bars as the window shows them.
  const layout = page => page.evaluate(() => {
    const box = id => document.getElementById(id).getBoundingClientRect();
    const shown = id => getComputedStyle(document.getElementById(id)).display !== "none";
    const buttons = [...document.querySelectorAll("#t button, #t input, #x")].map(b => b.getBoundingClientRect());
    return { text: shown("v"), screen: shown("s"), bar: shown("t"), button: document.getElementById("x").textContent,
      scrolled: scrollY, inside: buttons.every(b => b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= innerHeight),
      s: box("s").toJSON(), t: box("t").toJSON() };
  });

  for (const [width, height] of [[390, 844], [320, 568]]) {
    // A touch screen where the engine's driver emulates one (it adds the bar).
    test(`at ${width}x${height} (touch) the page opens in the text view, at its top, the screen a button away`, needs("narrow"), async () => {
      const phone = await openBrowser({ hasTouch: true, isMobile: true, viewport: { width, height } });
      try {
        const { page, problems } = await openViewer(phone.context, shipped("PAGINA3"));
        let now = await layout(page);
        assert.deepEqual([now.text, now.screen, now.button, now.scrolled], [true, false, "Screen (Alt+V)", 0]);
        await page.click("#x");
        now = await layout(page);
        assert.deepEqual([now.text, now.screen, now.bar, now.inside], [false, true, !cannot(["touch"]), true]);
        const g = await cellGeometry(page);
        assert.ok(g.w < 7, `a cell ${g.w} pixels wide`);
        assert.deepEqual(problems, []);
      } finally {
        await phone.close();
      }
    });
  }

  test("at 844x390 (touch, landscape) the bar of keys stands beside the screen, which keeps its width", needs("touch"), async () => {
    const viewport = { width: 844, height: 390 };
    const phone = await openBrowser({ hasTouch: true, isMobile: true, viewport });
    const desk = await openBrowser({ viewport });
    try {
      const { page, problems } = await openViewer(phone.context, shipped("PAGINA3"));
      const now = await layout(page);
      assert.deepEqual([now.text, now.screen, now.bar, now.inside], [false, true, true, true]);
      assert.ok(now.t.left >= now.s.right - 0.5 && now.t.top < now.s.bottom && now.t.bottom > now.s.top,
        `the bar ${JSON.stringify(now.t)} beside the screen ${JSON.stringify(now.s)}`);
      const g = await cellGeometry(page);
      assert.ok(g.w >= 7, `a cell ${g.w} pixels wide`);
      const { page: plain } = await openViewer(desk.context, shipped("PAGINA3"));
      assert.equal(g.w, (await cellGeometry(plain)).w, "the cell as wide as without the bar");
      // The bar's keys still press theirs.
      const before = await page.evaluate(() => window.pagina.waits);
      await page.locator("#t button", { hasText: /^PgDn$/ }).tap();
      await page.waitForFunction(n => window.pagina.waits > n, before);
      assert.equal(position(await screenOf(page)), "Row=0023,Col=001");
      assert.deepEqual(problems, []);
    } finally {
      await phone.close();
      await desk.close();
    }
  });
});
