// The web viewer's page script: it runs the viewer's module, shows its
// screen model as DOM text, turns keyboard, wheel and touch input into PC
// keys, and hands printed text to a download or the print dialog.
(() => {
"use strict";
// Code page 437: the glyph of each byte (made from the project's table).
const GLYPHS = "@GLYPHS@";
const MODULE = "@MODULE@";
// The PC's colours (made from the project's table): the VGA colour of each
// PC colour 0-15, and the attribute's fields: foreground (bits 0-3),
// background (bits 4-6, BACKGROUND_SHIFT up) and blink (bit 7).
const PALETTE = "@PALETTE@".split(" ");
const [FOREGROUND, BACKGROUND, BACKGROUND_SHIFT, BLINK] = "@ATTRIBUTE_FIELDS@".split(" ").map(Number);
const ROWS = 25, COLUMNS = 80, CELLS = ROWS * COLUMNS;
const byId = id => document.getElementById(id);
const screenBox = byId("s"), cursorBox = byId("u"), againBar = byId("a"), touchBar = byId("t");
const sheet = document.styleSheets[0];

// ---- Drawn glyphs ----------------------------------------------------------
// Box drawing (B3-DA), blocks (DB-DF) and shades (B0-B2) are drawn as
// backgrounds of exactly one cell, so that they join across cells and rows;
// the character stays in the text, transparent, for copy and find.
// Arms of B3-DA (made from the project's table): up, down, left, right;
// 1 single line, 2 double.
const ARMS = "@BOX_ARMS@".split(" ");
const at = (cell, lines) => `calc(${cell}*var(--w) + ${lines}*var(--lw))`;
const atY = (cell, lines) => `calc(${cell}*var(--h) + ${lines}*var(--lw))`;
// Lengths of arms that reach the right or bottom edge: one pixel more, into
// the neighbour's cell.
const toRight = lines => `calc(0.5*var(--w) + ${lines}*var(--lw) + 1px)`;
const toBottom = lines => `calc(0.5*var(--h) + ${lines}*var(--lw) + 1px)`;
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
  for (const [k, e] of bars(u, d, l, r)) out.push(layer(at(0.5, k - 0.5), "0px", "var(--lw)", atY(0.5, e)));
  for (const [k, e] of bars(d, u, l, r)) out.push(layer(at(0.5, k - 0.5), atY(0.5, -e), "var(--lw)", toBottom(e)));
  for (const [k, e] of bars(l, r, u, d)) out.push(layer("0px", atY(0.5, k - 0.5), at(0.5, e), "var(--lw)"));
  for (const [k, e] of bars(r, l, u, d)) out.push(layer(at(0.5, -e), atY(0.5, k - 0.5), toRight(e), "var(--lw)"));
  return out.join(",");
}
function drawnGlyphRules() {
  const solid = (x, y, w, h) => layer(x, y, w, h);
  // Shades are see-through: they take the cell alone, not the neighbour's pixel.
  const shade = p => `linear-gradient(color-mix(in srgb,currentColor ${p}%,transparent) 0 0) 0 0/var(--w) var(--h) no-repeat`;
  const rules = {0xB0: shade(25), 0xB1: shade(50), 0xB2: shade(75),
    0xDB: solid("0px", "0px", "100%", "100%"), 0xDC: solid("0px", "100%", "100%", "50%"),
    0xDD: solid("0px", "0px", "50%", "100%"), 0xDE: solid("100%", "0px", "50%", "100%"),
    0xDF: solid("0px", "0px", "100%", "50%")};
  for (let b = 0xB3; b <= 0xDA; b++) {
    rules[b] = boxLayers([...ARMS[b - 0xB3]].map(Number));
  }
  for (const b in rules) sheet.insertRule(`#s .x${b}{background:${rules[b]}}`, sheet.cssRules.length);
}
const isDrawn = b => b >= 0xB0 && b <= 0xDF;

// ---- The screen ------------------------------------------------------------
const rowBoxes = [], cellBoxes = [], cellTexts = [];
const shownByte = new Int16Array(CELLS).fill(-1), shownAttr = new Int16Array(CELLS).fill(-1);
const rowBackground = [];
function buildScreen() {
  for (let f = 0; f < PALETTE.length; f++) sheet.insertRule(`#s .f${f}{color:${PALETTE[f]}}`, sheet.cssRules.length);
  drawnGlyphRules();
  const row = "<div>" + "<span> </span>".repeat(COLUMNS) + "</div>";
  cursorBox.insertAdjacentHTML("beforebegin", row.repeat(ROWS));
  for (const box of screenBox.children) {
    if (box === cursorBox) continue;
    rowBoxes.push(box);
    rowBackground.push("");
    for (const cell of box.children) {
      cellBoxes.push(cell);
      cellTexts.push(cell.firstChild);
    }
  }
}
// Brings the page up to date with the model: only changed cells, and a
// row's backgrounds (one gradient of hard stops) when one of them changed.
function draw() {
  const model = new Uint8Array(memory.buffer, exports.pagina_screen(), CELLS * 2 + 2);
  for (let row = 0; row < ROWS; row++) {
    let backgroundChanged = false;
    for (let column = 0; column < COLUMNS; column++) {
      const i = row * COLUMNS + column, byte = model[2 * i], attr = model[2 * i + 1];
      if (byte === shownByte[i] && attr === shownAttr[i]) continue;
      if ((attr ^ shownAttr[i]) & BACKGROUND || shownAttr[i] < 0) backgroundChanged = true;
      if (byte !== shownByte[i]) cellTexts[i].data = GLYPHS[byte];
      if (attr !== shownAttr[i] || isDrawn(byte) || isDrawn(shownByte[i])) {
        cellBoxes[i].className = "f" + (attr & FOREGROUND) + (attr & BLINK ? " k" : "") + (isDrawn(byte) ? " g x" + byte : "");
      }
      shownByte[i] = byte;
      shownAttr[i] = attr;
    }
    if (backgroundChanged) {
      const stops = [];
      for (let column = 0, start = 0; column <= COLUMNS; column++) {
        const i = row * COLUMNS + column;
        if (column === COLUMNS || (column > start && (model[2 * i + 1] ^ model[2 * i - 1]) & BACKGROUND)) {
          stops.push(`${PALETTE[(model[2 * (i - 1) + 1] & BACKGROUND) >> BACKGROUND_SHIFT]} calc(${start}*var(--w)) calc(${column}*var(--w))`);
          start = column;
        }
      }
      const background = `linear-gradient(90deg,${stops.join(",")})`;
      if (background !== rowBackground[row]) rowBoxes[row].style.background = rowBackground[row] = background;
    }
  }
  const cursorRow = model[CELLS * 2], cursorColumn = model[CELLS * 2 + 1];
  const visible = cursorRow < ROWS && cursorColumn < COLUMNS;
  cursorBox.style.display = visible ? "" : "none";
  if (visible) {
    cursorBox.style.transform = `translate(calc(${cursorColumn}*var(--w)), calc(${cursorRow + 1}*var(--h) - 150%))`;
    cursorBox.style.background = PALETTE[model[2 * (cursorRow * COLUMNS + cursorColumn) + 1] & FOREGROUND];
  }
}
// Scales the screen to the window: as large as fits, a cell 9 by 16 and a
// whole number of device pixels wide. The font's advance is made the cell's
// width exactly with letter spacing, so that every row keeps the grid.
function advance() {
  const probe = document.createElement("span");
  probe.textContent = "0".repeat(COLUMNS);
  screenBox.appendChild(probe);
  const width = probe.getBoundingClientRect().width / COLUMNS;
  probe.remove();
  return width;
}
let fitPending = false;
function fit() {
  // A screen kept out of the layout is measured when it is shown.
  fitPending = screenBox.style.display === "none";
  if (fitPending) return;
  const ratio = devicePixelRatio || 1;
  const room = innerHeight - againBar.offsetHeight - touchBar.offsetHeight;
  const width = Math.max(1, Math.floor(Math.min(innerWidth / COLUMNS, room / ROWS * 9 / 16) * ratio)) / ratio;
  const height = Math.round(width * 16 / 9 * ratio) / ratio;
  screenBox.style.letterSpacing = "0px";
  screenBox.style.fontSize = "100px";
  screenBox.style.fontSize = width / (advance() / 100) + "px";
  screenBox.style.letterSpacing = width - advance() + "px";
  screenBox.style.setProperty("--w", width + "px");
  screenBox.style.setProperty("--h", height + "px");
  screenBox.style.setProperty("--lw", Math.max(1, Math.round(height / 16 * ratio)) / ratio + "px");
}

// ---- Running the viewer ----------------------------------------------------
// The module suspends the viewer while it waits for a key (asyncify): its
// calls are unwound into suspended-stack memory and rewound with the key.
const RUNNING = 0, UNWINDING = 1, REWINDING = 2;
let state = RUNNING, suspended = false, ended = false, waits = 0, resumeKey = 0, shownTop = -1;
let exports = null, memory = null, suspendedStack = 0, markReady = null, markFailed = null;
const queue = [];
const api = {
  ready: new Promise((resolve, reject) => {
    markReady = resolve;
    markFailed = reject;
  }),
  // The screen as the model holds it: 25 rows of 80 [byte, attribute].
  cells() {
    const model = new Uint8Array(memory.buffer, exports.pagina_screen(), CELLS * 2);
    return Array.from({length: ROWS}, (_, r) => Array.from({length: COLUMNS},
      (_, c) => [model[2 * (r * COLUMNS + c)], model[2 * (r * COLUMNS + c) + 1]]));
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
  if (queue.length) return queue.shift();
  showFrame();
  waits++;
  exports.asyncify_start_unwind(suspendedStack);
  state = UNWINDING;
  return 0;
}
function showFrame() {
  screenBox.style.display = "";
  if (fitPending) fit();
  draw();
  const top = exports.pagina_top_line();
  if (shownTop >= 0 && top !== shownTop && !ended) followTopLine(top);
  shownTop = top;
  if (markReady) {
    markReady();
    markReady = null;
  }
}
// The address names the top line, soon after the reader stops moving.
let addressTimer = 0;
function followTopLine(top) {
  clearTimeout(addressTimer);
  addressTimer = setTimeout(() => history.replaceState(null, "", "#L" + (top + 1)), 100);
}
// Runs the viewer until it waits for a key or quits.
function run() {
  if (suspended) {
    resumeKey = queue.shift();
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
  againBar.classList.add("on");
  fit();
  byId("r").focus();
}
function press(key) {
  if (ended) return;
  queue.push(key);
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

// ---- Keys ------------------------------------------------------------------
// PC scan and character codes (US layout) of the keys the page takes, made
// from the project's table: two bytes a code, four codes a key (alone, with
// Shift, with Ctrl, with Alt; 0 where the BIOS gives none): the named keys
// in NAMED_ORDER and the keypad's other keys; the keypad's digits and point,
// each with Num Lock off and on; printable ASCII from 0x20 on, the first
// code the character as typed.
const PC_KEYBOARD = Uint8Array.from(atob("@PC_KEYBOARD@"), c => c.charCodeAt(0));
const pcCode = (index, form) => PC_KEYBOARD[8 * index + 2 * form] << 8 | PC_KEYBOARD[8 * index + 2 * form + 1];
const key = (scan, character) => scan << 8 | character;
const NAMED_ORDER = ["ArrowUp", "ArrowDown", "ArrowRight", "ArrowLeft", "Home", "End", "PageUp", "PageDown",
  "Insert", "Delete", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
  "Tab", "Enter", "Backspace", "Escape"];
const NAMED = {};
NAMED_ORDER.forEach((name, i) => { NAMED[name] = [0, 1, 2, 3].map(form => pcCode(i, form)); });
const KEYPAD_NAMED = {NumpadMultiply: 27, NumpadSubtract: 28, NumpadAdd: 29, NumpadDivide: 30, NumpadEnter: 31};
const KEYPAD = ["Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7",
  "Numpad8", "Numpad9", "NumpadDecimal"];
const KEYPAD_AT = 32, CHARACTERS_AT = KEYPAD_AT + 2 * KEYPAD.length;
const ASCII_SCAN = Array.from({length: 95}, (_, i) => pcCode(CHARACTERS_AT + i, 0) >> 8);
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
function onKey(e) {
  if (ended) {
    if (e.key === "Enter" && e.target === document.body) readAgain();
    return;
  }
  // Ctrl+C and Ctrl+Insert copy while text is selected.
  if (e.ctrlKey && (e.code === "KeyC" || e.key === "Insert") && String(getSelection())) return;
  const k = pcKey(e);
  if (k < 0) return;
  e.preventDefault();
  press(k);
}
// The wheel: three lines a notch (100 pixels, 3 lines or a page).
let wheelRest = 0;
function onWheel(e) {
  if (e.ctrlKey) return;  // the browser's zoom
  e.preventDefault();
  wheelRest += e.deltaY * [0.01, 1 / 3, 1][e.deltaMode];
  const notches = Math.trunc(wheelRest);
  wheelRest -= notches;
  for (let i = 0; i < Math.abs(notches) * 3; i++) press(notches < 0 ? NAMED.ArrowUp[0] : NAMED.ArrowDown[0]);
}
function showTouchBar() {
  if (touchBar.classList.contains("on")) return;
  touchBar.classList.add("on");
  fit();
}

// ---- Print -----------------------------------------------------------------
const outputs = new Map();
let nextHandle = 1;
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
    const bytes = new Uint8Array(memory.buffer, name, length);
    let text = "";
    for (const b of bytes) text += GLYPHS[b];
    outputs.set(nextHandle, {name: text, printer, parts: []});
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
async function printText(blob) {
  byId("p").textContent = textOf(new Uint8Array(await blob.arrayBuffer()));
  print();
}

// ---- Start -----------------------------------------------------------------
function fromBase64(text) {
  const binary = atob(text), bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
async function start() {
  // The module inflates and compiles while the page measures its font and
  // builds the screen, which stays out of the layout until its first frame.
  const packed = new Blob([fromBase64(MODULE)]);
  const compiled = new Response(packed.stream().pipeThrough(new DecompressionStream("deflate-raw")))
    .arrayBuffer().then(code => new WebAssembly.Instance(new WebAssembly.Module(code), imports));
  fit();
  screenBox.style.display = "none";
  buildScreen();
  let image = null;
  try {
    image = fromBase64(byId("d").textContent.trim());
  } catch (error) {
    image = null;
  }
  exports = (await compiled).exports;
  memory = exports.memory;
  if (!image || image.length < 86 || image.length > exports.pagina_slot_size()) {
    screenBox.style.display = "";
    screenBox.textContent = "No document image in this page.";
    markFailed(new Error("no document image"));
    return;
  }
  new Uint8Array(memory.buffer, exports.pagina_slot(), image.length).set(image);
  suspendedStack = exports.pagina_suspended_stack();
  addEventListener("keydown", onKey);
  addEventListener("wheel", onWheel, {passive: false});
  addEventListener("resize", fit);
  addEventListener("touchstart", showTouchBar, {passive: true});
  if (matchMedia("(pointer: coarse)").matches) showTouchBar();
  // The touch bar: each button's label and PC key.
  const bar = "\u2191 48E0 \u2193 50E0 PgUp 49E0 PgDn 51E0 Home 47E0 End 4FE0 N 316E F 2166 C 2E63 T 1474 Esc 011B".split(" ");
  for (let n = 1; n <= 10; n++) bar.push("F" + n, (0x3A + n).toString(16) + "00");
  for (let i = 0; i < bar.length; i += 2) {
    const button = document.createElement("button"), code = parseInt(bar[i + 1], 16);
    button.textContent = bar[i];
    if (i < 4) button.ariaLabel = i ? "Down" : "Up";
    button.addEventListener("click", () => {
      button.blur();
      press(code);
    });
    touchBar.appendChild(button);
  }
  // Typing on a touch screen's own keyboard: the field stays empty, what is
  // typed into it becomes keys.
  const typing = document.createElement("input");
  typing.placeholder = "type";
  typing.ariaLabel = "Type into the viewer";
  typing.autocomplete = "off";
  typing.addEventListener("beforeinput", e => {
    e.preventDefault();
    if (e.inputType.startsWith("delete")) press(NAMED.Backspace[0]);
    if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") press(NAMED.Enter[0]);
    for (const character of e.inputType === "insertText" && e.data ? e.data : "") {
      const k = character === "\n" || character === "\r" ? NAMED.Enter[0] : typedKey(character);
      if (k >= 0) press(k);
    }
  });
  touchBar.appendChild(typing);
  byId("r").addEventListener("click", readAgain);
  // A link to a place: #L120 as N 120 Enter, #F3 as F3.
  const place = /^#(?:L([0-9]{1,5})|F(10|[1-9]))$/.exec(location.hash);
  if (place && place[1]) {
    queue.push(key(0x31, 0x6E), ...[...place[1]].map(d => key(ASCII_SCAN[d.charCodeAt(0) - 0x20], d.charCodeAt(0))),
      NAMED.Enter[0]);
  } else if (place) {
    queue.push(NAMED["F" + place[2]][0]);
  }
  exports.pagina_start();
  run();
}
start();
})();
