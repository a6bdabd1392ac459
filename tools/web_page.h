// Web viewers from the prebuilt web stub: an HTML page whose title, heading,
// first screen, text view and document image are left as five marked
// places, in that order. The image (with the banner before it) goes in as base64 text inside
// an element that is never run or parsed as markup; the title and heading
// are escaped text, and the text view is the document's lines as escaped
// text in spans of their colours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/first_screen.h"
#include "tools/viewer_output.h"

constexpr char web_title_marker[] = "PAGINA:WEBTITLE";
constexpr char web_heading_marker[] = "PAGINA:WEBHEADING";
constexpr char web_screen_marker[] = "<!--PAGINA:WEBSCREEN-->";
constexpr char web_text_marker[] = "PAGINA:WEBTEXT";
constexpr char web_image_marker[] = "PAGINA:WEBIMAGE";

// The page's title from the banner: its text as code page 437 glyphs,
// with the spaces at either end trimmed.
std::string web_title_from_banner(const std::vector<uint8_t>& banner);

// The page's title from a file's name, whose bytes need not be UTF-8:
// each byte sequence that is no UTF-8 character becomes U+FFFD, the
// replacement character.
std::string web_title_from_file_name(const std::string& name);

// The text view of a document image: one <div> per line, the line's text
// as the viewer draws it from column 0 (markup acted on, every byte its code
// page 437 glyph), escaped, in <span class="fF bB"> runs of the running
// attribute's foreground F and background B (its blink bit as class "k").
// The attribute runs on from line to line from 07h, as the screen's does
// when the document is read from its top.
std::string web_text_view(const std::vector<uint8_t>& image);

// The first screen as the page paints it before its module runs: 25 rows
// (<div class="p">) of <span> runs of one attribute, classes as the text
// view's; box drawing and blocks are the font's glyphs until the module's
// cells, which draw them, take over.
std::string web_first_screen(const FirstScreen& first);

// A copy of the stub with the title (UTF-8) as title and heading, the first
// screen, the text view, and the banner and the image filled in. The stub must hold each
// marker exactly once, in that order; an invalid
// UTF-8 title is an error.
StubResult fill_web_page(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                         const std::vector<uint8_t>& image, const std::string& title,
                         const FirstScreen& first);

// The banner and the image a filled page carries, decoded; empty when the
// page holds none.
std::vector<uint8_t> slot_in_web_page(const std::vector<uint8_t>& page);
