/*
 * Funnels messages through print_message, which writes to standard error and then appends to one
 * list that lasts as long as the process. warn and report build their texts on top of it and turn
 * to fail when a message counts as an error.
 */
#include "tools/build_messages.h"

#include <cstdio>

#include "tools/build_failure.h"

namespace {
std::vector<std::string> printed;
}  // namespace

void print_message(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    printed.push_back(text);
}

const std::vector<std::string>& printed_messages() {
    return printed;
}

void warn(const std::string& text, bool warnings_are_errors) {
    if (warnings_are_errors) fail(text + " [--werror]");
    print_message(std::string(builder_name) + ": warning: " + text);
}

void report(const std::string& file, const std::vector<Diagnostic>& diagnostics, size_t unshown_warnings,
            bool warnings_are_errors) {
    bool errors = false;
    for (const Diagnostic& d : diagnostics) {
        print_message(format_diagnostic(file, d));
        errors = errors || d.severity == Diagnostic::Severity::error;
    }
    if (unshown_warnings > 0) {
        print_message(file + ": " + (warnings_are_errors ? "error" : "warning") + ": " +
                      std::to_string(unshown_warnings) + " more warnings not shown" +
                      (warnings_are_errors ? " [--werror]" : ""));
        errors = errors || warnings_are_errors;
    }
    // Fails only once the whole list is out; the text is empty because the errors are already
    // printed.
    if (errors) fail("");
}
