// What the core offers every build, in one place: what a build's entry
// point calls, beside what it supplies (console/platform.h: the console
// and DOS services and the banner). A build that shows the screen model
// reads it through console/screen_model.h as well.
//
//   bind_document(image)   the document image the viewer shows, bound
//                          before run_viewer (document/document_image.h);
//   run_viewer()           the viewer until Esc, drawing and reading keys
//                          through the platform's services;
//   reset_viewer_state()   every piece of run state as a program starts
//                          with it, for a build that reads more than once
//                          in one process;
//   is_command_key(scan)   whether the key map acts on a key, and
//   is_editing_key(key)    whether a prompt's field does (commands/
//                          field_editor.h): a build may leave the others
//                          to its platform;
//   show_line(number)      a line put on top as N would, while the viewer
//                          waits at its key map (an address, a preview);
//   view                   where the view stands: top_line, column_offset
//                          (state/view_state.h), read only.
#pragma once

#include "commands/field_editor.h"
#include "document/document_image.h"
#include "state/view_state.h"
#include "viewer/main_loop.h"
