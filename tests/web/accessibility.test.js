// For readers with assistive technology: axe-core, the landmarks, the
// live region and the labelled prompt fields.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { openBrowser, openViewer, pressAndWait } = require("./browser");
const { shipped, numbered, makePage, sharedBrowser } = require("./fixtures");
const axeSource = fs.readFileSync(require.resolve("axe-core", { paths: [__dirname] }), "utf8");
const browser = sharedBrowser();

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
    assert.equal(await spoken(), "Not found; Row 2, Col 1");
    assert.equal(await page.evaluate(() => document.activeElement.id), "s");
    await pressAndWait(page, "n");
    assert.equal((await field()).label, "Enter line number:");
    for (const key of ["4", "0", "Enter"]) await pressAndWait(page, key);
    assert.equal(await spoken(), "Row 40, Col 1");
    await pressAndWait(page, "t");
    assert.equal((await field()).label, "If you want to print the file enter LPT1 or LPT2 ENTER:");
    await pressAndWait(page, "Escape");
    assert.equal(await spoken(), "Cancelled; Row 40, Col 1");
    // A name no download can carry prints nothing.
    for (const key of ["t", "a", "|", "b", "Enter"]) await pressAndWait(page, key);
    assert.equal(await spoken(), "Nothing printed; Row 40, Col 1");
    await page.close();
  });
});
