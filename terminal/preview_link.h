// The link between a terminal viewer and the builder that shows it as a
// live preview (pagina-build SOURCE --view --watch), which starts a new
// viewer on every save. Two environment entries make it:
//   PAGINA_PREVIEW_LINE=N  the viewer starts with line N on top, as if the
//                          reader had typed N, the number and Enter;
//   PAGINA_PREVIEW_FD=FD   a pipe to the builder, on which the viewer
//                          writes its top line ("N\n") whenever it waits
//                          for a key with another line on top than before.
// Without them the viewer runs as always.
#pragma once

#include "console/console.h"

// Reads the environment; call once, before the first key is read.
void open_preview_link();
// The next key that takes the viewer to the start line; false when there
// is none (left).
bool take_preview_key(Key& key);
// Tells the builder the top line, if it changed since it was last told.
void report_preview_line();
