// The page loads nothing and runs nothing from the document: from file://
// with every request blocked, a hostile document and title, the bare stub.
"use strict";
const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const { openViewer, pressAndWait, screenOf } = require("./browser");
const { shipped, makePage, sharedBrowser, needs } = require("./fixtures");

const browser = sharedBrowser();

describe("nothing loads, nothing from the document runs", () => {
  test("from file:// with the network blocked: no request, no CSP violation, no error", needs("requests"), async () => {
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
      pwned: typeof window.pwned, images: document.images.length, scripts: document.scripts.length,
      styles: document.querySelectorAll("style").length, title: document.title,
    }));
    assert.deepEqual(found, { pwned: "undefined", images: 0, scripts: 2, styles: 1, title });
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
