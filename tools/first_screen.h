// The screen a viewer shows before its first key: the core itself run on
// the image, in the screen model, until it first waits for a key. A web
// page carries it as HTML, so that it is painted before the page's module
// has started.
#pragma once
#include <cstdint>
#include <vector>

#include "console/screen_model.h"

struct FirstScreen {
    Cell cells[screen_rows][screen_columns];
};

// The viewer's first screen for the banner (80 bytes) and the image, as
// every build draws it when it starts.
FirstScreen first_screen(const std::vector<uint8_t>& banner, const std::vector<uint8_t>& image);
