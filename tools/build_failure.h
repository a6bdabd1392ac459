// Why pagina-build stops. The step that meets a failure throws it with its
// message; main prints "pagina-build: error: MESSAGE" and exits with 1, and
// outputs not yet put in place are removed as it unwinds. An empty text:
// the messages were printed already.
#pragma once
#include <string>
#include <utility>

struct Failure {
    std::string text;
};

[[noreturn]] inline void fail(std::string text) {
    throw Failure{std::move(text)};
}

// The builder's own name, which starts its messages.
inline constexpr char builder_name[] = "pagina-build";
