// The link between a terminal viewer and the builder that shows it as a
// live preview (pagina-build SOURCE --view --watch), which starts a new
// viewer on every save. Two environment entries make it:
//   PAGINA_PREVIEW_LINE=N  the viewer starts with line N on top, as N would
//                          put it there, for any line of the document;
//   PAGINA_PREVIEW_FD=FD   a pipe to the builder, on which the viewer
//                          writes its top line ("N\n") whenever it waits
//                          for a key with another line on top than before.
// Without them the viewer runs as always.
#pragma once

// Reads the environment; call once, before the first key is read.
void open_preview_link();
// Puts the start line on top and draws the screen so, at the viewer's first
// wait for a key (at its key map); nothing after that, or without one.
void go_to_preview_line();
// Tells the builder the top line, if it changed since it was last told.
void report_preview_line();
