// The DOS scenario table on the web viewer: each scenario's page in
// each engine, its keys pressed as keyboard events. At every key wait the
// page's cells, attributes and cursor equal the screen model's and each row
// shows the glyphs of its bytes; the viewer quits as the model's does, and
// every file the model printed is a download with the same bytes.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { openBrowser, openViewer, pressAndWait, downloadsSettled, keepDownloads, screenOf } = require("./browser");

const folder = process.env.PAGINA_WEB_SCENARIOS;
const table = JSON.parse(fs.readFileSync(path.join(folder, "scenarios.json"), "utf8"));
const hexBytes = hex => Buffer.from(hex, "hex");

// The first difference between the model's screen and the page's, or "".
function difference(expected, shown) {
  const bytes = hexBytes(expected.cells);
  const out = [];
  for (let row = 0; row < 25; row++) {
    let text = "";
    for (let column = 0; column < 80; column++) {
      const i = 2 * (row * 80 + column);
      const [byte, attr] = shown.cells[row][column];
      if ((byte !== bytes[i] || attr !== bytes[i + 1]) && out.length < 5) {
        out.push(`row ${row} column ${column}: model ${bytes[i].toString(16)}/${bytes[i + 1].toString(16)}, ` +
          `page ${byte.toString(16)}/${attr.toString(16)}`);
      }
      text += table.glyphs[bytes[i]];
    }
    if (shown.rows[row] !== text && out.length < 5) out.push(`row ${row} shows "${shown.rows[row]}", not "${text}"`);
  }
  if (expected.cursor[0] !== shown.cursor[0] || expected.cursor[1] !== shown.cursor[1]) {
    out.push(`cursor: model ${expected.cursor}, page ${shown.cursor}`);
  }
  return out.join("\n");
}

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => { await browser.close(); });

for (const scenario of table.scenarios) {
  test(scenario.name, async () => {
    const { page, problems } = await openViewer(browser.context, path.join(folder, scenario.name + ".html"));
    const events = keepDownloads(page, []);
    // The model's harness ends a run whose keys are used up with Esc keys.
    // A key the viewer does not act on is left to the browser (Tab moves the
    // focus): the model's viewer must have ignored it, so the page's screen,
    // unchanged, is the model's after it too.
    const keys = scenario.keys.map(k => k[0]);
    let leftToBrowser = 0;
    for (let i = 0; i < scenario.frames.length; i++) {
      if (await page.evaluate(() => window.pagina.ended)) break;
      const shown = await screenOf(page);
      assert.equal(difference(scenario.frames[i], shown), "", `at the wait for key ${i}`);
      if (!await pressAndWait(page, i < keys.length ? keys[i] : "Escape")) leftToBrowser++;
    }
    assert.equal(await page.evaluate(() => window.pagina.ended), true, "the viewer quit");
    assert.equal(await page.evaluate(() => window.pagina.waits) + leftToBrowser, scenario.frames.length, "key waits");
    assert.equal(difference(scenario.final, await screenOf(page)), "", "after the end");

    // Printed files: those the model made or changed.
    const expected = Object.entries(scenario.files).filter(([name, hex]) => scenario.files_before[name] !== hex);
    for (const name of scenario.printed) assert.ok(scenario.files[name], `the model printed ${name}`);
    const downloads = await downloadsSettled(page, events);
    // Each print is a download of its own; the model's file holds the last.
    assert.deepEqual([...new Set(downloads.map(d => d.name.toUpperCase()))].sort(),
      expected.map(([name]) => name).sort(), "downloads");
    for (const download of downloads) {
      const want = hexBytes(scenario.files[download.name.toUpperCase()]);
      assert.ok(download.bytes.equals(want), `${download.name} holds the document text byte for byte`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
}
