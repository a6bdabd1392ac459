// The builder installed into a temporary prefix with `cmake --install`, the
// prefix then moved elsewhere: the installed pagina-build finds its own
// stubs and makes a viewer that starts in a terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "document/image_slot.h"
#include "run_command.h"
#include "support/terminal_harness.h"
#include "tools/viewer_output.h"

namespace {
// Runs the builder as a user has it, from an installed prefix that was moved after installing. The
// prefix is made once for the suite and shared by its tests through static members, with a check
// before each test that the install succeeded. The first tests call the installed programs
// directly; the later ones write small CMake projects, configure and often build them against the
// prefix, and compare the viewers with those the builder makes by hand. All tests write into one
// scratch folder, so each needs file names of its own.
class InstalledBuilder : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since installing for each test would be slow.
    // The outcome goes into static members, which SetUp then checks for every test.
    static void SetUpTestSuite() {
        scratch = new TempDir;
        // An install only copies what is already built, so the build tree must be complete before
        // these tests run.
        CommandResult install =
            run_command({PAGINA_CMAKE_COMMAND, "--install", PAGINA_BINARY_DIR, "--prefix", scratch->file("prefix")});
        install_status = install.exit_status;
        install_log = install.out + install.err;
        // A moved prefix: the builder must find its stubs from where it is.
        std::rename(scratch->file("prefix").c_str(), scratch->file("moved").c_str());
    }
    static void TearDownTestSuite() {
        delete scratch;
        // Cleared so that no pointer to the deleted folder stays behind.
        scratch = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so a broken install shows its own
    // log in place of a trail of missing files.
    void SetUp() override { ASSERT_EQ(install_status, 0) << install_log; }

    // Takes a path relative to the moved prefix. With an empty path it gives the prefix folder
    // itself, ending in a slash, which is how the tests below name the prefix as a whole.
    static std::string installed(const std::string& path) { return scratch->file("moved/" + path); }

    static TempDir* scratch;
    static int install_status;
    static std::string install_log;
};
TempDir* InstalledBuilder::scratch = nullptr;
// Not a status of success, so SetUp also fails if the install never got as far as storing one.
int InstalledBuilder::install_status = -1;
std::string InstalledBuilder::install_log;

bool is_executable(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a program passes. A missing file makes the first
    // test false, and the fields of info are then not looked at. 0100 is the execute bit of the
    // owner; those of group and others are not asked for.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0100) != 0;
}

TEST_F(InstalledBuilder, PutsTheBuilderStubsAndManualInTheUsualPlaces) {
    EXPECT_TRUE(is_executable(installed("bin/pagina-build")));
    EXPECT_TRUE(is_executable(installed("lib/pagina/pagina-viewer-stub")));
    std::vector<uint8_t> manual = read_bytes(installed("share/man/man1/pagina-build.1"));
    // The first 16 bytes are the start of the man page's title line, which also shows that the
    // page is installed as plain text and not compressed.
    EXPECT_EQ(std::string(manual.begin(), manual.begin() + 16), ".TH PAGINA-BUILD");
    // These are needed in every configuration: the module, the package files that find_package
    // reads, and the list of viewer kinds. The stubs further down depend on which kinds this build
    // makes.
    for (const char* file : {"PaginaViewer.cmake", "PaginaConfig.cmake", "PaginaConfigVersion.cmake",
                             "viewer_kinds.cmake", "viewer_kinds.h"}) {
        EXPECT_TRUE(file_exists(installed("share/pagina/cmake/") + file)) << file;
    }
#ifdef PAGINA_DOS_VIEWERS
    EXPECT_TRUE(file_exists(installed("lib/pagina/pagina-dos-stub.bin")));
#endif
#ifdef PAGINA_WEB_VIEWERS
    EXPECT_TRUE(file_exists(installed("lib/pagina/pagina-web-stub.html")));
#endif
#ifdef PAGINA_WINDOWS_VIEWERS
    EXPECT_TRUE(file_exists(installed("lib/pagina/pagina-windows-stub.exe")));
#endif
}

TEST_F(InstalledBuilder, MakesAViewerThatStartsInATerminal) {
    write_whole_file(scratch->file("doc.txt"), "First line of the installed test\n~1Esecond~07 line\n");
    std::string viewer = scratch->file("viewer");
    // The image is also written to a file of its own, so the bytes in the viewer's slot can be
    // compared with it without building the document a second time.
    CommandResult build = run_command({installed("bin/pagina-build"), scratch->file("doc.txt"), "-o", viewer,
                                       "--image", scratch->file("doc.img"), "--banner", "Installed banner"});
    ASSERT_EQ(build.exit_status, 0) << build.err;
    EXPECT_EQ(image_in_slot(read_bytes(viewer)), read_bytes(scratch->file("doc.img")));

    pagina_test::TerminalSession session;
    ASSERT_TRUE(session.start(viewer));
    // The viewer draws in a process of its own, so the test waits for the status line before it
    // reads other rows; read earlier, they could still be blank. Rows count from 0: the banner is
    // row 0, the document starts at row 1 and the status line is row 24.
    EXPECT_TRUE(session.wait_for_text(24, "Row=0001,Col=001"));
    EXPECT_NE(session.row_text(0).find("Installed banner"), std::string::npos);
    EXPECT_EQ(session.row_text(1).substr(0, 32), "First line of the installed test");
    // Only the shown characters are expected: the '~1E' and '~07' around "second" must not appear
    // on the screen.
    EXPECT_EQ(session.row_text(2).substr(0, 11), "second line");
    // Escape has to end the viewer with status 0; without the key press the wait below would have
    // no reason to finish.
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST_F(InstalledBuilder, UsesTheStubInItsOwnPrefix) {
    // A stub put in the moved prefix's lib/pagina is the one copied.
    std::string text = std::string("OWN") + slot_marker;
    // Writes the capacity as four bytes, lowest first. A capacity of 0x0000F311, for example,
    // would go out as 11 F3 00 00.
    for (int i = 0; i < 4; ++i) text += static_cast<char>((slot_image_capacity >> (8 * i)) & 0xFF);
    text.resize(text.size() + banner_length + slot_image_capacity, '\0');
    std::vector<uint8_t> stub(text.begin(), text.end());
    std::string real = installed("lib/pagina/pagina-viewer-stub");
    std::string kept = scratch->file("real-stub");
    // The real stub is moved aside, not overwritten, because the other tests of the suite use the
    // same prefix.
    ASSERT_EQ(std::rename(real.c_str(), kept.c_str()), 0);
    write_bytes(real, stub);
    write_whole_file(scratch->file("small.txt"), "x\n");
    CommandResult build =
        run_command({installed("bin/pagina-build"), scratch->file("small.txt"), "-o", scratch->file("own")});
    // Put back before any assertion: an ASSERT returns from the test at once, and a failed build
    // would otherwise leave the made-up stub in place for the tests that follow.
    std::rename(kept.c_str(), real.c_str());
    ASSERT_EQ(build.exit_status, 0) << build.err;
    std::vector<uint8_t> made = read_bytes(scratch->file("own"));
    // The slot is filled in place, so the viewer is exactly as long as its stub.
    ASSERT_EQ(made.size(), stub.size());
    EXPECT_EQ(std::string(made.begin(), made.begin() + 3), "OWN");
}

// The names of an ELF file's sections.
std::vector<std::string> section_names(const std::vector<uint8_t>& elf) {
    // Reads a little-endian number of the given size. Bytes beyond the end of the file count as 0,
    // so a file cut short gives wrong numbers but no read outside the vector.
    auto number = [&](size_t at, size_t size) {
        uint64_t value = 0;
        for (size_t i = 0; i < size && at + i < elf.size(); ++i) value |= uint64_t{elf[at + i]} << (8 * i);
        return static_cast<size_t>(value);
    };
    std::vector<std::string> names;
    // Accepts only a file with a full 64-byte header, the letters ELF at bytes 1 to 3 and class 2,
    // which is 64-bit, as the offsets below hold for that class alone. Anything else gives an
    // empty list, and the caller treats that as a failure.
    if (elf.size() < 64 || std::string(elf.begin() + 1, elf.begin() + 4) != "ELF" || elf[4] != 2) return names;
    // From the ELF header: where the section headers start, the size of one, how many there are,
    // and the index of the section that holds the names.
    size_t headers = number(0x28, 8), size = number(0x3A, 2), count = number(0x3C, 2), strings = number(0x3E, 2);
    // The field at 0x18 of a section header is that section's offset in the file, so this is where
    // the name strings begin.
    size_t table = number(headers + strings * size + 0x18, 8);
    for (size_t i = 0; i < count; ++i) {
        // A section header starts with a 4-byte offset into the name strings. The name runs from
        // there to the next NUL, and the first section of an ELF file has an empty one.
        size_t at = table + number(headers + i * size, 4);
        std::string name;
        while (at < elf.size() && elf[at] != 0) name += static_cast<char>(elf[at++]);
        names.push_back(name);
    }
    return names;
}

// The installed builder and stub, and so every viewer made from it, carry
// no symbols and no debug information, in every build type.
TEST_F(InstalledBuilder, BuilderStubAndViewersAreStripped) {
    write_whole_file(scratch->file("strip.txt"), "Stripped\n");
    ASSERT_EQ(run_command({installed("bin/pagina-build"), scratch->file("strip.txt"), "-o", scratch->file("strip")})
                  .exit_status,
              0);
    // The builder and the stub from the prefix, a viewer made just now from that stub, and PAGINA1
    // from the build tree, which did not pass through the install.
    for (const std::string& file : {installed("bin/pagina-build"), installed("lib/pagina/pagina-viewer-stub"),
                                    scratch->file("strip"),
                                    std::string(PAGINA_BINARY_DIR) + "/PAGINA1"}) {
        std::vector<std::string> names = section_names(read_bytes(file));
        // Without this check a file that section_names cannot read would pass, since the loop
        // below would have no name to test.
        ASSERT_FALSE(names.empty()) << file;
        for (const std::string& name : names) {
            EXPECT_NE(name, ".symtab") << file;
            // rfind gives 0 only for a name that starts with ".debug", so .debug_info, .debug_line
            // and their like are all refused by one test.
            EXPECT_NE(name.rfind(".debug", 0), 0u) << file << ": " << name;
        }
    }
}

// A copy of the prefix that lacks a stub says so; it never takes the
// stub of the build tree the builder came from.
TEST_F(InstalledBuilder, ACopiedPrefixWithoutAStubFindsNoneElsewhere) {
    std::string copy = scratch->file("copy");
    // The copy must not exist yet: cp would otherwise put the prefix inside it as a subfolder. -a
    // keeps the file modes, so the copied builder can still be run.
    ASSERT_EQ(run_command({"/bin/cp", "-a", installed(""), copy}).exit_status, 0);
    std::vector<std::string> stubs{"pagina-viewer-stub"};
#ifdef PAGINA_DOS_VIEWERS
    stubs.push_back("pagina-dos-stub.bin");
#endif
    // The loop removes the stubs from the copy only; the moved prefix keeps its own for the other
    // tests.
    for (const std::string& stub : stubs) ASSERT_EQ(std::remove((copy + "/lib/pagina/" + stub).c_str()), 0) << stub;
    write_whole_file(scratch->file("lone.txt"), "No stub\n");
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // The message names both places searched, each worked out from where the copied builder lies.
    // As the whole error output is compared, a further path in that list would fail the test.
    std::vector<Case> cases{{{"-o", scratch->file("lone")},
                             "pagina-build: error: cannot find the terminal viewer stub (looked for " + copy +
                                 "/bin/../lib/pagina/pagina-viewer-stub, " + copy +
                                 "/bin/pagina-viewer-stub); give it with --stub\n"}};
#ifdef PAGINA_DOS_VIEWERS
    cases.push_back({{"--dos", "-o", scratch->file("LONE.COM")},
                     "pagina-build: error: cannot find the DOS viewer stub (looked for " + copy +
                         "/bin/../lib/pagina/pagina-dos-stub.bin, " + copy +
                         "/bin/pagina-dos-stub.bin); give it with --dos-stub\n"});
#endif
    for (const Case& c : cases) {
        std::vector<std::string> command{copy + "/bin/pagina-build", scratch->file("lone.txt")};
        command.insert(command.end(), c.options.begin(), c.options.end());
        CommandResult build = run_command(command);
        EXPECT_EQ(build.exit_status, 1);
        EXPECT_EQ(build.err, c.message);
    }
    // A build that fails for want of a stub must not leave an output file behind, not even an
    // empty one.
    EXPECT_FALSE(file_exists(scratch->file("lone")));
    EXPECT_FALSE(file_exists(scratch->file("LONE.COM")));
}

// The generators a project is built with in these tests: CMake's two
// common ones.
const char* const generators[] = {"Unix Makefiles", "Ninja"};

TEST_F(InstalledBuilder, AnotherProjectMakesViewersWithPaginaAddViewer) {
    // A std::string copy of each C string, because the folder name below needs substr. Four
    // letters are enough to keep "Unix" and "Ninj" apart and leave out the space of "Unix
    // Makefiles".
    for (const std::string generator : generators) {
        SCOPED_TRACE(generator);
        std::string project = scratch->file("project-" + generator.substr(0, 4));
        ASSERT_EQ(run_command({"/bin/mkdir", "-p", project}).exit_status, 0);
        // The box characters go into the file as UTF-8. That they come out as the single bytes C9
        // CD BB further down shows that the UTF8 keyword reached the builder.
        write_whole_file(project + "/guide.txt", "A guide with a box: \u2554\u2550\u2557\n");
        // Includes the module by its path, the way in without find_package. The project asks for
        // no language, so no compiler is needed to make a viewer.
        write_whole_file(project + "/CMakeLists.txt",
                   "cmake_minimum_required(VERSION 3.20)\n"
                   "project(UsesPagina NONE)\n"
                   "include(\"" + installed("share/pagina/cmake/PaginaViewer.cmake") + "\")\n"
                   "pagina_add_viewer(guide SOURCE guide.txt BANNER \"Guide banner\" UTF8)\n"
                   "pagina_add_viewer(notes SOURCE guide.txt UTF8 OUTPUT viewers/notes)\n");
        std::string build = project + "/build";
        CommandResult configure = run_command({PAGINA_CMAKE_COMMAND, "-G", generator, "-S", project, "-B", build});
        ASSERT_EQ(configure.exit_status, 0) << configure.out << configure.err;
        CommandResult made = run_command({PAGINA_CMAKE_COMMAND, "--build", build});
        ASSERT_EQ(made.exit_status, 0) << made.out << made.err;
        std::vector<uint8_t> viewer = read_bytes(build + "/guide");
        std::vector<uint8_t> image = image_in_slot(viewer);
        ASSERT_GT(image.size(), 6u);
        // The image starts with a 6-byte header whose first word is the length of the text.
        // Reading its low byte alone is enough here: 20 + 3 + 2 = 25 bytes. A source of 256 bytes
        // or more would need both bytes.
        std::string text(image.begin() + 6, image.begin() + 6 + image[0]);
        EXPECT_EQ(text, "A guide with a box: \xC9\xCD\xBB\r\n");
        std::vector<uint8_t> banner = banner_in_slot(viewer);
        EXPECT_EQ(std::string(banner.begin() + 1, banner.begin() + 13), "Guide banner");
        // The folder in OUTPUT does not exist beforehand; it has to be made below the build
        // folder.
        EXPECT_TRUE(file_exists(build + "/viewers/notes"));
        // make prints this word when it drops a dependency loop. It is a real risk here, because
        // the target guide and its output file guide share a name.
        EXPECT_EQ(made.out.find("Circular"), std::string::npos) << made.out;

        // Built again with nothing changed, the project does no work; with the
        // source touched, both viewers are made again.
        CommandResult again = run_command({PAGINA_CMAKE_COMMAND, "--build", build});
        ASSERT_EQ(again.exit_status, 0) << again.out << again.err;
        // "Making the viewer" is the progress text of the build step, so its absence shows that
        // the step did not run.
        EXPECT_EQ(again.out.find("Making the viewer"), std::string::npos) << again.out;
        EXPECT_EQ(again.out.find("Circular"), std::string::npos) << again.out;
        // Touched until it is newer than both viewers (at once where the
        // filesystem keeps fine times; within a second where it keeps
        // whole seconds).
        ASSERT_EQ(run_command({"/bin/sh", "-c",
                               "cd '" + project + "' && i=0; until [ guide.txt -nt build/guide ] && "
                               "[ guide.txt -nt build/viewers/notes ]; do [ $i -lt 3000 ] || exit 1; "
                               "touch guide.txt; sleep 0.01; i=$((i+1)); done"})
                      .exit_status,
                  0);
        CommandResult changed = run_command({PAGINA_CMAKE_COMMAND, "--build", build});
        ASSERT_EQ(changed.exit_status, 0) << changed.out << changed.err;
        // The space after the name ends it, so a longer target name that begins with "guide" could
        // not satisfy the check.
        EXPECT_NE(changed.out.find("Making the viewer guide "), std::string::npos) << changed.out;
        EXPECT_NE(changed.out.find("Making the viewer notes "), std::string::npos) << changed.out;
        // A changed banner makes that viewer again, and only that one.
        std::string lists = read_whole_file(project + "/CMakeLists.txt");
        lists.replace(lists.find("Guide banner"), 12, "Second banner");
        // No configure step follows: the build itself sees that CMakeLists.txt has changed and
        // configures again, which carries the new banner into the command.
        write_whole_file(project + "/CMakeLists.txt", lists);
        CommandResult rebannered = run_command({PAGINA_CMAKE_COMMAND, "--build", build});
        ASSERT_EQ(rebannered.exit_status, 0) << rebannered.out << rebannered.err;
        EXPECT_NE(rebannered.out.find("Making the viewer guide "), std::string::npos) << rebannered.out;
        EXPECT_EQ(rebannered.out.find("Making the viewer notes "), std::string::npos) << rebannered.out;
        banner = banner_in_slot(read_bytes(build + "/guide"));
        EXPECT_EQ(std::string(banner.begin() + 1, banner.begin() + 14), "Second banner");
        // Read again after the change of banner, since the viewer remade below must equal this one
        // and not the first.
        viewer = read_bytes(build + "/guide");
        // A viewer deleted from the build folder is made again.
        ASSERT_EQ(std::remove((build + "/guide").c_str()), 0);
        CommandResult deleted = run_command({PAGINA_CMAKE_COMMAND, "--build", build});
        ASSERT_EQ(deleted.exit_status, 0) << deleted.out << deleted.err;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole viewers byte by
        // byte.
        EXPECT_TRUE(read_bytes(build + "/guide") == viewer);
        EXPECT_TRUE(is_executable(build + "/guide"));
    }
}

// Another project's CMake, configured (and built when asked) against an
// installed prefix.
struct ProjectRun {
    CommandResult configure;
    // Stays at its default values when no build was asked for or when configuring failed, so
    // callers check configure first.
    CommandResult build;
};

// Writes the project's files, configures it and, when asked, builds it. It judges neither result:
// some callers expect a refusal. The folder must be one of the caller's own, as a build folder
// left from another generator would be refused by CMake.
ProjectRun run_project(const std::string& folder, const std::string& lists, const std::string& prefix, bool build,
                       const std::string& generator = "Unix Makefiles") {
    // -p also makes the parent folders, as callers pass paths like "refusals/3". An EXPECT is used
    // because GoogleTest's fatal checks cannot stand in a function that returns a value.
    EXPECT_EQ(run_command({"/bin/mkdir", "-p", folder}).exit_status, 0);
    write_whole_file(folder + "/CMakeLists.txt", lists);
    write_whole_file(folder + "/notes.txt", "Notes of the project\n~1Ecoloured~07 line\n");
    ProjectRun run;
    // The prefix is handed over as CMAKE_PREFIX_PATH, which is how find_package in the project
    // comes to look there.
    run.configure = run_command({PAGINA_CMAKE_COMMAND, "-G", generator, "-S", folder, "-B", folder + "/build",
                                 "-DCMAKE_PREFIX_PATH=" + prefix});
    if (build && run.configure.exit_status == 0) {
        run.build = run_command({PAGINA_CMAKE_COMMAND, "--build", folder + "/build"});
    }
    return run;
}

// CMake's message with its line breaks and runs of spaces made single
// spaces, as it wraps long messages.
std::string one_line(const std::string& message) {
    std::string line;
    for (char c : message) {
        if (c == '\n') c = ' ';
        // Adds a space only where the line does not already end in one: "a\n  b" becomes "a b".
        // Texts searched for in the result must therefore have no double spaces.
        if (c != ' ' || line.empty() || line.back() != ' ') line += c;
    }
    return line;
}

const std::string project_head =
    "cmake_minimum_required(VERSION 3.20)\n"
    "project(Notes LANGUAGES NONE)\n";

// The small project of the README, its own line first: find_package(Pagina),
// then one viewer of each build this Pagina has stubs for, each the same
// file the installed builder makes by hand, with either generator (Ninja
// refused the README's line: its output and its target share a name).
TEST_F(InstalledBuilder, FindPackageMakesEveryKindOfViewerWithTheInstalledStubs) {
    // One viewer made in two ways: by the CMake call and by the builder's own options. The two
    // must say the same, or the comparison at the end fails for a reason outside the package.
    struct Kind {
        std::string call;                  // pagina_add_viewer's arguments
        std::string file;                  // the output, in the project's build folder
        std::vector<std::string> options;  // the same viewer by hand
    };
    std::vector<Kind> kinds{
        {"notes SOURCE notes.txt BANNER \"My Notes\" UTF8", "notes", {"--banner", "My Notes", "--utf8"}},
        // A terminal viewer whose name would say another kind stays one.
        {"notes_named OUTPUT notes.exe SOURCE notes.txt BANNER \"Notes\"", "notes.exe",
         {"--banner", "Notes", "--terminal"}}};
#ifdef PAGINA_DOS_VIEWERS
    // With no OUTPUT given, the file's name comes from the target and its kind: notes_com as a DOS
    // viewer is NOTES.COM, notes_page as a page is notes_page.html, and notes_exe for Windows
    // keeps its whole name and gains .EXE.
    kinds.push_back({"notes_com DOS SOURCE notes.txt BANNER \"Notes\"", "NOTES.COM", {"--banner", "Notes", "--dos"}});
#endif
#ifdef PAGINA_WEB_VIEWERS
    kinds.push_back({"notes_page WEB TITLE \"Notes page\" SOURCE notes.txt BANNER \"Notes\"", "notes_page.html",
                     {"--banner", "Notes", "--html", "--title", "Notes page"}});
#endif
#ifdef PAGINA_WINDOWS_VIEWERS
    kinds.push_back({"notes_exe WINDOWS SOURCE notes.txt BANNER \"Notes\"", "notes_exe.EXE",
                     {"--banner", "Notes", "--windows"}});
#endif
    // Asks for the very version installed and prints the one found, so the package's version file
    // is tested along with the lookup.
    std::string lists = project_head + "find_package(Pagina " PAGINA_VERSION " REQUIRED)\n"
                                       "message(STATUS \"Pagina ${Pagina_VERSION}\")\n";
    for (const Kind& kind : kinds) lists += "pagina_add_viewer(" + kind.call + ")\n";
    for (const std::string generator : generators) {
        SCOPED_TRACE(generator);
        std::string folder = scratch->file("notes-project-" + generator.substr(0, 4));
        ProjectRun run = run_project(folder, lists, installed(""), true, generator);
        ASSERT_EQ(run.configure.exit_status, 0) << run.configure.out << run.configure.err;
        EXPECT_NE(run.configure.out.find("Pagina " PAGINA_VERSION "\n"), std::string::npos) << run.configure.out;
        ASSERT_EQ(run.build.exit_status, 0) << run.build.out << run.build.err;
        // The builder warns about the terminal viewer named .exe alone: the
        // DOS name is one DOS runs.
        std::string said = run.build.out + run.build.err;
        size_t warning = said.find("warning");
        // Fatal because the checks below use the position: if nothing was found, warning + 1 would
        // wrap to 0 and the last search would start from the beginning again.
        ASSERT_NE(warning, std::string::npos) << said;
        EXPECT_NE(said.find("notes.exe' is that of a Windows viewer", warning), std::string::npos) << said;
        // Searching on from just behind the first warning shows that there is no second, although
        // several viewers are built in the same run.
        EXPECT_EQ(said.find("warning", warning + 1), std::string::npos) << said;
        for (const Kind& kind : kinds) {
            std::vector<std::string> command{installed("bin/pagina-build"), folder + "/notes.txt", "-o",
                                             scratch->file("by-hand-" + kind.file)};
            command.insert(command.end(), kind.options.begin(), kind.options.end());
            CommandResult by_hand = run_command(command);
            ASSERT_EQ(by_hand.exit_status, 0) << by_hand.err;
            std::vector<uint8_t> made = read_bytes(folder + "/build/" + kind.file);
            // Two empty results would be equal, so an empty viewer is refused before the
            // comparison.
            EXPECT_FALSE(made.empty()) << kind.file;
            EXPECT_TRUE(made == read_bytes(scratch->file("by-hand-" + kind.file))) << kind.file;
        }
        // Built again with nothing changed, nothing is made again.
        CommandResult again = run_command({PAGINA_CMAKE_COMMAND, "--build", folder + "/build"});
        ASSERT_EQ(again.exit_status, 0) << again.out << again.err;
        EXPECT_EQ(again.out.find("Making the viewer"), std::string::npos) << again.out;
    }
}

// A banner, a title or an option reaches the builder as written, whatever
// it holds: ';' (a CMake list's separator), $(...) (make's and Ninja's
// syntax), quotes, backslashes, a generator expression's form. Each viewer
// is the one the builder makes from the same text given by hand.
TEST_F(InstalledBuilder, BannersAndTitlesReachTheBuilderAsWritten) {
    // Each text is put into the CMake file between [==[ and ]==], so a new one may hold anything
    // but "]==]", nor may it start with a line break, which CMake drops there.
    const std::vector<std::string> texts{
        "a;b;c", "Costs $(MAKE) today", "$(id) stays", "$$ and $ alone and $", "'single' \"double\" `back`",
        "back\\slash\\", "$<1:genex> ${NOT_EXPANDED}", "100% #hash ~~tilde &amp; <b>", "  spaces  at ends  ",
        ";;", "a;", "\\;escaped",
    };
    std::string lists = project_head + "find_package(Pagina REQUIRED)\n";
    for (size_t i = 0; i < texts.size(); ++i) {
        // A bracket argument: CMake itself takes every byte as it is.
        const std::string text = "[==[" + texts[i] + "]==]";
        // The index makes the target name, and with it the output name banner0, banner1 and so on,
        // by which the viewers are found again after the build.
        lists += "pagina_add_viewer(banner" + std::to_string(i) + " SOURCE notes.txt BANNER " + text + ")\n";
#ifdef PAGINA_WEB_VIEWERS
        lists += "pagina_add_viewer(title" + std::to_string(i) + " WEB SOURCE notes.txt TITLE " + text + ")\n";
        // The option and its value travel as one argument, so a ';' in the text must not split it:
        // "--title=a;b;c" has to arrive whole, not as three pieces.
        lists += "pagina_add_viewer(option" + std::to_string(i) + " WEB SOURCE notes.txt OPTIONS [==[--title=" +
                 texts[i] + "]==])\n";
#endif
    }
    for (const std::string generator : generators) {
        SCOPED_TRACE(generator);
        std::string folder = scratch->file("verbatim-" + generator.substr(0, 4));
        ProjectRun run = run_project(folder, lists, installed(""), true, generator);
        ASSERT_EQ(run.configure.exit_status, 0) << run.configure.out << run.configure.err;
        ASSERT_EQ(run.build.exit_status, 0) << run.build.out << run.build.err;
        for (size_t i = 0; i < texts.size(); ++i) {
            struct Made {
                std::string file;
                std::vector<std::string> options;
            };
            // The kind is given outright, so the viewer made by hand does not depend on what its
            // output name suggests.
            std::vector<Made> made{{"banner" + std::to_string(i), {"--terminal", "--banner", texts[i]}}};
#ifdef PAGINA_WEB_VIEWERS
            made.push_back({"title" + std::to_string(i) + ".html", {"--html", "--title", texts[i]}});
            // The same options as for the title viewer: "--title=" with the text attached in
            // OPTIONS must give the same page as the TITLE keyword.
            made.push_back({"option" + std::to_string(i) + ".html", {"--html", "--title", texts[i]}});
#endif
            for (const Made& m : made) {
                std::vector<std::string> command{installed("bin/pagina-build"), folder + "/notes.txt", "-o",
                                                 scratch->file("by-hand-" + m.file)};
                command.insert(command.end(), m.options.begin(), m.options.end());
                CommandResult by_hand = run_command(command);
                ASSERT_EQ(by_hand.exit_status, 0) << by_hand.err;
                EXPECT_TRUE(read_bytes(folder + "/build/" + m.file) == read_bytes(scratch->file("by-hand-" + m.file)))
                    << m.file << ": " << texts[i];
            }
        }
    }
}

// A source the build makes (an output of a custom command) is no missing
// file: it is made first, then the viewer of it.
TEST_F(InstalledBuilder, AGeneratedSourceIsMadeBeforeItsViewer) {
    // made.txt does not exist while CMake configures, so the check for a missing SOURCE has to let
    // it through as the output of a rule. The copy is written as plain made.txt because a custom
    // command runs in the current build folder.
    const std::string lists = project_head + "find_package(Pagina REQUIRED)\n"
                              "add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/made.txt\n"
                              "  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/notes.txt made.txt\n"
                              "  DEPENDS notes.txt)\n"
                              "pagina_add_viewer(made SOURCE ${CMAKE_CURRENT_BINARY_DIR}/made.txt BANNER Made)\n";
    for (const std::string generator : generators) {
        SCOPED_TRACE(generator);
        std::string folder = scratch->file("generated-" + generator.substr(0, 4));
        ProjectRun run = run_project(folder, lists, installed(""), true, generator);
        ASSERT_EQ(run.configure.exit_status, 0) << run.configure.out << run.configure.err;
        ASSERT_EQ(run.build.exit_status, 0) << run.build.out << run.build.err;
        std::vector<uint8_t> image = image_in_slot(read_bytes(folder + "/build/made"));
        ASSERT_GT(image.size(), 6u);
        // The text is 22 + 21 = 43 bytes, so its length again fits in the header's first byte. The
        // colour codes are still there, as the image keeps the markup for the viewer to read,
        // while each LF has become CR LF.
        EXPECT_EQ(std::string(image.begin() + 6, image.begin() + 6 + image[0]),
                  "Notes of the project\r\n~1Ecoloured~07 line\r\n");
    }
}

// pagina_add_viewer(name DOS ...) without OUTPUT: the 8.3 name DOS runs.
TEST_F(InstalledBuilder, ADosViewerWithoutOutputIsNamedAsDosRunsIt) {
    struct Case {
        std::string target;
        std::string name;
    };
    // The rows show the steps of the naming: an ending _com, -COM or .com is taken off, dots are
    // dropped (v1.2 gives V12), the rest is cut to eight characters (reference gives REFERENC) and
    // put in upper case with .COM behind it.
    std::vector<Case> cases{{"guide_com", "GUIDE.COM"},    {"guide", "GUIDE.COM"},
                            {"reference", "REFERENC.COM"}, {"my-notes.com", "MY-NOTES.COM"},
                            {"v1.2", "V12.COM"},           {"notes-COM", "NOTES.COM"}};
    std::string folder = scratch->file("dos-names");
    for (size_t i = 0; i < cases.size(); ++i) {
        // One project for each case, because guide_com and guide both become GUIDE.COM, and two
        // viewers of one output are refused. DOS_STUB names a file that merely exists: nothing is
        // built here, so the test also runs where no DOS stub was installed.
        std::string one = project_head + "find_package(Pagina REQUIRED)\n" +
                          "pagina_add_viewer(" + cases[i].target + " DOS SOURCE notes.txt DOS_STUB notes.txt)\n"
                          "get_property(file TARGET " + cases[i].target + " PROPERTY PAGINA_VIEWER_FILE)\n"
                          "message(STATUS \"makes ${file}\")\n";
        std::string case_folder = folder + "/" + std::to_string(i);
        ProjectRun run = run_project(case_folder, one, installed(""), false);
        ASSERT_EQ(run.configure.exit_status, 0) << cases[i].target << run.configure.err;
        // The line end in the searched text closes the name, so a file name with something left
        // over after .COM would not match.
        EXPECT_NE(run.configure.out.find("makes " + case_folder + "/build/" + cases[i].name + "\n"),
                  std::string::npos)
            << cases[i].target << ": " << run.configure.out;
    }
}

// What a project asks for that the installed Pagina can't give stops the
// configuring with a message that says what is missing.
TEST_F(InstalledBuilder, FindPackageRefusesWhatThePrefixCannotGive) {
    struct Case {
        std::string what;
        std::string body;
        std::string message;
    };
    // The order of the rows matters: row i runs in refusals/i, and the expected messages of rows
    // 2, 9, 10 and 11 contain that folder. A row put in or taken out before them means changing
    // those numbers as well.
    std::vector<Case> cases{
        {"a later major version", "find_package(Pagina 2.0 REQUIRED)\n",
         "compatible with requested version \"2.0\""},
        {"an unknown component", "find_package(Pagina REQUIRED COMPONENTS Teletype)\n",
         "there is no component Teletype (Terminal, DOS, Web, Windows)"},
        {"two viewers of one output",
         "find_package(Pagina REQUIRED)\n"
         "pagina_add_viewer(guide SOURCE notes.txt OUTPUT out/guide)\n"
         "pagina_add_viewer(other SOURCE notes.txt OUTPUT out/guide)\n",
         "pagina_add_viewer(other): " + scratch->file("refusals/2/build/out/guide") +
             " is already the output of guide; give OUTPUT"},
        {"a DOS target whose name makes no DOS name",
         "find_package(Pagina REQUIRED)\npagina_add_viewer(_com DOS SOURCE notes.txt)\n",
         "pagina_add_viewer(_com): the name makes no DOS name; give OUTPUT NAME.COM"},
        {"a kind the function does not know",
         "find_package(Pagina REQUIRED)\npagina_add_viewer(page HTML SOURCE notes.txt)\n",
         "pagina_add_viewer(page): unknown arguments: HTML"},
        {"a misspelt keyword", "find_package(Pagina REQUIRED)\npagina_add_viewer(notes SOURCE notes.txt BANER \"My Notes\")\n",
         "pagina_add_viewer(notes): unknown keyword BANER; did you mean BANNER?"},
        {"two letters swapped", "find_package(Pagina REQUIRED)\npagina_add_viewer(page WEB SOURCE notes.txt TILTE t)\n",
         "pagina_add_viewer(page): unknown keyword TILTE; did you mean TITLE?"},
        {"a flag in lower case", "find_package(Pagina REQUIRED)\npagina_add_viewer(notes SOURCE notes.txt utf8)\n",
         "pagina_add_viewer(notes): unknown keyword utf8; did you mean UTF8?"},
        {"a stub keyword misspelt",
         "find_package(Pagina REQUIRED)\npagina_add_viewer(page WEB SOURCE notes.txt WEB_STBU stub.html)\n",
         "pagina_add_viewer(page): unknown keyword WEB_STBU; did you mean WEB_STUB?"},
        {"a source that does not exist", "find_package(Pagina REQUIRED)\npagina_add_viewer(notes SOURCE missing.txt)\n",
         "pagina_add_viewer(notes): SOURCE " + scratch->file("refusals/9/missing.txt") + " does not exist"},
        {"a banner file that does not exist",
         "find_package(Pagina REQUIRED)\npagina_add_viewer(notes SOURCE notes.txt BANNER_FILE banner.txt)\n",
         "pagina_add_viewer(notes): BANNER_FILE " + scratch->file("refusals/10/banner.txt") + " does not exist"},
        {"a stub that does not exist",
         "find_package(Pagina REQUIRED)\npagina_add_viewer(notes SOURCE notes.txt STUB my-stub)\n",
         "pagina_add_viewer(notes): STUB " + scratch->file("refusals/11/my-stub") + " does not exist"},
        {"a keyword without its value",
         "find_package(Pagina REQUIRED)\npagina_add_viewer(page SOURCE notes.txt TITLE)\n",
         "pagina_add_viewer(page): TITLE given without a value"},
        {"two kinds", "find_package(Pagina REQUIRED)\npagina_add_viewer(page WINDOWS SOURCE notes.txt DOS)\n",
         "pagina_add_viewer(page): give one of DOS, WEB or WINDOWS, not DOS and WINDOWS"},
        {"a DOS target named as a DOS device", "find_package(Pagina REQUIRED)\npagina_add_viewer(con DOS SOURCE notes.txt)\n",
         "pagina_add_viewer(con): the name makes no DOS name; give OUTPUT NAME.COM"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Configured only, never built: each of these mistakes has to be caught before a build
        // could start.
        ProjectRun run = run_project(scratch->file("refusals/" + std::to_string(i)), project_head + cases[i].body,
                                     installed(""), false);
        EXPECT_NE(run.configure.exit_status, 0) << cases[i].what;
        // The expected text is one part of a longer message that CMake wraps to its own width, so
        // the search runs on the unwrapped form.
        EXPECT_NE(one_line(run.configure.err).find(cases[i].message), std::string::npos)
            << cases[i].what << ":\n" << run.configure.err;
    }
}

#ifdef PAGINA_DOS_VIEWERS
// A prefix whose DOS stub was not installed: asked for, the DOS component
// is not found; a DOS viewer asked for says there is no stub.
TEST_F(InstalledBuilder, APrefixWithoutTheDosStubHasNoDosComponent) {
    std::string copy = scratch->file("no-dos");
    ASSERT_EQ(run_command({"/bin/cp", "-a", installed(""), copy}).exit_status, 0);
    // Only the copy loses its stub; the tests after this one still need it in the moved prefix.
    ASSERT_EQ(std::remove((copy + "/lib/pagina/pagina-dos-stub.bin").c_str()), 0);
    struct Case {
        std::string body;
        int status;
        std::string err;  // in the messages, or nothing
        std::string out;  // in the output, or nothing
    };
    // The three rows separate finding the package from using it: asking for the DOS component
    // fails the lookup, asking for Terminal succeeds with DOS marked as not found, and asking for
    // no component succeeds until a DOS viewer is wanted.
    std::vector<Case> cases{
        {"find_package(Pagina REQUIRED COMPONENTS DOS)\n", 1,
         "the DOS viewer stub " + copy + "/lib/pagina/pagina-dos-stub.bin is missing", ""},
        {"find_package(Pagina REQUIRED COMPONENTS Terminal)\n"
         "message(STATUS \"terminal ${Pagina_Terminal_FOUND} dos ${Pagina_DOS_FOUND}\")\n",
         0, "", "terminal TRUE dos FALSE"},
        {"find_package(Pagina REQUIRED)\npagina_add_viewer(guide_com DOS SOURCE notes.txt)\n", 1,
         "pagina_add_viewer(guide_com): the Pagina found has no DOS viewer stub installed; install one or give it "
         "with DOS_STUB",
         ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The prefix passed is the copy without the stub, not installed("") as in the tests above.
        ProjectRun run =
            run_project(scratch->file("no-dos-project/" + std::to_string(i)), project_head + cases[i].body, copy, false);
        EXPECT_EQ(run.configure.exit_status, cases[i].status) << cases[i].body << run.configure.err;
        EXPECT_NE(one_line(run.configure.err).find(cases[i].err), std::string::npos)
            << cases[i].body << run.configure.err;
        EXPECT_NE(run.configure.out.find(cases[i].out), std::string::npos) << cases[i].body << run.configure.out;
    }
}
#endif

#ifdef PAGINA_DOS_VIEWERS
TEST_F(InstalledBuilder, MakesADosViewerFromItsDosStub) {
    write_whole_file(scratch->file("dos.txt"), "DOS text\n");
    CommandResult build = run_command({installed("bin/pagina-build"), scratch->file("dos.txt"), "--dos", "-o",
                                       scratch->file("DOC.COM"), "--banner", "D"});
    ASSERT_EQ(build.exit_status, 0) << build.err;
    std::vector<uint8_t> stub = read_bytes(installed("lib/pagina/pagina-dos-stub.bin"));
    std::vector<uint8_t> program = read_bytes(scratch->file("DOC.COM"));
    // The document comes on top of the stub's length. This also guarantees that the comparison and
    // the index below stay within the program.
    ASSERT_GT(program.size(), stub.size());
    // The stub's last 80 bytes are the room for the banner and differ once it is filled in;
    // everything before them must be copied unchanged.
    EXPECT_TRUE(std::equal(stub.begin(), stub.end() - 80, program.begin()));
    // The banner starts 80 bytes before the stub's end with its NUL, so its first letter lies 79
    // bytes before that end.
    EXPECT_EQ(program[stub.size() - 79], 'D');
}
#endif
}  // namespace
