// The bash completion of pagina-build, sourced in bash and asked as bash
// asks it: COMP_WORDS and COMP_CWORD set, the completion function called,
// COMPREPLY read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "run_command.h"

namespace {
// Single quotes for the shell.
std::string quoted(const std::string& word) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote in the word closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The completions bash would offer for the last word of `words` (the first
// word the command), in a folder holding `files`.
std::vector<std::string> complete(const std::vector<std::string>& words, const TempDir& folder) {
    // The two exit codes tell a failed run apart: 3 when the completion cannot be sourced, 4 when
    // it registers anything but exactly this function for this command.
    std::string script = "source " + quoted(PAGINA_COMPLETION) + " || exit 3\n"
                         "[ \"$(complete -p pagina-build)\" = 'complete -F _pagina_build pagina-build' ] || exit 4\n"
                         "COMP_WORDS=(";
    // Quoting makes each word one array element, taken literally, with no expansion by the shell.
    for (const std::string& word : words) script += quoted(word) + " ";
    // COMP_CWORD counts from zero with the command as word 0, so for pagina-build notes.txt -o
    // guide it is 3. The list must hold at least the command, or size() - 1 wraps round.
    script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
              "\n_pagina_build\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // File names complete relative to the current folder, hence the cd. It is chained to the
    // source command, so a failed cd also ends in exit 3.
    CommandResult run = run_command({"/bin/bash", "--norc", "-c", "cd " + quoted(folder.path()) + " && " + script});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> offered;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        // With an empty COMPREPLY printf still runs its format once and prints a bare newline;
        // dropping empty lines turns that into an empty list.
        if (!line.empty()) offered.push_back(line);
    }
    // The order of COMPREPLY does not matter to the tests, but duplicates stay in and make a
    // comparison fail.
    std::sort(offered.begin(), offered.end());
    return offered;
}

struct CompletionCase {
    const char* what;
    std::vector<std::string> words;  // after the command
    std::vector<std::string> offered;  // sorted
};

TEST(Completion, OffersOptionsExtensionsAndFiles) {
    TempDir folder;
    for (const char* name : {"notes.txt", "notice.txt", "banner.txt", "viewer-stub"}) {
        write_whole_file(folder.file(name), "x\n");
    }
    // This folder stays empty, so completing "nested/" has nothing to offer.
    ASSERT_EQ(run_command({"/bin/mkdir", folder.file("nested")}).exit_status, 0);
    // Bash splits words at "=" by default, so --banner-file=b is given here as three words: the
    // option, "=" and "b".
    const std::vector<CompletionCase> cases = {
        {"long options by their start", {"--w"}, {"--watch", "--web-stub", "--werror", "--windows", "--windows-stub"}},
        {"the banner options", {"--ban"}, {"--banner", "--banner-file"}},
        {"options after the source", {"notes.txt", "--vi"}, {"--view"}},
        {"the source: files and folders", {"no"}, {"notes.txt", "notice.txt"}},
        {"-o: the name with each kind's extension", {"notes.txt", "-o", "guide"},
         {"guide.com", "guide.exe", "guide.htm", "guide.html"}},
        {"-o: capitals for a name in capitals", {"notes.txt", "-o", "GUIDE"},
         {"GUIDE.COM", "GUIDE.EXE", "GUIDE.HTM", "GUIDE.HTML"}},
        {"-o: a name with its extension begun", {"notes.txt", "-o", "GUIDE.H"}, {"GUIDE.HTM", "GUIDE.HTML"}},
        {"-o: a name and its dot", {"notes.txt", "-o", "sub/guide."},
         {"sub/guide.com", "sub/guide.exe", "sub/guide.htm", "sub/guide.html"}},
        {"-o: a folder alone, its files", {"notes.txt", "-o", "nested/"}, {}},
        {"-o: existing files too", {"notes.txt", "--output", "noti"},
         {"noti.com", "noti.exe", "noti.htm", "noti.html", "notice.txt"}},
        {"--banner-file: files", {"notes.txt", "--banner-file", "b"}, {"banner.txt"}},
        {"--banner-file=FILE", {"notes.txt", "--banner-file", "=", "b"}, {"banner.txt"}},
        {"--image: files and folders", {"notes.txt", "--image", "ne"}, {"nested"}},
        {"--stub: files", {"notes.txt", "--stub", "vie"}, {"viewer-stub"}},
        {"--banner takes text: nothing", {"notes.txt", "--banner", "no"}, {}},
    };
    for (const CompletionCase& c : cases) {
        std::vector<std::string> words{PAGINA_BUILD_EXECUTABLE};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(complete(words, folder), c.offered) << c.what;
    }
}

// After "-" every option the builder's help lists is offered, and only
// those: the completion reads them from the builder itself.
TEST(Completion, OffersEveryOptionOfTheHelp) {
    TempDir folder;
    std::vector<std::string> offered = complete({PAGINA_BUILD_EXECUTABLE, "-"}, folder);
    std::string help = run_command({PAGINA_BUILD_EXECUTABLE, "--help"}).out;
    // A fixed list, because the loop over the offered options below would pass if nothing were
    // offered.
    for (const char* option : {"-o", "--output", "--image", "--view", "--dos", "--html", "--windows", "--terminal",
                               "--title", "--banner", "--banner-file", "--utf8", "--tabs", "--stub", "--dos-stub",
                               "--web-stub", "--windows-stub", "--help", "-h", "--version", "--check", "--stats", "--watch"}) {
        EXPECT_TRUE(std::find(offered.begin(), offered.end(), option) != offered.end()) << option;
    }
    for (const std::string& option : offered) {
        // A two-character option must stand before a comma in the help, so -o is sought as " -o,",
        // while --image is sought as " --image".
        EXPECT_NE(help.find(" " + option + (option.size() == 2 ? "," : "")), std::string::npos) << option;
    }
}
}  // namespace
