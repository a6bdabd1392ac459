// Web viewers from the prebuilt web stub: an HTML page whose title and
// document image are left as two marked places. The image (with the
// banner before it) goes in as base64 text inside an element that is never
// run or parsed as markup; the title is escaped text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/viewer_output.h"

constexpr char web_title_marker[] = "PAGINA:WEBTITLE";
constexpr char web_image_marker[] = "PAGINA:WEBIMAGE";

// The page's title from the banner: its text as code page 437 glyphs,
// with the spaces at either end trimmed.
std::string web_title_from_banner(const std::vector<uint8_t>& banner);

// A copy of the stub with the title (UTF-8) and the banner and the
// image filled in. The stub must hold each marker exactly once; an invalid
// UTF-8 title is an error.
StubResult fill_web_page(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                         const std::vector<uint8_t>& image, const std::string& title);

// The banner and the image a filled page carries, decoded; empty when the
// page holds none.
std::vector<uint8_t> slot_in_web_page(const std::vector<uint8_t>& page);
