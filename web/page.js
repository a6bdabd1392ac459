// The web viewer's page script: it runs the viewer's module, shows its
// screen model as DOM text, turns keyboard, wheel and touch input into PC
// keys, hands printed text to a download or the print dialog, and switches
// between the screen and the text view (the document's lines, which the
// page's HTML carries).
//
// The stub maker makes this script smaller without parsing it
// (web/script_squeezer.h): so no /* */ comments, every string and template
// literal ends on its own line, and a regular expression starts a line or
// follows one of ( , = : [ ! & | ? { } ;.
(() => {
"use strict";
const root = document.documentElement;
root.classList.add("js");
// Code page 437: the glyph of each byte (made from the project's table).
const GLYPHS = "@GLYPHS@";
const MODULE = "@MODULE@";
// The PC's colours (made from the project's table): the VGA colour of each
// PC colour 0-15, and the attribute's fields: foreground (bits 0-3),
// background (bits 4-6, BACKGROUND_SHIFT up) and blink (bit 7); and the
// attribute a prompt's field is drawn in.
const PALETTE = "@PALETTE@".split(" ");
const [FOREGROUND, BACKGROUND, BACKGROUND_SHIFT, BLINK, FIELD_ATTR] = "@ATTRIBUTE_FIELDS@".split(" ").map(Number);
// The PC screen's rows and columns (from the project's one definition).
const [ROWS, COLUMNS] = "@SCREEN_SIZE@".split(" ").map(Number), CELLS = ROWS * COLUMNS;
const byId = id => document.getElementById(id);
const screenBox = byId("s"), cursorBox = byId("u"), againBar = byId("a"), touchBar = byId("t");
const titleBar = byId("b"), textBox = byId("v"), field = byId("q"), spoken = byId("l");

// ---- State -----------------------------------------------------------------
// All the page keeps while it runs; the sections below use it.
// The module's calls while the viewer waits for a key (asyncify) are
// unwound into suspended-stack memory and rewound with the key: the state
// of that, the key last given, whether the viewer is suspended or ended,
// how often it has waited with no key pending, the key it is rewound
// with, the top line last shown; the module, its memory and stack, and
// the start's promise.
const RUNNING = 0, UNWINDING = 1, REWINDING = 2;
let lastKey = 0, state = RUNNING, suspended = false, ended = false, waits = 0, resumeKey = 0, shownTop = -1;
let exports = null, memory = null, suspendedStack = 0, markReady = null, markFailed = null;
// Arms of B3-DA (made from the project's table, packed with the module
// behind the keyboard's): four bytes a glyph, up, down, left, right; 1 a
// single line, 2 double. 160 bytes for the 40.
let ARMS = null;
// The PC keyboard's codes (see Keys), packed with the module too.
let PC_KEYBOARD = null;
// The height of the font's glyph box (its ascent and descent) in ems. The
// box is made no taller than the cell less a device pixel (which the
// engines' rounding of the baseline may take), so that a glyph at the
// box's edges, an underscore at its foot, stays inside its cell and the
// next row's background does not cover it.
let fontHeight = 0;
// A cell's width and height in CSS pixels, for touch; a fit put off while
// the screen is out of the layout.
let cell = [], fitPending = false;
// The blinking's timer and its phase, 0 to 3.
let blinkTimer = 0, blinkPhase = 0;
// A line to put on top once the viewer waits at its key map (-1: none).
let lineToGo = -1;
// The address of the top line still to be set.
let addressTimer = 0;
// The open prompt; the place said last, and where the prompt opened.
let prompt = null, lastPlace = "", promptPlace = "";
// The wheel's movement not yet a line; a touch's start and its axis.
let wheelRest = 0, touchAt = null, touchAxis = "";
// The print made while a prompt was open; the next print's handle.
let printed = null, nextHandle = 1;
// The text view's lines once read, and whether the text view is shown.
let textLines = null, textView = false;

// ---- Drawn glyphs ----------------------------------------------------------
// Box drawing (B3-DA), blocks (DB-DF) and shades (B0-B2) are drawn as
// backgrounds of exactly one cell, so that they join across cells and rows;
// the character stays in the text, transparent, for copy and find.
// Every length is a whole number of device pixels: --x0 and --y0 are where
// a line through the cell's middle starts, --lw a line's width, --x2 and
// --y2 the cell's halves.
const across = lines => `calc(var(--x0) + ${lines}*var(--lw))`;
const down = lines => `calc(var(--y0) + ${lines}*var(--lw))`;
const layer = (x, y, w, h) => `linear-gradient(currentColor 0 0) ${x} ${y}/${w} ${h} no-repeat`;
// The bars of one arm: [offset across the arm in line widths, how far past
// the centre the bar reaches]. d is the arm's style, o the opposite arm's,
// p and q the perpendicular arms on the side of negative and positive offset.
function bars(d, o, p, q) {
  const cross = Math.max(p, q);
  if (d === 1) return [[0, cross === 2 && !o ? (p && q ? -0.5 : 1.5) : 0.5]];
  if (d !== 2) return [];
  return [-1, 1].map(k => [k, cross === 2 ? ((k < 0 ? p : q) === 2 ? -0.5 : (o ? 0.5 : 1.5)) : 0.5]);
}
function boxLayers(arms) {
  const [u, d, l, r] = arms;
  const out = [];
  // A bar that runs to the cell's far edge is as long as the cell: the box
  // clips it there.
  for (const [k, e] of bars(u, d, l, r)) out.push(layer(across(k), 0, "var(--lw)", down(e + 0.5)));
  for (const [k, e] of bars(d, u, l, r)) out.push(layer(across(k), down(0.5 - e), "var(--lw)", "100%"));
  for (const [k, e] of bars(l, r, u, d)) out.push(layer(0, down(k), across(e + 0.5), "var(--lw)"));
  for (const [k, e] of bars(r, l, u, d)) out.push(layer(across(0.5 - e), down(k), "100%", "var(--lw)"));
  return out.join(",");
}
function drawnGlyphRules() {
  const shade = p => `linear-gradient(color-mix(in srgb,currentColor ${p}%,transparent) 0 0) 0 0/100% 100% no-repeat`;
  const rules = {0xB0: shade(25), 0xB1: shade(50), 0xB2: shade(75),
    0xDB: layer(0, 0, "100%", "100%"), 0xDC: layer(0, "var(--y2)", "100%", "100%"),
    0xDD: layer(0, 0, "var(--x2)", "100%"), 0xDE: layer("var(--x2)", 0, "100%", "100%"), 0xDF: layer(0, 0, "100%", "var(--y2)")};
  for (let b = 0xB3; b <= 0xDA; b++) {
    rules[b] = boxLayers([...ARMS.subarray(4 * (b - 0xB3), 4 * (b - 0xB2))]);
  }
  let css = "";
  for (const b in rules) css += `#s .x${b}::before{background:${rules[b]}}`;
  // A drawn glyph's box stands at its column, whatever the text's advance.
  for (let c = 0; c < COLUMNS; c++) css += `#s .c${c}::before{left:calc(${c}*var(--w))}`;
  return css;
}
const isDrawn = b => b >= 0xB0 && b <= 0xDF;

// ---- The screen ------------------------------------------------------------
const rowBoxes = [], cellBoxes = [], cellTexts = [];
const rowBackground = [];
// Rules made here are read as one sheet each.
function adopt(css) {
  const rules = new CSSStyleSheet();
  rules.replaceSync(css);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, rules];
}
// The colour rules: the screen the page was written with uses them from
// its first paint, the text view's runs too.
function addRules() {
  let css = "";
  for (let f = 0; f < PALETTE.length; f++) css += `.f${f}{color:${PALETTE[f]}}`;
  for (let b = 0; b <= BACKGROUND >> BACKGROUND_SHIFT; b++) css += `.b${b}{background:${PALETTE[b]}}`;
  adopt(css);
}
// The screen's cells, made apart from the page: the module's first frame
// puts them in place of the rows the page was written with (takeOver).
function buildScreen() {
  const rows = document.createElement("div");
  rows.innerHTML = ("<div>" + "<span> </span>".repeat(COLUMNS) + "</div>").repeat(ROWS);
  for (const box of rows.children) {
    rowBoxes.push(box);
    rowBackground.push("");
    for (const cell of box.children) {
      cellBoxes.push(cell);
      cellTexts.push(cell.firstChild);
    }
  }
}
function takeOver() {
  for (const row of screenBox.querySelectorAll(".p")) row.remove();
  cursorBox.before(...rowBoxes);
}
// The text view shows the PC's colours, but a foreground that stands out
// from its background by less than 4.5:1 (the contrast text needs) is moved
// toward white or black until it does; null when it already does.
const channels = hex => [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
const luminance = rgb => rgb.map(c => c / 255).map(c => c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)
  .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
const contrast = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
function readable(f, b) {
  const back = channels(PALETTE[b]), towards = contrast([255, 255, 255], back) > contrast([0, 0, 0], back) ? 255 : 0;
  let fore = channels(PALETTE[f]);
  if (contrast(fore, back) >= 4.5) return null;
  while (contrast(fore, back) < 4.5) {
    fore = fore.map(c => Math.min(255, Math.max(0, Math.round(c + (towards - c) * 0.1) + (towards ? 1 : -1))));
  }
  return `rgb(${fore.join(",")})`;
}
// The text view's lines come in the page as a copy for readers without
// scripts, which the browser keeps as text while scripts run: they are read
// as markup once, with the rules that make their colours readable.
function readTextView() {
  const copy = byId("n");
  copy.insertAdjacentHTML("afterend", copy.textContent);
  copy.remove();
  textLines = byId("w");
  let css = "";
  for (let b = 0; b <= BACKGROUND >> BACKGROUND_SHIFT; b++) {
    for (let f = 0; f < PALETTE.length; f++) {
      const colour = readable(f, b);
      if (colour) css += `#w .f${f}.b${b}{color:${colour}}`;
    }
    // A line's own background runs its 80 columns (its class is the
    // attribute's at its end).
    css += `#w>.b${b}{background:linear-gradient(${PALETTE[b]} 0 0) 0 0/min(${COLUMNS}ch,100%) 100% no-repeat}`;
  }
  adopt(css);
}
// A cell's classes: its foreground, blink, and for a drawn glyph the glyph
// and its column.
function cellClass(byte, attr, column) {
  return "f" + (attr & FOREGROUND) + (attr & BLINK ? " k" : "") + (isDrawn(byte) ? ` g x${byte} c${column}` : "");
}
// A cell as the model holds it: its glyph and classes, drawn glyphs kept
// from speech. What is as it should be already is left alone.
function drawCell(model, row, column) {
  const i = row * COLUMNS + column, byte = model[2 * i], name = cellClass(byte, model[2 * i + 1], column);
  const hidden = isDrawn(byte) ? "true" : null;
  if (cellTexts[i].data !== GLYPHS[byte]) cellTexts[i].data = GLYPHS[byte];
  if (cellBoxes[i].className !== name) cellBoxes[i].className = name;
  if (cellBoxes[i].ariaHidden !== hidden) cellBoxes[i].ariaHidden = hidden;
}
// A row's backgrounds: one gradient of hard stops.
function drawBackground(model, row) {
  const stops = [];
  for (let column = 0, start = 0; column <= COLUMNS; column++) {
    const i = row * COLUMNS + column;
    if (column === COLUMNS || (column > start && (model[2 * i + 1] ^ model[2 * i - 1]) & BACKGROUND)) {
      stops.push(`${PALETTE[(model[2 * (i - 1) + 1] & BACKGROUND) >> BACKGROUND_SHIFT]} ${start * 100 / COLUMNS}% ${column * 100 / COLUMNS}%`);
      start = column;
    }
  }
  const background = `linear-gradient(90deg,${stops.join(",")})`;
  if (background !== rowBackground[row]) rowBoxes[row].style.background = rowBackground[row] = background;
}
// Brings the page up to date with the model: the module gives the runs of
// cells that changed since the page last drew (a count, then each run's
// row, first column and length), which are drawn, and the backgrounds of
// each row a run is on.
function draw() {
  const model = new Uint8Array(memory.buffer, exports.pagina_screen(), CELLS * 2 + 2);
  const changes = exports.pagina_changed_runs();
  const runs = new Uint8Array(memory.buffer, changes + 4, new Uint32Array(memory.buffer, changes, 1)[0] * 3);
  for (let r = 0; r < runs.length; r += 3) {
    for (let column = runs[r + 1]; column < runs[r + 1] + runs[r + 2]; column++) drawCell(model, runs[r], column);
    // After the last run of its row (past the last run, undefined).
    if (runs[r + 3] !== runs[r]) drawBackground(model, runs[r]);
  }
  const cursorRow = model[CELLS * 2], cursorColumn = model[CELLS * 2 + 1];
  const visible = cursorRow < ROWS && cursorColumn < COLUMNS;
  cursorBox.style.display = visible ? "" : "none";
  if (visible) {
    cursorBox.style.transform = `translate(calc(${cursorColumn}*var(--w)), calc(${cursorRow + 1}*var(--h) - 3*var(--ch)))`;
    cursorBox.style.background = PALETTE[model[2 * (cursorRow * COLUMNS + cursorColumn) + 1] & FOREGROUND];
  }
}
// The width (or another side) of a data element (which has no style of its
// own), outside the screen, with one style set and a text.
function probeWidth(name, value, text, side = "width") {
  const probe = document.body.appendChild(document.createElement("data"));
  probe.style[name] = value;
  probe.append(text);
  const width = probe.getBoundingClientRect()[side];
  probe.remove();
  return width;
}
// The advance of the screen's font at a size, measured once a size.
const advances = {};
const advance = size => advances[size] ||= probeWidth("fontSize", size + "px", "0".repeat(COLUMNS)) / COLUMNS;
// The layout's pixel in CSS pixels. Chromium's layout works in 64ths of
// it: one and a half 64ths of a device pixel come out as no whole number of
// 64ths of a CSS pixel only where it is the device pixel. Firefox's works
// in 60ths of a CSS pixel, which hold a device pixel only where it is a
// whole number of them. A device pixel of whole CSS pixels serves either way.
const whole = n => Math.abs(n - Math.round(n)) < 0.01;
const layoutPixel = ratio => {
  const probe = probeWidth("paddingLeft", 1.5 / 64 / ratio + "px", "");
  return !whole(probe * 64) && (!whole(probe * 60) || whole(60 / ratio)) || whole(1 / ratio) ? 1 / ratio : 1;
};
const openingRatio = devicePixelRatio;
// Scales the screen to the window: as large as fits, a cell 9 by 16 and a
// whole number of device pixels wide, and as much larger as the browser
// has been zoomed since the page opened (the page then scrolls). Every
// length of the screen is a whole number of device pixels and of the
// layout's pixels, which the layout holds exactly: where the layout works
// in device pixels (under a screen's own ratio and browser zoom) a length
// of n device pixels is n/ratio CSS pixels; where it works in CSS pixels
// (under an emulated ratio) it is n CSS pixels, and the screen is scaled
// down by the ratio from its corner. The corner is moved onto a device
// pixel, so that every cell, line and block lies on whole device pixels.
// The margins give the page the room of the screen as shown. The font's
// advance is made the cell's width with letter spacing, so that every row
// keeps the grid.
function fit() {
  // A screen kept out of the layout is measured when it is shown.
  fitPending = root.classList.contains("tv");
  if (fitPending) return;
  const ratio = devicePixelRatio, zoom = Math.max(1, ratio / openingRatio), style = screenBox.style;
  // In landscape the touch bar stands beside the screen, else below it.
  const side = touchBar.classList.contains("on") && innerWidth > innerHeight;
  root.classList.toggle("side", side);
  const [width, height] = fittedCell(titleBar.offsetHeight + againBar.offsetHeight + (side ? 0 : touchBar.offsetHeight),
    side ? touchBar.offsetWidth : 0, zoom, ratio);
  fontHeight ||= probeWidth("fontSize", "100px", "_", "height") / 100;
  const pixel = layoutPixel(ratio), line = Math.max(1, Math.round(height / 16));
  const size = Math.min(width * 100 / advance(100), (height - 1) / fontHeight) * pixel;
  cell = [width / ratio, height / ratio];
  root.classList.toggle("zoomed", zoom > 1);
  style.fontSize = size + "px";
  style.letterSpacing = width * pixel - advance(size) + "px";
  const sizes = {"--w": width, "--h": height, "--lw": line, "--x0": (width - line) / 2, "--y0": (height - line) / 2,
    "--x2": width / 2, "--y2": height / 2, "--ch": height / 16, "--o": 3 * ratio};
  for (const name in sizes) style.setProperty(name, Math.round(sizes[name]) * pixel + "px");
  // The right and bottom margins take back what the scale leaves.
  style.margin = `4px ${4 - COLUMNS * (width * pixel - cell[0])}px ${4 - ROWS * (height * pixel - cell[1])}px 4px`;
  snapCorner(ratio, pixel);
  if (field.classList.contains("on")) placeField();
}
// A cell's width and height in device pixels: as large as the window
// leaves beside the bars' height and width, with room for the focus outline
// on every side, 9 by 16, at least 1 wide, then zoomed.
function fittedCell(bars, beside, zoom, ratio) {
  const width = Math.max(1, Math.floor(Math.min((innerWidth - beside - 16) / COLUMNS,
    (innerHeight - bars - 16) / ROWS * 9 / 16) * zoom * ratio));
  return [width, Math.round(width * 16 / 9)];
}
// Scales the screen from layout pixels to device pixels with its corner on
// a device pixel. A scaled screen is painted at its layout place rounded to
// the layout's whole pixels, so the corner is first moved onto one, then
// onto a device pixel by a translation before the scale.
function snapCorner(ratio, pixel) {
  const style = screenBox.style, scale = style.transform = `scale(${1 / ratio / pixel})`;
  style.left = style.top = "";
  const {left, top} = screenBox.getBoundingClientRect(), at = [left, top].map(a => Math.round(a / pixel) * pixel);
  style.left = at[0] - left + "px";
  style.top = at[1] - top + "px";
  style.transform = `translate(${at.map(a => Math.round(a * ratio) / ratio - a + "px")}) ` + scale;
}

// ---- Blinking --------------------------------------------------------------
// The cursor blinks every 16 frames of the PC's 70 Hz and blinking text every
// 32: a class on the screen changes about four times a second, and not at
// all in a hidden tab, in the text view or when the reader asks for less
// motion (the text and the cursor then show steady).
const lessMotion = matchMedia("(prefers-reduced-motion: reduce)");
function blink() {
  blinkPhase = (blinkPhase + 1) & 3;
  screenBox.classList.toggle("uh", (blinkPhase & 1) === 1);
  screenBox.classList.toggle("kh", blinkPhase >= 2);
}
function setBlinking() {
  clearInterval(blinkTimer);
  blinkTimer = 0;
  blinkPhase = 0;
  screenBox.classList.remove("uh", "kh");
  if (!document.hidden && !lessMotion.matches && !textView) blinkTimer = setInterval(blink, 229);
}

// ---- Running the viewer ----------------------------------------------------
// The module suspends the viewer while it waits for a key (asyncify): its
// calls are unwound into suspended-stack memory and rewound with the key.
const queue = [];
const api = {
  ready: new Promise((resolve, reject) => {
    markReady = resolve;
    markFailed = reject;
  }),
  // The screen as the model holds it: 25 rows of 80 [byte, attribute].
  cells() {
    const model = new Uint8Array(memory.buffer, exports.pagina_screen(), CELLS * 2);
    return Array.from({length: ROWS}, (_, r) => Array.from({length: COLUMNS}, (_, c) => modelCell(model, r, c)));
  },
  cursor() {
    const model = new Uint8Array(memory.buffer, exports.pagina_screen() + CELLS * 2, 2);
    return [model[0], model[1]];
  },
  get ended() { return ended; },
  // How many times the viewer has waited for a key with none pending.
  get waits() { return waits; },
};
api.ready.catch(() => {});
window.pagina = Object.freeze(api);

function waitKey() {
  if (state === REWINDING) {
    exports.asyncify_stop_rewind();
    state = RUNNING;
    return resumeKey;
  }
  if (queue.length) return lastKey = queue.shift();
  if (lineToGo >= 0) exports.pagina_go_to_line(lineToGo);
  lineToGo = -1;
  showWaiting();
  exports.asyncify_start_unwind(suspendedStack);
  state = UNWINDING;
  return 0;
}
// The viewer waits for a key with none pending: the page shows its frame.
function showWaiting() {
  showFrame();
  waits++;
}
// Puts a line on top as N would, with any number of digits, while the
// viewer waits at its key map: at once when it is suspended there, else
// (at the start) when it first waits.
function goToLine(number) {
  if (ended || prompt) return;
  if (!suspended) {
    lineToGo = number;
    return;
  }
  exports.pagina_go_to_line(number);
  showWaiting();
}
function showFrame() {
  // The first frame is fitted to the page as it then stands, before the
  // module's cells take the written ones' place (so that they are laid out
  // once).
  if (fitPending || markReady) fit();
  if (markReady) takeOver();
  draw();
  const top = exports.pagina_top_line();
  if (shownTop >= 0 && top !== shownTop && !ended && !textView) followTopLine(top);
  shownTop = top;
  showPrompt();
  if (markReady) {
    if (!textView) screenBox.focus({preventScroll: true});
    markReady();
    markReady = null;
  }
}
// The address names the top line, soon after the reader stops moving; an
// address set otherwise cancels the one still to come. So does the reader
// going elsewhere meanwhile (Back, a link, a typed address): the entry of
// history then shown is not the one to rename, and its own address is
// what its hashchange, still to come, is read by.
function followTopLine(top) {
  clearTimeout(addressTimer);
  const from = location.href;
  addressTimer = setTimeout(() => {
    if (location.href === from) history.replaceState(null, "", "#L" + (top + 1));
  }, 100);
}
function setAddress(hash) {
  clearTimeout(addressTimer);
  history.replaceState(null, "", hash);
}
// Runs the viewer until it waits for a key or quits.
function run() {
  if (suspended) {
    resumeKey = lastKey = queue.shift();
    suspended = false;
    state = REWINDING;
    exports.asyncify_start_rewind(suspendedStack);
  }
  exports.pagina_run();
  if (state === UNWINDING) {
    exports.asyncify_stop_unwind();
    state = RUNNING;
    suspended = true;
    return;
  }
  ended = true;
  showFrame();
  say("The viewer has quit.");
  againBar.classList.add("on");
  fit();
  byId("r").focus();
}
function press(...keys) {
  if (ended) return;
  queue.push(...keys);
  if (suspended) run();
}
function readAgain() {
  if (!ended) return;
  ended = false;
  againBar.classList.remove("on");
  fit();
  screenBox.focus();
  exports.pagina_start();
  run();
}

// ---- Prompts and speech ----------------------------------------------------
// While the viewer edits a prompt's field (the cursor is off its resting
// place, row 24 column 79), a labelled text field lies over it: its value
// is the field's text and its caret the cursor, so that speech and braille
// read and follow it; its keys go to the viewer's field editor. Row and Col,
// prompts and a search that stays in place are said in a live region.
function say(text) {
  spoken.textContent = text;
}
function modelCell(model, row, column) {
  return [model[2 * (row * COLUMNS + column)], model[2 * (row * COLUMNS + column) + 1]];
}
const rowText = (model, row, from, to) => Array.from({length: to - from}, (_, i) => GLYPHS[modelCell(model, row, from + i)[0]]).join("");
// The prompt's field on the screen: its row, first and end column, and its
// label (the prompt's words before it), or null in the main loop.
function promptOnScreen() {
  const model = new Uint8Array(memory.buffer, exports.pagina_screen(), CELLS * 2 + 2);
  const row = model[CELLS * 2];
  let column = model[CELLS * 2 + 1];
  if (ended || row >= ROWS || column >= COLUMNS || (row === ROWS - 1 && column === COLUMNS - 1)) return null;
  if (modelCell(model, row, column)[1] !== FIELD_ATTR && column > 0) column--;
  if (modelCell(model, row, column)[1] !== FIELD_ATTR) return null;
  let first = column, end = column;
  while (first > 0 && modelCell(model, row, first - 1)[1] === FIELD_ATTR) first--;
  while (end < COLUMNS && modelCell(model, row, end)[1] === FIELD_ATTR) end++;
  const words = [];
  // A prompt in the page area keeps its words on the rows above too.
  for (let above = row < ROWS - 1 ? Math.max(1, row - 2) : row; above < row; above++) words.push(rowText(model, above, 0, COLUMNS));
  words.push(rowText(model, row, 0, first));
  return {row, first, end, caret: model[CELLS * 2 + 1] - first, text: rowText(model, row, first, end).trimEnd(),
    label: words.map(w => w.trim()).filter(w => w).join(" ") || "Prompt"};
}
function placeField() {
  field.style.left = `calc(${prompt.first}*var(--w))`;
  field.style.top = `calc(${prompt.row}*var(--h))`;
  field.style.width = `calc(${prompt.end - prompt.first}*var(--w))`;
}
// Row and Col while the status row shows them: the viewer's own numbers,
// of which the row shows the last four and three digits.
function statusPlace() {
  const model = new Uint8Array(memory.buffer, exports.pagina_screen(), CELLS * 2);
  if (!/^Row=\d+,Col=\d+/.test(rowText(model, ROWS - 1, 63, 79))) return "";
  return `Row ${exports.pagina_top_line() + 1}, Col ${exports.pagina_column_offset() + 1}`;
}
function showPrompt() {
  const was = prompt;
  prompt = promptOnScreen();
  if (prompt) {
    if (!was) {
      promptPlace = lastPlace;
      printed = null;
    }
    field.ariaLabel = prompt.label;
    field.value = prompt.text;
    placeField();
    field.classList.add("on");
    if (!was) {
      say(prompt.label);
      if (document.activeElement === screenBox || document.activeElement === document.body) field.focus();
    }
    const caret = Math.min(prompt.caret, prompt.text.length);
    field.setSelectionRange(caret, caret);
    return;
  }
  field.classList.remove("on");
  if (document.activeElement === field) screenBox.focus();
  const place = statusPlace();
  if (ended || !place) return;
  const scan = lastKey >> 8;
  const searched = SEARCH_SCANS.includes(scan);
  if (was) say(promptOutcome(was, place));
  else if (searched && place === lastPlace) say("Not found; " + place);
  else if (place !== lastPlace) say(place);
  lastPlace = place;
}

// What a closed prompt did, with the place: the print saved or sent, a
// cancel, a find or print that came to nothing.
function promptOutcome(was, place) {
  if (printed) return (printed.printer ? "Sent to the printer" : `Saved under ${printed.name}`) + "; " + place;
  if (lastKey === NAMED.Escape[0]) return "Cancelled; " + place;
  if (place !== promptPlace) return place;
  if (/print/.test(was.label)) return "Nothing printed; " + place;
  return (/string/.test(was.label) ? "Not found; " : "") + place;
}

// ---- Keys ------------------------------------------------------------------
// PC scan and character codes (US layout) of the keys the page takes, made
// from the project's table: two bytes a code, four codes a key (alone, with
// Shift, with Ctrl, with Alt; 0 where the BIOS gives none): the named keys
// in NAMED_ORDER and the keypad's other keys; the keypad's digits and point,
// each with Num Lock off and on; printable ASCII from 0x20 on, the first
// code the character as typed. The table comes packed with the module, in
// front of it (readKeyboard).
const pcCode = (index, form) => PC_KEYBOARD[8 * index + 2 * form] << 8 | PC_KEYBOARD[8 * index + 2 * form + 1];
const key = (scan, character) => scan << 8 | character;
// The main loop's keys (made from the project's key table): the touch
// bar's buttons, three words each (label, the browser's key it presses,
// the key's name), and the scan codes of the keys that search at once.
const TOUCH_BAR = "@TOUCH_BAR@".split(" ");
const SEARCH_SCANS = "@SEARCH_SCANS@".split(" ").map(Number);
const NAMED_ORDER = ["ArrowUp", "ArrowDown", "ArrowRight", "ArrowLeft", "Home", "End", "PageUp", "PageDown",
  "Insert", "Delete", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
  "Tab", "Enter", "Backspace", "Escape"];
const NAMED = {};
const KEYPAD_NAMED = {NumpadMultiply: 27, NumpadSubtract: 28, NumpadAdd: 29, NumpadDivide: 30, NumpadEnter: 31};
const KEYPAD = ["Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7",
  "Numpad8", "Numpad9", "NumpadDecimal"];
const KEYPAD_AT = 32, CHARACTERS_AT = KEYPAD_AT + 2 * KEYPAD.length, KEYBOARD_BYTES = 8 * (CHARACTERS_AT + 95);
const ASCII_SCAN = [];
function readKeyboard(table) {
  PC_KEYBOARD = table;
  NAMED_ORDER.forEach((name, i) => { NAMED[name] = [0, 1, 2, 3].map(form => pcCode(i, form)); });
  for (let i = 0; i < 95; i++) ASCII_SCAN[i] = pcCode(CHARACTERS_AT + i, 0) >> 8;
}
const given = code => code === 0 ? -1 : code;
const BYTE_OF = new Map();
for (let b = 0x80; b < 256; b++) BYTE_OF.set(GLYPHS[b], b);

// The PC key of a keyboard event, or -1 for one the viewer does not take.
function pcKey(e) {
  const alt = e.altKey && !e.getModifierState("AltGraph");
  const ctrl = e.ctrlKey && !e.getModifierState("AltGraph");
  const form = alt ? 3 : ctrl ? 2 : e.shiftKey ? 1 : 0;
  if (e.metaKey || e.isComposing) return -1;
  // The keypad: its digit where the browser gives one (Num Lock on, or
  // off with Shift), else the movement key; with Ctrl or Alt, their codes.
  const pad = KEYPAD.indexOf(e.code);
  if (pad >= 0) return given(pcCode(KEYPAD_AT + 2 * pad + (/^[0-9.]$/.test(e.key) ? 1 : 0), form > 1 ? form : 0));
  if (e.code in KEYPAD_NAMED) return given(pcCode(KEYPAD_NAMED[e.code], form));
  if (e.key in NAMED) return given(NAMED[e.key][form]);
  if ([...e.key].length !== 1) return -1;
  const c = e.key.codePointAt(0);
  if (!alt && !ctrl) return typedKey(e.key);
  return c >= 0x20 && c < 0x7F ? given(pcCode(CHARACTERS_AT + c - 0x20, form)) : -1;
}
// A typed character: printable ASCII with its key's scan code, another
// character with a code page 437 byte with scan code 0; -1 for the rest.
function typedKey(character) {
  const c = character.codePointAt(0);
  if (c >= 0x20 && c < 0x7F) return key(ASCII_SCAN[c - 0x20], c);
  return BYTE_OF.has(character) ? key(0, BYTE_OF.get(character)) : -1;
}
// Alt+V switches between the screen and the text view.
const isViewKey = e => e.altKey && !e.ctrlKey && !e.metaKey && e.code === "KeyV";
function onKey(e) {
  if (isViewKey(e)) {
    e.preventDefault();
    showTextView(!textView);
    return;
  }
  if (textView) return;
  if (ended) {
    if (e.key === "Enter" && e.target === document.body) readAgain();
    return;
  }
  // Ctrl with a letter is the browser's (Ctrl+F its find, Ctrl+T and Ctrl+N
  // its tabs and windows); Ctrl+Insert copies while text is selected; Ctrl
  // with minus zooms; a button keeps Enter and Space.
  if (e.ctrlKey && !e.altKey && /^Key[A-Z]$/.test(e.code)) return;
  if (e.ctrlKey && e.key === "Insert" && String(getSelection())) return;
  if (e.ctrlKey && e.code === "Minus") return;
  if (e.target.tagName === "BUTTON" && (e.key === "Enter" || e.key === " ")) return;
  const k = pcKey(e);
  // Every key the viewer does not act on where it waits is the browser's.
  if (k < 0 || !exports.pagina_takes_key(k, !!prompt)) return;
  e.preventDefault();
  press(k);
}
// The wheel: three lines a notch (100 pixels, 3 lines or a page).
function onWheel(e) {
  if (e.ctrlKey || textView) return;  // the browser's zoom, the text view's scrolling
  e.preventDefault();
  wheelRest += e.deltaY * [0.01, 1 / 3, 1][e.deltaMode];
  const notches = Math.trunc(wheelRest);
  wheelRest -= notches;
  for (let i = 0; i < Math.abs(notches) * 3; i++) press(notches < 0 ? NAMED.ArrowUp[0] : NAMED.ArrowDown[0]);
}
// A finger on the screen: a vertical swipe scrolls a line a cell's height,
// a horizontal one pans 20 columns (Left, Right) each 10 cells' width.
function onTouchStart(e) {
  showTouchBar();
  touchAt = e.touches.length === 1 ? [e.touches[0].clientX, e.touches[0].clientY] : null;
  touchAxis = "";
}
function onTouchMove(e) {
  if (!touchAt || e.touches.length !== 1 || textView) return;
  const [w, h] = cell;
  const dx = e.touches[0].clientX - touchAt[0], dy = e.touches[0].clientY - touchAt[1];
  if (!touchAxis && Math.max(Math.abs(dx), Math.abs(dy)) > w) touchAxis = Math.abs(dx) > Math.abs(dy) ? "x" : "y";
  const step = touchAxis === "x" ? 10 * w : h, moved = touchAxis === "x" ? dx : dy;
  const steps = Math.trunc(moved / step);
  if (!touchAxis || !steps) return;
  e.preventDefault();
  touchAt[touchAxis === "x" ? 0 : 1] += steps * step;
  const key = touchAxis === "x" ? (steps < 0 ? NAMED.ArrowRight : NAMED.ArrowLeft) : (steps < 0 ? NAMED.ArrowDown : NAMED.ArrowUp);
  press(...Array(Math.abs(steps)).fill(key[0]));
}
function showTouchBar() {
  if (touchBar.classList.contains("on")) return;
  touchBar.classList.add("on");
  fit();
}

// ---- Print -----------------------------------------------------------------
const outputs = new Map();
function textOf(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    text += b === 0x0A ? "\n" : b === 0x0D ? "" : b === 0x09 ? "\t" : b === 0x0C ? "\f" : GLYPHS[b];
  }
  return text;
}
const imports = {pagina: {
  wait_key: waitKey,
  open_output(name, length, printer) {
    outputs.set(nextHandle, {name: textOf(new Uint8Array(memory.buffer, name, length)), printer, parts: []});
    return nextHandle++;
  },
  write_output(handle, bytes, count) {
    const output = outputs.get(handle);
    if (output) output.parts.push(new Uint8Array(memory.buffer, bytes, count).slice());
  },
  close_output(handle) {
    const output = outputs.get(handle);
    outputs.delete(handle);
    if (!output) return;
    printed = output;
    const blob = new Blob(output.parts, {type: "application/octet-stream"});
    // After the viewer has redrawn and waits again.
    setTimeout(() => output.printer ? printText(blob) : download(blob, output.name), 0);
  },
}};
function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
// The printer's text is printed alone; the browser's own print gives the
// text view.
async function printText(blob) {
  byId("p").textContent = textOf(new Uint8Array(await blob.arrayBuffer()));
  root.classList.add("lpt");
  print();
}
addEventListener("afterprint", () => root.classList.remove("lpt"));

// ---- The text view ---------------------------------------------------------
// The document's lines as text, which the browser finds, selects, copies,
// zooms, reflows, prints and reads out. It opens at the screen's top line,
// and the screen comes back at the text view's first line in sight.
const viewButton = byId("x");
function firstLineInSight() {
  const lines = textLines.children;
  let low = 0, high = lines.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (lines[middle].getBoundingClientRect().bottom > 1) high = middle;
    else low = middle + 1;
  }
  return low;
}
// Switches views; the screen comes back at the line given, by default the
// text view's first in sight.
function showTextView(on, line = on ? shownTop : firstLineInSight()) {
  if (on === textView || !exports) return;
  textView = on;
  root.classList.toggle("tv", on);
  viewButton.textContent = on ? "Screen (Alt+V)" : "Text view (Alt+V)";
  setBlinking();
  if (on) {
    // At the document's top the page's top, with the title bar.
    const shown = textLines.children[line];
    if (shown && line > 0) shown.scrollIntoView({block: "start"});
    else scrollTo(0, 0);
    setAddress("#text");
    textBox.focus({preventScroll: true});
    say("Text view");
    return;
  }
  fit();
  screenBox.focus({preventScroll: true});
  setAddress("#L" + (line + 1));
  // The viewer goes to that line as N would, unless a prompt is open.
  if (line !== shownTop && line < textLines.children.length) goToLine(line + 1);
  say("Screen");
}

// ---- Start -----------------------------------------------------------------
function fromBase64(text) {
  const binary = atob(text), bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
async function start() {
  // The keyboard's table, the glyphs' arms and the module inflate, and the
  // module compiles, while the page builds the screen's cells.
  const packed = new Blob([fromBase64(MODULE)]);
  const compiled = new Response(packed.stream().pipeThrough(new DecompressionStream("deflate-raw")))
    .arrayBuffer().then(bytes => {
      readKeyboard(new Uint8Array(bytes, 0, KEYBOARD_BYTES));
      ARMS = new Uint8Array(bytes, KEYBOARD_BYTES, 160);
      return new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array(bytes, KEYBOARD_BYTES + 160)), imports);
    });
  buildScreen();
  if (!textLines) readTextView();
  let image = null;
  try {
    image = fromBase64(byId("d").textContent.trim());
  } catch (error) {
    image = null;
  }
  let instance = null;
  try {
    instance = await compiled;
  } catch (error) {
    textOnly();
    return;
  }
  exports = instance.exports;
  // The drawn glyphs' rules come with the module's cells.
  adopt(drawnGlyphRules());
  memory = exports.memory;
  if (!image || image.length < +"@SLOT_LEAST@" || image.length > exports.pagina_slot_size()) {
    screenBox.textContent = "No document image in this page.";
    markFailed(new Error("no document image"));
    return;
  }
  new Uint8Array(memory.buffer, exports.pagina_slot(), image.length).set(image);
  suspendedStack = exports.pagina_suspended_stack();
  addEventListener("keydown", onKey);
  addEventListener("wheel", onWheel, {passive: false});
  addEventListener("resize", fit);
  addEventListener("touchstart", onTouchStart, {passive: true});
  screenBox.addEventListener("touchmove", onTouchMove, {passive: false});
  lessMotion.addEventListener("change", setBlinking);
  document.addEventListener("visibilitychange", setBlinking);
  if (matchMedia("(pointer: coarse)").matches) showTouchBar();
  // The touch bar (TOUCH_BAR): each button's label, the key it presses, the key's name.
  for (let i = 0; i < TOUCH_BAR.length; i += 3) {
    const [label, pressed, name] = TOUCH_BAR.slice(i, i + 3);
    const button = document.createElement("button"), code = NAMED[pressed] ? NAMED[pressed][0] : typedKey(pressed);
    button.textContent = label;
    if (name !== label) button.ariaLabel = name;
    button.addEventListener("click", () => {
      button.blur();
      press(code);
    });
    touchBar.appendChild(button);
  }
  // Typing on a touch screen's own keyboard: the field stays empty, what is
  // typed into it becomes keys. A prompt's field takes typing so too.
  const typing = document.createElement("input");
  typing.placeholder = "type";
  typing.ariaLabel = "Type into the viewer";
  typing.autocomplete = "off";
  for (const input of [typing, field]) input.addEventListener("beforeinput", typedInput);
  touchBar.appendChild(typing);
  byId("r").addEventListener("click", readAgain);
  viewButton.addEventListener("click", () => showTextView(!textView));
  textBox.tabIndex = -1;
  setBlinking();
  // A link to a place: #L120 as N 120 Enter, #F3 as F3; #text opens the
  // text view.
  const [, line, anchor] = placeOf(location.hash) || [];
  if (line) goToLine(Number(line));
  if (anchor) queue.push(NAMED["F" + anchor][0]);
  exports.pagina_start();
  run();
  if (root.classList.contains("tv")) showTextView(true);
  addEventListener("hashchange", followAddress);
}
const placeOf = hash => /^#(?:L([0-9]{1,5})|F(10|[1-9]))$/.exec(hash);
// The address changed on an open page (typed, a link in the page, Back or
// Forward): the page goes where a start at it would, from the screen with
// no prompt open; an address with no place (the page's first) is the
// document's top. Other fragments are ignored.
function followAddress() {
  const hash = location.hash, [, line, anchor] = placeOf(hash) || [];
  if (hash === "#text") return showTextView(true);
  if (hash && !line && !anchor) return;
  if (prompt) press(NAMED.Escape[0]);
  if (line) {
    if (textView) showTextView(false, Number(line) - 1);
    else goToLine(Number(line));
    return;
  }
  showTextView(false, shownTop);
  press(NAMED.Home[0], ...anchor ? [NAMED["F" + anchor][0]] : []);
}
// Without WebAssembly (turned off, or refused here) the screen cannot run:
// the page says so and shows the text view, which needs none.
function textOnly() {
  root.classList.add("tv", "nw");
  const note = document.createElement("p");
  note.textContent = "The screen needs WebAssembly, which this browser does not run; this is the document's text.";
  textBox.prepend(note);
  scrollTo(0, 0);
  markFailed(new Error("no WebAssembly"));
}
function typedInput(e) {
  e.preventDefault();
  if (e.inputType.startsWith("delete")) press(NAMED.Backspace[0]);
  if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") press(NAMED.Enter[0]);
  for (const character of e.inputType === "insertText" && e.data ? e.data : "") {
    const k = character === "\n" || character === "\r" ? NAMED.Enter[0] : typedKey(character);
    if (k >= 0) press(k);
  }
}
// The page paints with the screen it was written with (the viewer's first,
// made by the builder); the module starts once that is on screen (in a tab
// opened hidden, once it is shown).
addRules();
// Where the screen's cell would be under 7 CSS pixels wide (fittedCell's
// arithmetic: the width less 16, and on a touch screen in landscape less
// the bar's 196 beside the screen, over 80 columns; the height less the
// title bar's 24 and 16 over 25 rows at 9 by 16), 80 columns cannot be
// read: the page opens in the text view, the screen a button away. A media
// query reads the window's size without laying the page out.
const NARROW = "(max-width:575.9px),(max-height:351px),(pointer:coarse) and (orientation:landscape) and (max-width:771.9px)";
if (location.hash === "#text" || matchMedia(NARROW).matches) {
  root.classList.add("tv");
  readTextView();
}
// Until fit() measures the page, the written screen has the size fit()
// will give it, from the window alone and the title bar's 24 pixels (its
// 14 px type at 1.6 and its button's border, as the style sets them), in
// CSS pixels, its grid kept by the letter spacing: so the page paints it
// without measuring anything first. It is fittedCell's arithmetic in the
// style's own terms (the width less 16 pixels of room over the columns; the
// height less 40 over the rows, at 9 by 16), since the window's size read
// in script would lay the page out before it is all there. Its type is no
// taller than the cell less a device pixel, as fit() makes it, for the
// screen's first font, whose glyph box is 1.17 ems.
{
  const pixel = 1 / devicePixelRatio + "px";
  screenBox.style.cssText = `--w:round(down,min(100vw/${COLUMNS} - .2px,(100vh - 40px)*${9 / 16 / ROWS}),${pixel});` +
    `--h:round(var(--w)*16/9,${pixel});font-size:min(var(--w)/.6,(var(--h) - ${pixel})/1.17);letter-spacing:calc(var(--w) - 1ch)`;
}
requestAnimationFrame(() => setTimeout(start));
})();
