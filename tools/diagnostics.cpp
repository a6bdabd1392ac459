/*
 * Gathers errors and warnings in one list, with a separate limit for each, and gives them out
 * sorted and formatted. promote_warnings changes only what has been collected so far, so it
 * belongs after the last check.
 */
#include "tools/diagnostics.h"

#include <algorithm>

void Diagnostics::error(uint32_t line, uint32_t column, std::string text) {
    if (full()) return;
    list_.push_back({Diagnostic::Severity::error, line, column, std::move(text)});
    ++errors_;
    // The error that reaches the limit is kept and followed by this notice, which is not counted:
    // 50 errors leave 51 entries.
    if (full()) {
        list_.push_back({Diagnostic::Severity::error, line, column,
                         "too many errors; stopping here"});
    }
}

void Diagnostics::warning(uint32_t line, uint32_t column, std::string text) {
    // Once the errors are full, warnings are dropped without being counted as unshown.
    if (full()) return;
    if (warnings_ == warning_limit) {
        ++unshown_warnings_;
        return;
    }
    ++warnings_;
    list_.push_back({Diagnostic::Severity::warning, line, column, std::move(text)});
}

size_t Diagnostics::warning_count() const {
    // Counts the list because warnings_ keeps its value after promotion, when no warnings remain.
    return static_cast<size_t>(std::count_if(list_.begin(), list_.end(), [](const Diagnostic& d) {
        return d.severity == Diagnostic::Severity::warning;
    }));
}

void Diagnostics::promote_warnings() {
    for (Diagnostic& d : list_) {
        if (d.severity == Diagnostic::Severity::warning) {
            d.severity = Diagnostic::Severity::error;
            d.text += " [--werror]";
            ++errors_;
        }
    }
    errors_ += unshown_warnings_;
}

std::vector<Diagnostic> Diagnostics::sorted() const {
    std::vector<Diagnostic> out = list_;
    std::stable_sort(out.begin(), out.end(), [](const Diagnostic& a, const Diagnostic& b) {
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
    return out;
}

std::string format_diagnostic(const std::string& file, const Diagnostic& diagnostic) {
    std::string out = file;
    if (diagnostic.line > 0) {
        out += ':';
        out += std::to_string(diagnostic.line);
        out += ':';
        out += std::to_string(diagnostic.column);
    }
    out += diagnostic.severity == Diagnostic::Severity::error ? ": error: " : ": warning: ";
    out += diagnostic.text;
    return out;
}
