// Print from the viewer (T: the print dialog or a download) and the
// browser's own print.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { cannot, openViewer, pressAndWait, downloadsSettled, keepDownloads, screenOf } = require("./browser");
const { numbered, makePage, sharedBrowser, needs } = require("./fixtures");

const browser = sharedBrowser();

describe("print", () => {
  const text = "first line\ncolour ~4Ecode~07 and ~#1anchor\n\u00e9\u2500 last\n";
  const printed = "first line\ncolour ~4Ecode~07 and ~#1anchor\n\u00e9\u2500 last\n";

  async function typeName(page, name) {
    await pressAndWait(page, "t");
    for (const c of name) await pressAndWait(page, c);
    await pressAndWait(page, "Enter");
  }

  // The print dialog is the page's window.print, replaced to keep the text.
  function keepPrints() {
    window.printed = [];
    window.print = () => window.printed.push(document.getElementById("p").textContent);
  }

  for (const name of ["LPT1", "lpt2", "PRN", "Lpt1:"]) {
    test(`${name} opens the print dialog with the text as a printer gets it`, async t => {
      const file = makePage("printer", text, ["--utf8"]);
      const { page } = await openViewer(browser.context, file, "", keepPrints);
      const downloads = keepDownloads(page, []);
      const start = await screenOf(page);
      await typeName(page, name);
      await page.waitForFunction(() => window.printed.length > 0);
      assert.deepEqual(await page.evaluate(() => window.printed), [printed]);
      assert.deepEqual((await screenOf(page)).cells, start.cells, "the view comes back");
      assert.equal(await page.evaluate(() => document.getElementById("l").textContent), "Sent to the printer; Row 1, Col 1");
      if (cannot(["media"])) {
        t.diagnostic(`what print media shows is not checked: ${cannot(["media"])}`);
      } else {
        await page.emulateMedia({ media: "print" });
        const media = await page.evaluate(() => ["s", "p"].map(id => getComputedStyle(document.getElementById(id)).display));
        assert.deepEqual(media, ["none", "block"], "only the text is printed");
      }
      assert.deepEqual(await downloadsSettled(page, downloads), []);
      await page.close();
    });
  }

  test("a file name gives a download of the text, byte for byte", async () => {
    const file = makePage("download", text, ["--utf8"]);
    const { page, problems } = await openViewer(browser.context, file);
    const events = keepDownloads(page, []);
    await typeName(page, "Notes x.txt");
    await page.waitForFunction(() => window.downloadsStarted.length > 0, undefined, { timeout: 10000 });
    const downloads = await downloadsSettled(page, events);
    assert.equal(downloads.length, 1, "one download");
    assert.equal(downloads[0].name, "Notes x.txt");
    assert.equal(await page.evaluate(() => document.getElementById("l").textContent), "Saved under Notes x.txt; Row 1, Col 1");
    const expected = Buffer.from("first line\r\ncolour ~4Ecode~07 and ~#1anchor\r\n\x82\xc4 last\r\n", "latin1");
    assert.ok(downloads[0].bytes.equals(expected), `downloaded ${downloads[0].bytes.toString("hex")}`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("a name no download can carry takes the failure path: nothing printed, the view back", async () => {
    const file = makePage("refused", numbered(60));
    const { page } = await openViewer(browser.context, file);
    const downloads = keepDownloads(page, []);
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
    // Quiet: the page's queued work has run and it started no download.
    assert.deepEqual(await downloadsSettled(page, downloads), []);
    assert.equal(await page.evaluate(() => window.printedAnyway), undefined);
    await page.close();
  });
});

describe("the browser's print", () => {
  test("prints the text view, dark on white; T to a printer prints its text alone", needs("media", "pdf"), async () => {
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
