// Makes the page's script and style smaller before they go into the stub,
// without a parser: comment lines, indentation and empty lines go, and the
// spaces that part no two words. String, template and regular expression
// literals are copied as they stand.
//
// What this asks of web/page.js (its header says so too), since nothing
// here parses it:
// - no /* */ comments; a // comment is a line of its own or ends a line;
// - every string and template literal ends on the line it starts on;
// - a regular expression literal starts a line or follows one of
//   ( , = : [ ! & | ? { } ; (spaces between are fine);
// - a line break is kept except after { ; , ( [ so automatic semicolons
//   fall where they fell in the source.
// The style (web/page.css) has only comments that are lines of their own.
#pragma once
#include <string>

// The lines of source that are neither empty nor comments (starting with
// the comment marker), each without its indentation.
std::string compact(const std::string& source, const char* comment);
// One line of script without the spaces that part no two words and without
// a comment at its end.
std::string squeezed_line(const std::string& line);
// The whole script compacted and each line squeezed; a line that ends
// where no statement can ({ ; , ( [) is joined to the next.
std::string squeezed_script(const std::string& script);
