// The browser the web tests and the benchmark use, in the engine
// PAGINA_ENGINE names (engines.js): Debian's Chromium through
// playwright-core (headless, no network of its own, a fresh profile), or
// Firefox ESR or WebKitGTK.
"use strict";
const fs = require("node:fs");
const { engine, cannot, openFirefox, openWebKit } = require("./engines");
const os = require("node:os");
const path = require("node:path");

function loadPlaywright() {
  try {
    return require("playwright-core");
  } catch (error) {
    throw new Error("playwright-core is missing: run `npm ci` in tests/web (run-tests.sh does)");
  }
}

const chromiumFlags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// A browser with a fresh profile folder; close() removes it. Flags in
// options.args come after the usual ones. Firefox and WebKit take
// options.viewport and options.deviceScaleFactor.
async function openBrowser(options = {}) {
  if (engine === "firefox") return openFirefox(options);
  if (engine === "webkit") return openWebKit(options);
  const { args = [], windowSize, firefoxPrefs, ...rest } = options;
  const { chromium } = loadPlaywright();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pagina-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.PAGINA_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: [...chromiumFlags, ...args],
    // Chromium's sandbox cannot start as root; playwright then passes --no-sandbox.
    chromiumSandbox: typeof process.getuid === "function" && process.getuid() !== 0,
    acceptDownloads: true,
    viewport: { width: 1280, height: 800 },
    ...rest,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Kept in the page before its own script runs (in WebKit, after it has
// loaded): CSP violations as console errors; each key event and, once it
// has been handled, whether the page took it; each download the page
// starts, its name and bytes (a link with a download name, clicked, and
// the blob its address was made for). Where
// the driver sees no download (Firefox, WebKit) the click goes no further.
function watchPage(passDownloads) {
  document.addEventListener("securitypolicyviolation",
    e => console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`));
  window.keyEvents = [];
  addEventListener("keydown", e => {
    const entry = { key: e.key, handled: false, taken: false };
    window.keyEvents.push(entry);
    setTimeout(() => Object.assign(entry, { handled: true, taken: e.defaultPrevented }));
  }, true);
  window.downloadsStarted = [];
  const blobs = new Map(), made = URL.createObjectURL;
  URL.createObjectURL = blob => {
    const url = made.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (!this.download) return click.call(this);
    const entry = { name: this.download, hex: null };
    window.downloadsStarted.push(entry);
    const blob = blobs.get(this.href);
    (blob ? blob.arrayBuffer() : Promise.resolve(new ArrayBuffer(0))).then(buffer => {
      entry.hex = [...new Uint8Array(buffer)].map(b => b.toString(16).padStart(2, "0")).join("");
    });
    if (passDownloads) return click.call(this);
  };
}

// A page open on a viewer page, its first frame drawn; every console
// message, page error and CSP violation is kept in `problems` (not in
// WebKit, whose driver reports none).
// `first` is a script of the test's own, run first.
async function openViewer(context, file, fragment = "", first = null) {
  const page = await context.newPage();
  if (first) await page.addInitScript(first);
  const problems = [];
  page.on("console", m => { if (m.type() === "error" || m.type() === "warning") problems.push(m.text()); });
  page.on("pageerror", e => problems.push(String(e)));
  await page.addInitScript(watchPage, engine === "chromium");
  await page.goto("file://" + file + fragment);
  await page.evaluate(() => window.pagina.ready);
  return { page, problems };
}

// Presses a key and waits until the viewer waits for the next one (or
// quit), or, on a page opened by openViewer, until the page has left the key
// to the browser. Gives whether the viewer got the key.
async function pressAndWait(page, key) {
  const before = await page.evaluate(() => [window.pagina.waits, window.keyEvents ? window.keyEvents.length : -1]);
  await page.keyboard.press(key);
  const handle = await page.waitForFunction(([n, events]) => {
    if (window.pagina.waits > n || window.pagina.ended) return "viewer";
    const entry = events >= 0 && window.keyEvents[events];
    return entry && entry.handled && !entry.taken ? "browser" : false;
  }, before, { polling: 1 });
  return (await handle.jsonValue()) === "viewer";
}

// The downloads the page has handed to the browser, each { name, bytes },
// once the page's work queued so far has run (its timers of no delay: a
// print is handed on in one, after the viewer waits again). In Chromium
// they are the browser's downloads, each awaited to its file; elsewhere the
// bytes the page handed over. `downloads` holds Chromium's download events.
async function downloadsSettled(page, downloads) {
  await page.evaluate(() => new Promise(resolve => setTimeout(resolve)));
  await page.waitForFunction(() => window.downloadsStarted.every(d => d.hex !== null), undefined, { timeout: 10000 });
  const started = await page.evaluate(() => window.downloadsStarted);
  if (engine !== "chromium") return started.map(d => ({ name: d.name, bytes: Buffer.from(d.hex, "hex") }));
  const start = Date.now();
  while (downloads.length < started.length) {
    if (Date.now() - start > 10000) throw new Error(`${started.length} downloads started, ${downloads.length} arrived`);
    await new Promise(resolve => setTimeout(resolve, 10));
  }
  return Promise.all(downloads.map(async d => ({ name: d.suggestedFilename(), bytes: fs.readFileSync(await d.path()) })));
}

// Keeps the page's download events (Chromium's) in `downloads`.
function keepDownloads(page, downloads) {
  if (engine === "chromium") page.on("download", d => downloads.push(d));
  return downloads;
}

// The screen as the page's model holds it, and the text each row shows.
async function screenOf(page) {
  return page.evaluate(() => ({
    cells: window.pagina.cells(),
    cursor: window.pagina.cursor(),
    rows: [...document.querySelectorAll("#s > div:not(#u)")].map(row => row.textContent),
  }));
}

// The status row's "Row=0001,Col=001".
const position = screen => screen.cells[24].slice(63, 79).map(([b]) => String.fromCharCode(b)).join("");

// Chromium's trace of loading a page, up to the paint of its first
// contentful frame: the renderer's events for the page before that paint,
// in order.
async function traceToFirstPaint(context, file, untilStart = false) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", data => events.push(...data.value));
  await cdp.send("Tracing.start", { categories: "-*,blink.user_timing,loading,devtools.timeline,fonts", transferMode: "ReportEvents" });
  await page.goto("file://" + file);
  // Until the page has had its first contentful paint, and a frame after it.
  await page.evaluate(() => new Promise(resolve => new PerformanceObserver((list, observer) => {
    if (list.getEntriesByName("first-contentful-paint").length) {
      observer.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(resolve));
    }
  }).observe({ type: "paint", buffered: true })));
  const done = new Promise(resolve => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.end");
  await done;
  await page.close();
  const start = events.find(e => e.name === "navigationStart");
  // The renderer's events after the start, but those of another page's frame
  // (the pages of one folder share a renderer).
  const frame = start.args.frame;
  const ours = e => (e.args?.beginData?.frame ?? e.args?.data?.frame ?? frame) === frame;
  // From the first parse of the page's own HTML: a new tab first lays out
  // and paints its empty initial document (3 layout objects) in the same
  // frame, and on a busy machine that comes after the navigation's start.
  const after = events.filter(e => e.pid === start.pid && e.ts > start.ts && ours(e)).sort((a, b) => a.ts - b.ts);
  const parsed = after.find(e => e.name === "ParseHTML" && e.args?.beginData?.url === "file://" + file);
  const renderer = after.filter(e => !parsed || e.ts >= parsed.ts);
  const contentful = renderer.find(e => e.name === "firstContentfulPaint");
  if (!contentful) throw new Error("the trace holds no first contentful paint");
  const paint = renderer.filter(e => e.name === "Paint" && e.ts < contentful.ts).pop();
  // With untilStart, only those before the page's first timer too (its
  // module starts in one): on a busy machine the first paint may come after
  // the module has built its screen.
  const timer = untilStart && renderer.find(e => e.name === "TimerFire");
  return renderer.filter(e => e.ts < paint.ts && (!timer || e.ts < timer.ts));
}
// The font families the renderer looked up in those events.
const familiesLookedUp = events => [...new Set(events.filter(e => e.name === "FontDataManager::onMatchFamilyStyle")
  .map(e => e.args.family_name))];

module.exports = { engine, cannot, openBrowser, openViewer, pressAndWait, downloadsSettled, keepDownloads, screenOf, position, traceToFirstPaint, familiesLookedUp };
