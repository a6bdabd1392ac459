// A test document: a page of white on blue with short lines, empty lines,
// boxes and a second colour (blank cells of it too), long enough to scroll, with anchor 5 far
// down. The blank cells of its rows are what a terminal that does not
// paint erased cells leaves in its own colours.
#pragma once
#include <string>

inline std::string blue_page() {
    std::string text = "~1F";
    for (int i = 1; i <= 120; ++i) {
        if (i % 6 == 0) {
            text += "\n";
            continue;
        }
        if (i == 70) text += "~#5";
        text += "Line " + std::to_string(i);
        if (i % 4 == 0) text += "  \xC9\xCD\xCD\xCD\xBB  ~4Ered   ~1F  \xBA   \xBA";
        text += "\n";
    }
    return text;
}
