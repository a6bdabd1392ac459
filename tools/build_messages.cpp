/*
 * Keeps each line given to print_message in one list and, unless messages are being held, also
 * sends it to standard error at once. Warnings and diagnostics both pass through there, so a hold
 * covers them too. hold_messages marks where the held part of the list starts; release_messages
 * prints from that mark or leaves those lines only kept.
 */
#include "tools/build_messages.h"

#include <cstdio>

#include "tools/build_failure.h"

namespace {
std::vector<std::string> printed;
bool holding = false;
size_t held_from = 0;
}  // namespace

void print_message(const std::string& text) {
    if (!holding) std::fprintf(stderr, "%s\n", text.c_str());
    printed.push_back(text);
}

void hold_messages() {
    holding = true;
    held_from = printed.size();
}

void release_messages(bool print) {
    if (holding && print) {
        for (size_t i = held_from; i < printed.size(); ++i) std::fprintf(stderr, "%s\n", printed[i].c_str());
    }
    holding = false;
}

const std::vector<std::string>& printed_messages() {
    return printed;
}

void clear_printed_messages() {
    printed.clear();
    // The mark goes back with the list: left at 5, it would make a later release skip the first
    // five new messages.
    held_from = 0;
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
    // Thrown after the loop, so a failing build still shows all the diagnostics given.
    if (errors) fail("");
}
