// The web viewer's figures in Debian's Chromium (a report, not a test):
// the page sizes, the time from loading a page to its first paint and first
// frame, side by side with a plain <pre> page of the same text (and the
// first paint in Firefox ESR too, in the same run), the work an idle page
// does, and the time from a key event to the updated screen, medians over
// runs.
//
//   node bench/web/web_bench.js BUILD_DIR [RESULTS.md]
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { openBrowser, traceToFirstPaint, familiesLookedUp } = require("../../tests/web/browser");
const { openFirefox } = require("../../tests/web/engines");

const build = path.resolve(process.argv[2] || "build");
const results = process.argv[3];
const pages = ["PAGINA1", "PAGINA2", "PAGINA3"];
const loads = 20;

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = value => value.toFixed(2);
const kb = bytes => `${bytes.toLocaleString("en")} (${(bytes / 1024).toFixed(1)} KB)`;

// Takes the moment window.pagina.ready resolves: the first frame is drawn.
function watchFirstFrame() {
  Object.defineProperty(window, "pagina", {
    configurable: true,
    set(api) {
      api.ready.then(() => { window.firstFrame = performance.now(); });
      Object.defineProperty(window, "pagina", { value: api });
    },
  });
}

// After the page's own handler has drawn: the time since the event was
// made, and to the next frame's animation callbacks (style, layout and
// paint of the frame follow them).
function watchKeys() {
  window.keyTimes = [];
  let handed = 0;
  document.addEventListener("keydown", () => { handed = performance.now(); }, true);
  addEventListener("keydown", e => {
    const drawn = performance.now();
    requestAnimationFrame(() => window.keyTimes.push(
      [e.key, drawn - e.timeStamp, performance.now() - e.timeStamp, drawn - handed]));
  });
}

// A plain page of a document's text, as a <pre>, written next to the build's pages.
function plainPage(name) {
  const text = fs.readFileSync(path.join(__dirname, "..", "..", "images", name + ".TXT"), "latin1");
  const escaped = text.replace(/&/g, "&amp;").replace(/</g, "&lt;");
  const file = path.join(build, "web", `plain-${name}.html`);
  fs.writeFileSync(file, `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>${name}</title></head>` +
    `<body><pre>${escaped}</pre></body></html>`);
  return file;
}

// The first contentful paint of a page, ms after navigation start.
async function firstPaint(context, file) {
  const page = await context.newPage();
  await page.goto("file://" + file);
  const paint = await page.evaluate(() => new Promise(resolve => new PerformanceObserver((list, observer) => {
    const entry = list.getEntriesByName("first-contentful-paint")[0];
    if (entry) {
      observer.disconnect();
      resolve(entry.startTime);
    }
  }).observe({ type: "paint", buffered: true })));
  await page.close();
  return paint;
}

// What the renderer does for a page before its first paint, from Chromium's
// trace: the layouts, the font families it looks up, and how many times it
// asks the browser's process for a font's rendering style (once a family
// and size).
async function beforeFirstPaint(context, file) {
  const before = await traceToFirstPaint(context, file);
  return [before.filter(e => e.name === "Layout").length, familiesLookedUp(before).join(", "),
    before.filter(e => e.name === "WebSandboxSupportLinux::GetWebFontRenderStyleForStrike").length];
}

// What an idle page does in idleSeconds, from Chromium's own counters.
const idleSeconds = 5;
async function idleWork(context, file) {
  const page = await context.newPage();
  await page.goto("file://" + file);
  await page.evaluate(() => window.pagina ? window.pagina.ready : null);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const read = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map(m => [m.name, m.value]));
  const before = await read();
  await new Promise(resolve => setTimeout(resolve, idleSeconds * 1000));
  const after = await read();
  await page.close();
  const change = name => after[name] - before[name];
  return [change("RecalcStyleCount"), change("LayoutCount"), ms(change("ScriptDuration") * 1000),
    ms(change("TaskDuration") * 1000)];
}

const version = program => require("node:child_process").execFileSync(program, ["--version"],
  { stdio: ["ignore", "pipe", "ignore"] }).toString().trim();

async function main() {
  const stub = fs.readFileSync(path.join(build, "web", "pagina-web-stub.html"));
  const module = fs.readFileSync(path.join(build, "web", "viewer.wasm"));
  const lines = [];
  lines.push("# Web viewer figures (bench/web/run.sh)", "",
    `${version(process.env.PAGINA_CHROMIUM || "/usr/bin/chromium")} (and for the first paint ` +
      `${version(process.env.PAGINA_FIREFOX || "/usr/bin/firefox-esr")}), headless, 1280x800; medians of ${loads} loads.`, "");
  lines.push("| page | bytes | document part | first frame, ms after navigation start | ms after the page's bytes arrived |",
    "|---|---:|---:|---:|---:|");
  lines.push(`| web stub (no document) | ${kb(stub.length)} | | | |`);

  const browser = await openBrowser();
  const firefox = await openFirefox({ viewport: { width: 1280, height: 800 } });
  const paints = [];
  for (const [engine, opened] of [["Chromium", browser], ["Firefox", firefox]]) {
    for (const name of pages) {
      const plain = plainPage(name);
      const viewer = [], pre = [];
      for (let i = 0; i < loads; i++) {
        viewer.push(await firstPaint(opened.context, path.join(build, "web", name + ".html")));
        pre.push(await firstPaint(opened.context, plain));
      }
      paints.push(`| ${name} | ${engine} | ${ms(median(viewer))} | ${ms(median(pre))} | ` +
        `${(median(viewer) / median(pre)).toFixed(2)} |`);
    }
  }
  await firefox.close();
  const firstPaintWork = [];
  for (const name of pages) {
    for (const [label, file] of [[name + ".html", path.join(build, "web", name + ".html")], ["plain " + name, plainPage(name)]]) {
      firstPaintWork.push(`| ${label} | ${(await beforeFirstPaint(browser.context, file)).join(" | ")} |`);
    }
  }
  const idle = [];
  for (const [label, file] of [["PAGINA1.html, screen", path.join(build, "web", "PAGINA1.html")],
    ["PAGINA1.html, text view", path.join(build, "web", "PAGINA1.html") + "#text"], ["plain <pre>", plainPage("PAGINA1")]]) {
    idle.push(`| ${label} | ${(await idleWork(browser.context, file)).join(" | ")} |`);
  }
  for (const name of pages) {
    const file = path.join(build, "web", name + ".html");
    const size = fs.statSync(file).size;
    const fromStart = [], fromBytes = [];
    for (let i = 0; i < loads; i++) {
      const page = await browser.context.newPage();
      await page.addInitScript(watchFirstFrame);
      await page.goto("file://" + file);
      await page.waitForFunction(() => window.firstFrame !== undefined);
      const [frame, arrived] = await page.evaluate(() =>
        [window.firstFrame, performance.getEntriesByType("navigation")[0].responseEnd]);
      fromStart.push(frame);
      fromBytes.push(frame - arrived);
      await page.close();
    }
    lines.push(`| ${name}.html | ${kb(size)} | ${(size - stub.length).toLocaleString("en")} | ` +
      `${ms(median(fromStart))} | ${ms(median(fromBytes))} |`);
  }
  const packed = /const MODULE="([^"]*)"/.exec(stub.toString("latin1"))[1];
  lines.push("", `WebAssembly module: ${module.length.toLocaleString("en")} bytes, ` +
    `${zlib.deflateRawSync(module, { level: 9 }).length.toLocaleString("en")} deflated; the page carries it deflated ` +
    `with the keyboard's table and the box glyphs' arms in front, ${Buffer.from(packed, "base64").length.toLocaleString("en")} bytes ` +
    `(${packed.length.toLocaleString("en")} in base64).`, "");
  lines.push("First contentful paint from file://, ms after navigation start, against a plain page of the same " +
    "document text in a <pre>, in the same run:", "",
    "| document | engine | viewer page | plain <pre> page | ratio |", "|---|---|---:|---:|---:|",
    ...paints, "");
  lines.push("Before the first paint (one load each, from Chromium's trace):", "",
    "| page | layouts | font families looked up | font rendering styles asked of the browser |", "|---|---:|---|---:|",
    ...firstPaintWork, "");
  lines.push(`An idle page over ${idleSeconds} s (the first frame drawn, no input):`, "",
    "| page | style recalculations | layouts | script, ms | all tasks, ms |", "|---|---:|---:|---:|---:|", ...idle, "");

  // Keys on the user's guide.
  const page = await browser.context.newPage();
  await page.goto("file://" + path.join(build, "web", "PAGINA1.html"));
  await page.evaluate(() => window.pagina.ready);
  await page.evaluate(watchKeys);
  const press = async key => {
    const before = await page.evaluate(() => window.keyTimes.length);
    await page.keyboard.press(key);
    await page.waitForFunction(n => window.keyTimes.length > n, before, { polling: "raf" });
  };
  const measured = { Down: [], PgDn: [], End: [], "find (Enter)": [] };
  const take = async (label, key) => {
    await press(key);
    measured[label].push((await page.evaluate(() => window.keyTimes.at(-1))).slice(1));
  };
  for (let i = 0; i < 40; i++) await take("Down", "ArrowDown");
  for (let i = 0; i < 40; i++) await take("PgDn", "PageDown");
  for (let i = 0; i < 20; i++) {
    await press("Home");
    await take("End", "End");
  }
  for (let i = 0; i < 20; i++) {
    await press("Home");
    await press("f");
    for (const c of "make the window larger") await press(c === " " ? "Space" : c);
    await take("find (Enter)", "Enter");
  }
  await browser.close();
  lines.push("| key | event to screen updated, ms (median / max) | event to the next frame, ms (median / max) | " +
    "the page's handler (viewer and drawing), ms (median / max) |", "|---|---:|---:|---:|");
  for (const [label, times] of Object.entries(measured)) {
    const figures = [0, 1, 2].map(k => times.map(t => t[k]));
    lines.push(`| ${label} | ` + figures.map(f => `${ms(median(f))} / ${ms(Math.max(...f))}`).join(" | ") + " |");
  }
  lines.push("", "Find searches from the top of the guide for a phrase on its last page. The event's time is when " +
    "the browser made it; the handler's time runs from the event reaching the page to the screen updated.", "");
  const text = lines.join("\n");
  if (results) fs.writeFileSync(results, text);
  console.log(text);
}
main().catch(error => {
  console.error(error);
  process.exit(1);
});
