// The keys of the main loop, one row each: what every build, the web page
// and the documents say about a key comes from here.
//
// A row, in its columns' order:
//   scan      its scan code (console/pc_keys.h, unqualified: expand the
//             list where `using namespace pc_key` holds)
//   handler   the main loop's handler it runs
//   name      its name, as the documents name it ("PgUp")
//   does      what it does, in a few words ("22 lines back")
//   place     its place on the web page's touch bar and key line, from 0
//   label     its touch-bar button's label ("\u2191")
//   browser   the browser's name of the key (KeyboardEvent.key) the page
//             presses for the button
//   searches  whether it searches at once, with no prompt (the page says
//             "Not found" when it leaves the place as it was)
//
// The core takes only scan and handler (viewer/main_loop.cpp); the words
// are read by the web stub maker and the documents' test, never by the
// core, so no viewer carries them. The key map's order is the rows' order.
//
// A run of keys, scan codes first to last, all to one handler, which is
// given the key's number in the run; its keys are named, labelled and
// known to the browser as the prefix and the number (F1 ... F10). The
// main loop matches the run apart from the key map.
#pragma once

// KEY(scan, handler, name, does, place, label, browser, searches)
#define PAGINA_MAIN_KEYS(KEY)                                                     \
    KEY(scan_left, pan_left, "Left", "20 columns left", 2, "\u2190", "ArrowLeft", false)     \
    KEY(scan_right, pan_right, "Right", "20 columns right", 3, "\u2192", "ArrowRight", false) \
    KEY(scan_home, go_to_top, "Home", "the first page", 6, "Home", "Home", false)            \
    KEY(scan_end, go_to_end, "End", "the last full page", 7, "End", "End", false)            \
    KEY(scan_esc, quit_viewer, "Esc", "quit", 12, "Esc", "Escape", false)                    \
    KEY(scan_page_up, page_back, "PgUp", "22 lines back", 4, "PgUp", "PageUp", false)        \
    KEY(scan_page_down, page_forward, "PgDn", "22 lines on", 5, "PgDn", "PageDown", false)   \
    KEY(scan_down, line_forward, "Down", "one line on", 1, "\u2193", "ArrowDown", false)      \
    KEY(scan_up, line_back, "Up", "one line back", 0, "\u2191", "ArrowUp", false)             \
    KEY(scan_t, print_document, "T", "print", 11, "T", "t", false)                           \
    KEY(scan_f, find_text, "F", "find a text", 9, "F", "f", false)                           \
    KEY(scan_c, find_next, "C", "find it again", 10, "C", "c", true)                         \
    KEY(scan_n, go_to_line, "N", "go to a line", 8, "N", "n", false)

// RUN(first, last, handler, name, does, place, prefix, searches)
#define PAGINA_MAIN_KEY_RUNS(RUN) \
    RUN(scan_f1, scan_f10, jump_to_anchor, "F1-F10", "the next anchor named 1 to 9, 0", 13, "F", true)
