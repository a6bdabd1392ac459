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
class InstalledBuilder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new TempDir;
        CommandResult install =
            run_command({PAGINA_CMAKE_COMMAND, "--install", PAGINA_BINARY_DIR, "--prefix", scratch->file("prefix")});
        install_status = install.exit_status;
        install_log = install.out + install.err;
        // A moved prefix: the builder must find its stubs from where it is.
        std::rename(scratch->file("prefix").c_str(), scratch->file("moved").c_str());
    }
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
    }
    void SetUp() override { ASSERT_EQ(install_status, 0) << install_log; }

    static std::string installed(const std::string& path) { return scratch->file("moved/" + path); }

    static TempDir* scratch;
    static int install_status;
    static std::string install_log;
};
TempDir* InstalledBuilder::scratch = nullptr;
int InstalledBuilder::install_status = -1;
std::string InstalledBuilder::install_log;

bool is_executable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0100) != 0;
}

TEST_F(InstalledBuilder, PutsTheBuilderStubsAndManualInTheUsualPlaces) {
    EXPECT_TRUE(is_executable(installed("bin/pagina-build")));
    EXPECT_TRUE(is_executable(installed("lib/pagina/pagina-viewer-stub")));
    std::vector<uint8_t> manual = read_bytes(installed("share/man/man1/pagina-build.1"));
    EXPECT_EQ(std::string(manual.begin(), manual.begin() + 16), ".TH PAGINA-BUILD");
    EXPECT_TRUE(file_exists(installed("share/pagina/cmake/PaginaViewer.cmake")));
#ifdef PAGINA_DOS_VIEWERS
    EXPECT_TRUE(file_exists(installed("lib/pagina/pagina-dos-stub.bin")));
#endif
}

TEST_F(InstalledBuilder, MakesAViewerThatStartsInATerminal) {
    write_whole_file(scratch->file("doc.txt"), "First line of the installed test\n~1Esecond~07 line\n");
    std::string viewer = scratch->file("viewer");
    CommandResult build = run_command({installed("bin/pagina-build"), scratch->file("doc.txt"), "-o", viewer,
                                       "--image", scratch->file("doc.img"), "--banner", "Installed banner"});
    ASSERT_EQ(build.exit_status, 0) << build.err;
    EXPECT_EQ(image_in_terminal_viewer(read_bytes(viewer)), read_bytes(scratch->file("doc.img")));

    pagina_test::TerminalSession session;
    ASSERT_TRUE(session.start(viewer));
    EXPECT_TRUE(session.wait_for_text(24, "Row=0001,Col=001"));
    EXPECT_NE(session.row_text(0).find("Installed banner"), std::string::npos);
    EXPECT_EQ(session.row_text(1).substr(0, 32), "First line of the installed test");
    EXPECT_EQ(session.row_text(2).substr(0, 11), "second line");
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST_F(InstalledBuilder, UsesTheStubInItsOwnPrefix) {
    // A stub put in the moved prefix's lib/pagina is the one copied.
    std::string text = std::string("OWN") + slot_marker;
    for (int i = 0; i < 4; ++i) text += static_cast<char>((slot_image_capacity >> (8 * i)) & 0xFF);
    text.resize(text.size() + slot_banner_length + slot_image_capacity, '\0');
    std::vector<uint8_t> stub(text.begin(), text.end());
    std::string real = installed("lib/pagina/pagina-viewer-stub");
    std::string kept = scratch->file("real-stub");
    ASSERT_EQ(std::rename(real.c_str(), kept.c_str()), 0);
    write_bytes(real, stub);
    write_whole_file(scratch->file("small.txt"), "x\n");
    CommandResult build =
        run_command({installed("bin/pagina-build"), scratch->file("small.txt"), "-o", scratch->file("own")});
    std::rename(kept.c_str(), real.c_str());
    ASSERT_EQ(build.exit_status, 0) << build.err;
    std::vector<uint8_t> made = read_bytes(scratch->file("own"));
    ASSERT_EQ(made.size(), stub.size());
    EXPECT_EQ(std::string(made.begin(), made.begin() + 3), "OWN");
}

TEST_F(InstalledBuilder, AnotherProjectMakesViewersWithPaginaAddViewer) {
    std::string project = scratch->file("project");
    ASSERT_EQ(run_command({"/bin/mkdir", "-p", project}).exit_status, 0);
    write_whole_file(project + "/guide.txt", "A guide with a box: \u2554\u2550\u2557\n");
    write_whole_file(project + "/CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.20)\n"
               "project(UsesPagina NONE)\n"
               "include(\"" + installed("share/pagina/cmake/PaginaViewer.cmake") + "\")\n"
               "pagina_add_viewer(guide SOURCE guide.txt BANNER \"Guide banner\" UTF8)\n");
    std::string build = scratch->file("project-build");
    CommandResult configure = run_command({PAGINA_CMAKE_COMMAND, "-S", project, "-B", build});
    ASSERT_EQ(configure.exit_status, 0) << configure.out << configure.err;
    CommandResult made = run_command({PAGINA_CMAKE_COMMAND, "--build", build});
    ASSERT_EQ(made.exit_status, 0) << made.out << made.err;
    std::vector<uint8_t> viewer = read_bytes(build + "/guide");
    std::vector<uint8_t> image = image_in_terminal_viewer(viewer);
    ASSERT_GT(image.size(), 6u);
    std::string text(image.begin() + 6, image.begin() + 6 + image[0]);
    EXPECT_EQ(text, "A guide with a box: \xC9\xCD\xBB\r\n");
    std::vector<uint8_t> banner = banner_in_terminal_viewer(viewer);
    EXPECT_EQ(std::string(banner.begin() + 1, banner.begin() + 13), "Guide banner");
}

#ifdef PAGINA_DOS_VIEWERS
TEST_F(InstalledBuilder, MakesADosViewerFromItsDosStub) {
    write_whole_file(scratch->file("dos.txt"), "DOS text\n");
    CommandResult build = run_command({installed("bin/pagina-build"), scratch->file("dos.txt"), "--dos", "-o",
                                       scratch->file("DOC.COM"), "--banner", "D"});
    ASSERT_EQ(build.exit_status, 0) << build.err;
    std::vector<uint8_t> stub = read_bytes(installed("lib/pagina/pagina-dos-stub.bin"));
    std::vector<uint8_t> program = read_bytes(scratch->file("DOC.COM"));
    ASSERT_GT(program.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end() - 80, program.begin()));
    EXPECT_EQ(program[stub.size() - 79], 'D');
}
#endif
}  // namespace
