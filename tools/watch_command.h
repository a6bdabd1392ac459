// pagina-build --watch: the source and the banner file watched, and on
// every save the viewer shown again (--view) or the outputs written again.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One build for the live preview: the viewer, the document's line count,
// and the same document filled under another banner (for showing a build
// that failed over the last good document).
struct PreviewBuild {
    std::vector<uint8_t> program;
    uint16_t lines = 0;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& banner)> with_banner;
};

// --view --watch: shows the viewer `build` makes, and on every change of
// the files makes it again and shows it at the line the reader had on
// top. A build that fails prints its messages and shows the last good
// document with the first message as its banner. The first build failing
// fails the command. Ends when the viewer does (Esc: 0); gives its status.
int watch_view(const std::vector<std::string>& files, const std::function<PreviewBuild()>& build);

// --watch with -o or --image: runs `build` (which writes the outputs and
// gives what it wrote) now and on every change of the files, saying in one
// line a build what came of it. Ends on Ctrl+C (or SIGTERM, SIGHUP) between
// builds, by that signal.
int watch_outputs(const std::vector<std::string>& files, const std::function<std::string()>& build);
