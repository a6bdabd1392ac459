// The three browser engines the web tests run in, behind one page object:
// Debian's Chromium through playwright-core, Firefox ESR through
// puppeteer-core over WebDriver BiDi, and WebKitGTK's MiniBrowser through
// WebKitWebDriver and selenium-webdriver, on an X server of its own. The
// engine is PAGINA_ENGINE's (chromium unless set).
//
// A page offers what every engine can do, named as playwright names it:
// goto, evaluate(fn, arg), waitForFunction(fn, arg, {timeout}), title, url,
// keyboard.press("Control+a"), mouse.move/wheel, click(selector),
// screenshot({clip}) as PNG bytes in device pixels, addInitScript(fn),
// setViewportSize, on("console" | "pageerror"), close. Chromium's pages are
// playwright's own, with everything else it has (CDP among it).
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const engine = process.env.PAGINA_ENGINE || "chromium";
const asRoot = typeof process.getuid === "function" && process.getuid() === 0;

// What an engine cannot do, and why: a test that needs it is skipped,
// saying so.
const lacks = {
  chromium: {},
  firefox: {
    cdp: "puppeteer's Firefox speaks WebDriver BiDi, not the DevTools protocol (no trace, touch events or metrics override)",
    touch: "puppeteer's Firefox has no touch emulation",
    requests: "puppeteer's Firefox cannot intercept file:// requests",
    media: "puppeteer's Firefox has no media emulation (print media, reduced motion)",
    pdf: "the test reads Chromium's PDF",
    downloads: "the driver sees no download: the page's hand-off to the browser is checked instead",
    noscript: "puppeteer cannot turn JavaScript off in Firefox",
    otherOwnRatio: "Firefox's own ratio is 60/n (its device pixel a whole number of its 60ths of a CSS pixel), and this is none",
  },
  webkit: {
    cdp: "WebKitWebDriver speaks classic WebDriver, not the DevTools protocol",
    touch: "WebKitWebDriver has no touch emulation",
    requests: "WebKitWebDriver cannot intercept requests",
    media: "WebKitWebDriver has no media emulation (print media, reduced motion)",
    pdf: "the test reads Chromium's PDF",
    downloads: "the driver sees no download: the page's hand-off to the browser is checked instead",
    noscript: "WebKitWebDriver cannot turn JavaScript off",
    initScript: "classic WebDriver runs no script before the page's own",
    ratio: "MiniBrowser's device pixel ratio comes from GDK_SCALE, whole numbers only",
    ownRatio: "MiniBrowser's only ratio is GDK_SCALE's, which the emulated case takes",
    console: "classic WebDriver reports no console message or page error",
    wheel: "WebKitWebDriver's wheel action reaches the page as no wheel event",
    narrow: "MiniBrowser's window is no narrower than its toolbar",
    wasmOff: "WebKitGTK has no switch that turns WebAssembly off (JSC_useWebAssembly=false in its environment leaves it on)",
  },
};

// Why the engine cannot run a test needing `needs`, or "" when it can.
function cannot(needs) {
  return needs.filter(need => lacks[engine][need]).map(need => `${engine}: ${lacks[engine][need]}`).join("; ");
}

// ---- Firefox ---------------------------------------------------------------
const firefoxKeys = {};
function firefoxPage(page, ratio) {
  const keys = async (names, action) => { for (const name of names) await page.keyboard[action](firefoxKeys[name] || name); };
  let viewport = { width: 1280, height: 800, deviceScaleFactor: ratio };
  return {
    engine, raw: page,
    goto: url => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    waitForFunction: (fn, arg, options = {}) => page.waitForFunction(fn,
      { timeout: options.timeout ?? 30000, polling: options.polling ?? "raf" }, arg),
    title: () => page.title(),
    url: () => page.url(),
    // One key name at a time: modifiers down, the key, modifiers up.
    keyboard: {
      async press(combination) {
        const names = combination === "+" ? ["+"] : combination.split("+");
        await keys(names.slice(0, -1), "down");
        await keys(names.slice(-1), "press");
        await keys(names.slice(0, -1).reverse(), "up");
      },
    },
    mouse: { move: (x, y) => page.mouse.move(x, y), wheel: (deltaX, deltaY) => page.mouse.wheel({ deltaX, deltaY }) },
    click: selector => page.click(selector),
    async screenshot(options = {}) {
      return Buffer.from(await page.screenshot(options.clip ? { clip: options.clip } : {}));
    },
    addInitScript: (fn, arg) => page.evaluateOnNewDocument(fn, arg),
    async setViewportSize({ width, height }) {
      viewport = { ...viewport, width, height };
      await page.setViewport(viewport);
    },
    async setViewport(next) {
      viewport = { ...viewport, ...next };
      await page.setViewport(viewport);
    },
    on: (name, handler) => page.on(name, handler),
    close: () => page.close(),
  };
}

async function openFirefox(options) {
  const puppeteer = require("puppeteer-core");
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: process.env.PAGINA_FIREFOX || "/usr/bin/firefox-esr",
    headless: true,
    extraPrefsFirefox: { "browser.download.dir": os.tmpdir(), "browser.download.folderList": 2, ...options.firefoxPrefs },
  });
  const { width = 1280, height = 800 } = options.viewport || options.windowSize || {};
  // No ratio asked for: the screen's own (Firefox's devPixelsPerPx among its preferences).
  const ratio = options.deviceScaleFactor;
  return {
    context: {
      async newPage() {
        const page = firefoxPage(await browser.newPage(), ratio);
        await page.setViewport({ width, height, deviceScaleFactor: ratio });
        return page;
      },
    },
    close: () => browser.close(),
  };
}

// ---- WebKit ----------------------------------------------------------------
// An X server on a free display, for as long as the tests run.
async function startX() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "4000x3000x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", data => {
      text += data;
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    server.on("exit", code => reject(new Error(`Xvfb exited (${code}) before it said its display`)));
  });
  return { display, stop: () => server.kill() };
}

// WebKitWebDriver on a port of its own, ready once it answers.
async function startWebKitDriver(env) {
  const net = require("node:net");
  const port = await new Promise(resolve => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
  const driver = spawn(process.env.PAGINA_WEBKIT_DRIVER || "/usr/bin/WebKitWebDriver", [`--port=${port}`],
    { env, stdio: "ignore" });
  const start = Date.now();
  for (;;) {
    const up = await new Promise(resolve => {
      const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.on("error", () => resolve(false));
    });
    if (up) break;
    if (Date.now() - start > 20000) throw new Error("WebKitWebDriver did not answer");
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  return { url: `http://127.0.0.1:${port}`, stop: () => driver.kill() };
}

const webkitKeyNames = {
  ArrowDown: "ARROW_DOWN", ArrowUp: "ARROW_UP", ArrowLeft: "ARROW_LEFT", ArrowRight: "ARROW_RIGHT",
  PageDown: "PAGE_DOWN", PageUp: "PAGE_UP", Home: "HOME", End: "END", Escape: "ESCAPE", Enter: "ENTER",
  Tab: "TAB", Backspace: "BACK_SPACE", Delete: "DELETE", Insert: "INSERT", Control: "CONTROL", Alt: "ALT",
  Shift: "SHIFT", Meta: "META", Space: "SPACE",
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, `F${i + 1}`])),
  ...Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`Numpad${i}`, `NUMPAD${i}`])),
};
const plainKeys = { Minus: "-", Equal: "=" };

// The script executeAsyncScript runs for fn(arg): awaited, its value in
// JSON (undefined kept apart from null). The function's text is the
// script's own, as the page's policy allows no eval.
const asyncCall = fn => `const done = arguments[arguments.length - 1];
  Promise.resolve().then(() => (${fn})(arguments[0]))
    .then(v => done({ json: v === undefined ? "undefined" : JSON.stringify(v) }), e => done({ error: String(e && e.stack || e) }));`;

function webkitSession(driver, chromeSize, ratio) {
  const { Key } = require("selenium-webdriver");
  const { PNG } = require("pngjs");
  // One window, each page in turn: MiniBrowser's sessions did not outlive
  // closing one of several windows. A page is the window until the next is
  // opened, and the tests use one page at a time.
  const focus = async () => {};
  const keyOf = name => webkitKeyNames[name] ? Key[webkitKeyNames[name]] : plainKeys[name] || name;
  async function newPage() {
    const handle = null;
    const initScripts = [];
    const listeners = [];
    const page = {
      engine,
      async goto(url) {
        // From a blank page, so that the same page with another fragment loads anew.
        await driver.get("about:blank");
        await driver.get(url);
        for (const [fn, arg] of initScripts) await page.evaluate(fn, arg);
      },
      async evaluate(fn, arg) {
        await focus(handle);
        if (typeof fn === "string") return driver.executeScript(fn);
        const result = await driver.executeAsyncScript(asyncCall(fn), arg === undefined ? null : arg);
        if (result.error) throw new Error(`in the page: ${result.error}`);
        return result.json === "undefined" ? undefined : JSON.parse(result.json);
      },
      async waitForFunction(fn, arg, options = {}) {
        const bound = options.timeout ?? 30000, start = Date.now();
        for (;;) {
          const value = await page.evaluate(fn, arg);
          if (value) return { jsonValue: async () => value };
          if (Date.now() - start > bound) throw new Error(`waitForFunction: not within ${bound} ms: ${fn}`);
          await new Promise(resolve => setTimeout(resolve, 5));
        }
      },
      title: async () => { await focus(handle); return driver.getTitle(); },
      url: async () => { await focus(handle); return driver.getCurrentUrl(); },
      // A new actions object for each key: one reused replays its earlier keys.
      keyboard: {
        async press(combination) {
          await focus(handle);
          const names = combination === "+" ? ["+"] : combination.split("+");
          const actions = driver.actions({ async: true });
          for (const name of names.slice(0, -1)) actions.keyDown(keyOf(name));
          actions.keyDown(keyOf(names.at(-1))).keyUp(keyOf(names.at(-1)));
          for (const name of names.slice(0, -1).reverse()) actions.keyUp(keyOf(name));
          await actions.perform();
        },
      },
      mouse: {
        x: 0, y: 0,
        async move(x, y) { Object.assign(page.mouse, { x, y }); },
        async wheel(deltaX, deltaY) {
          await focus(handle);
          await driver.actions({ async: true }).scroll(Math.round(page.mouse.x), Math.round(page.mouse.y),
            Math.round(deltaX), Math.round(deltaY)).perform();
        },
      },
      async click(selector) {
        await focus(handle);
        const { By } = require("selenium-webdriver");
        await (await driver.findElement(By.css(selector))).click();
      },
      // The window's screenshot, cut to the clip (CSS pixels) if one is given.
      async screenshot(options = {}) {
        // Once the page's present state has been painted: two frames on.
        await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const png = Buffer.from(await driver.takeScreenshot(), "base64");
        if (!options.clip) return png;
        const whole = PNG.sync.read(png);
        const scale = whole.width / await page.evaluate(() => innerWidth);
        const x = Math.round(options.clip.x * scale), y = Math.round(options.clip.y * scale);
        const width = Math.min(Math.round(options.clip.width * scale), whole.width - x);
        const height = Math.min(Math.round(options.clip.height * scale), whole.height - y);
        const cut = new PNG({ width, height });
        PNG.bitblt(whole, cut, x, y, width, height, 0, 0);
        return PNG.sync.write(cut);
      },
      // Run after the page has loaded: classic WebDriver has no earlier hook.
      async addInitScript(fn, arg) { initScripts.push([fn, arg]); },
      async setViewportSize({ width, height }) {
        await focus(handle);
        await driver.manage().window().setRect({ width: width + chromeSize.width, height: height + chromeSize.height });
      },
      on(name, handler) { listeners.push([name, handler]); },
      async close() {},
    };
    return page;
  }
  return { newPage };
}

// With no window manager on its X server, MiniBrowser's window has the
// input focus (and its page's focused element :focus) only when given it:
// xdotool gives it to the browser's windows there, those that take it.
function giveFocus(env) {
  const { execFileSync } = require("node:child_process");
  let windows = [];
  try {
    windows = execFileSync("xdotool", ["search", "--class", "MiniBrowser"], { env, stdio: ["ignore", "pipe", "ignore"] })
      .toString().trim().split("\n");
  } catch (error) {
    return;
  }
  for (const id of windows) {
    try {
      execFileSync("xdotool", ["windowfocus", id], { env, stdio: "ignore" });
    } catch (error) {
      // A window that takes no focus (the toplevel's frame).
    }
  }
}

async function openWebKit(options) {
  const { Builder, Capabilities } = require("selenium-webdriver");
  const x = await startX();
  const ratio = options.deviceScaleFactor || 1;
  const env = { ...process.env, DISPLAY: x.display, GDK_SCALE: String(ratio), GDK_BACKEND: "x11" };
  let server;
  try {
    server = await startWebKitDriver(env);
    const capabilities = new Capabilities({ browserName: "MiniBrowser", "webkitgtk:browserOptions": {
      binary: process.env.PAGINA_MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
      args: ["--automation"] } });
    const driver = await new Builder().usingServer(server.url).withCapabilities(capabilities).build();
    // The window's frame and bars around the page, to size the page itself.
    const { width = 1280, height = 800 } = options.viewport || {};
    await driver.manage().window().setRect({ width, height });
    const inner = await driver.executeScript("return [innerWidth, innerHeight]");
    const outer = await driver.manage().window().getRect();
    const chromeSize = { width: outer.width - inner[0], height: outer.height - inner[1] };
    await driver.manage().window().setRect({ width: width + chromeSize.width, height: height + chromeSize.height });
    giveFocus(env);
    const session = webkitSession(driver, chromeSize, ratio);
    return {
      context: session,
      async close() {
        await driver.quit().catch(() => {});
        server.stop();
        x.stop();
      },
    };
  } catch (error) {
    if (server) server.stop();
    x.stop();
    throw error;
  }
}

module.exports = { engine, asRoot, cannot, openFirefox, openWebKit };
