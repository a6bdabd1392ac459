// The messages pagina-build prints on standard error, kept so that a
// preview can say them again below the viewer's screen.
#pragma once
#include <string>
#include <vector>

#include "tools/diagnostics.h"

// Prints one message line and keeps it.
void print_message(const std::string& text);
// The messages printed so far.
const std::vector<std::string>& printed_messages();
// Forgets them: a watch keeps those of its last build only.
void clear_printed_messages();
// From now on messages are kept but not printed (a live preview builds
// while its viewer has the screen) until they are released: printed, or
// (`print` false) only kept.
void hold_messages();
void release_messages(bool print);

// "pagina-build: warning: TEXT"; with `warnings_are_errors` the builder
// fails with the text instead.
void warn(const std::string& text, bool warnings_are_errors);

// Prints a source's or banner's messages, and how many warnings past the
// limit were left out; fails when one is an error.
void report(const std::string& file, const std::vector<Diagnostic>& diagnostics, size_t unshown_warnings,
            bool warnings_are_errors);
