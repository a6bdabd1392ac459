// Messages about a source, each tied to a line and column, printed as
// compilers print them so that editors can jump to the place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Diagnostic {
    enum class Severity { warning, error };
    Severity severity;
    uint32_t line;    // 1-based; 0 when the message concerns no line
    uint32_t column;  // 1-based, in characters of the source
    std::string text;
};

// Collects the messages of one build. After too many errors it stops
// taking more, so that a file of garbage gives a short report; after too
// many warnings it only counts them, so that errors are never buried.
class Diagnostics {
public:
    static constexpr size_t error_limit = 50;
    static constexpr size_t warning_limit = 50;

    void error(uint32_t line, uint32_t column, std::string text);
    void warning(uint32_t line, uint32_t column, std::string text);
    bool has_errors() const { return errors_ > 0; }
    bool full() const { return errors_ >= error_limit; }
    size_t error_count() const { return errors_; }
    size_t warning_count() const;
    // Warnings past warning_limit, counted but not kept.
    size_t unshown_warnings() const { return unshown_warnings_; }
    // Turns every warning into an error (--werror).
    void promote_warnings();
    // The messages ordered by line and column, in the order found within
    // one place.
    std::vector<Diagnostic> sorted() const;

private:
    std::vector<Diagnostic> list_;
    size_t errors_ = 0;
    size_t warnings_ = 0;
    size_t unshown_warnings_ = 0;
};

// "FILE:LINE:COLUMN: error: text", or "FILE: error: text" for no line.
std::string format_diagnostic(const std::string& file, const Diagnostic& diagnostic);
