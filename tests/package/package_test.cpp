// The Debian package as a user gets it: made by `cpack -G DEB` from the
// configured build (once, by the ctest fixture package.make), checked by
// lintian, unpacked
// anywhere and used from there, and (when the tests run as root) installed
// with apt and removed again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "run_command.h"
#include "support/terminal_harness.h"
#include "tools/viewer_output.h"

namespace {
// The package the fixture package.make made (ctest runs it first); an
// empty string with the reason in `log` when there is none.
std::string made_package(std::string& log) {
    std::vector<std::string> names = directory_entries(PAGINA_DEB_FOLDER);
    for (const std::string& name : names) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".deb") return PAGINA_DEB_FOLDER "/" + name;
    }
    log = "no .deb in " PAGINA_DEB_FOLDER " (ctest's package.make makes it)";
    return {};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string field(const std::string& deb, const std::string& name) {
    CommandResult shown = run_command({"/usr/bin/dpkg-deb", "--field", deb, name});
    std::string value = shown.out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// The files the package holds, as installed paths (/usr/bin/pagina-build).
std::vector<std::string> files_of(const std::string& deb) {
    std::vector<std::string> files;
    for (const std::string& line : lines_of(run_command({"/usr/bin/dpkg-deb", "--contents", deb}).out)) {
        size_t at = line.find(" ./");
        if (line.empty() || line[0] == 'd' || at == std::string::npos) continue;
        files.push_back(line.substr(at + 2));
    }
    return files;
}

std::vector<std::string> stubs_built() {
    std::vector<std::string> stubs{"pagina-viewer-stub"};
#ifdef PAGINA_DOS_VIEWERS
    stubs.push_back("pagina-dos-stub.bin");
#endif
#ifdef PAGINA_WEB_VIEWERS
    stubs.push_back("pagina-web-stub.html");
#endif
#ifdef PAGINA_WINDOWS_VIEWERS
    stubs.push_back("pagina-windows-stub.exe");
#endif
    return stubs;
}

// One kind of viewer: the options that make it, beside -o FILE.
struct Kind {
    const char* output;
    std::vector<std::string> options;
};

std::vector<Kind> kinds_built() {
    std::vector<Kind> kinds{{"guide", {}}};
#ifdef PAGINA_DOS_VIEWERS
    kinds.push_back({"GUIDE.COM", {}});
#endif
#ifdef PAGINA_WEB_VIEWERS
    kinds.push_back({"guide.html", {"--title", "Guide"}});
#endif
#ifdef PAGINA_WINDOWS_VIEWERS
    kinds.push_back({"GUIDE.EXE", {}});
#endif
    return kinds;
}

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() { deb = made_package(log); }
    void SetUp() override { ASSERT_FALSE(deb.empty()) << log; }

    static std::string deb;
    static std::string log;
};
std::string Package::deb;
std::string Package::log;

TEST_F(Package, IsNamedAndDescribedAsADebianPackage) {
    EXPECT_EQ(deb, PAGINA_DEB_FOLDER "/pagina_" PAGINA_PACKAGE_VERSION "_amd64.deb");
    EXPECT_EQ(field(deb, "Package"), "pagina");
    // The version is project()'s, with the package's revision.
    EXPECT_EQ(field(deb, "Version"), PAGINA_PACKAGE_VERSION);
    EXPECT_EQ(field(deb, "Section"), "text");
    EXPECT_EQ(field(deb, "Priority"), "optional");
    EXPECT_EQ(field(deb, "Architecture"), "amd64");
    EXPECT_NE(field(deb, "Maintainer").find('@'), std::string::npos);
    EXPECT_GT(lines_of(field(deb, "Description")).size(), 4u);
    // What dpkg-shlibdeps found in the builder and the terminal stub.
    std::string depends = field(deb, "Depends");
    EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
    EXPECT_NE(depends.find("libstdc++6 (>= "), std::string::npos) << depends;
}

TEST_F(Package, HoldsWhatCmakeInstallInstallsAndDebiansOwnFiles) {
    std::vector<std::string> files = files_of(deb);
    std::vector<std::string> wanted{"/usr/bin/pagina-build",
                                    "/usr/share/man/man1/pagina-build.1.gz",
                                    "/usr/share/bash-completion/completions/pagina-build",
                                    "/usr/share/pagina/cmake/PaginaConfig.cmake",
                                    "/usr/share/pagina/cmake/PaginaConfigVersion.cmake",
                                    "/usr/share/pagina/cmake/PaginaViewer.cmake",
                                    "/usr/share/pagina/cmake/viewer_kinds.cmake",
                                    "/usr/share/pagina/cmake/viewer_kinds.h",
                                    "/usr/share/doc/pagina/README.md",
                                    "/usr/share/doc/pagina/LICENSE",
                                    "/usr/share/doc/pagina/copyright",
                                    "/usr/share/doc/pagina/changelog.Debian.gz",
                                    "/usr/share/lintian/overrides/pagina"};
    for (const std::string& stub : stubs_built()) wanted.push_back("/usr/lib/pagina/" + stub);
    std::sort(wanted.begin(), wanted.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, wanted);

    TempDir unpacked;
    ASSERT_EQ(run_command({"/usr/bin/dpkg-deb", "-x", deb, unpacked.path()}).exit_status, 0);
    std::string doc = unpacked.file("usr/share/doc/pagina/");
    std::string copyright = read_whole_file(doc + "copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos);
    CommandResult changelog = run_command({"/bin/gzip", "-dc", doc + "changelog.Debian.gz"});
    EXPECT_EQ(changelog.out.rfind("pagina (" PAGINA_PACKAGE_VERSION ") unstable; urgency=", 0), 0u) << changelog.out;
    CommandResult manual = run_command({"/bin/gzip", "-dc", unpacked.file("usr/share/man/man1/pagina-build.1.gz")});
    EXPECT_EQ(manual.out.rfind(".TH PAGINA-BUILD 1 \"", 0), 0u);
    EXPECT_NE(manual.out.find("\"Pagina " PAGINA_VERSION "\""), std::string::npos);
}

// No error and no warning; the tags that do not fit this package are
// overridden in the package itself, with the reason.
TEST_F(Package, LintianFindsNoErrorOrWarning) {
    CommandResult checked = run_command({"/usr/bin/lintian", deb});
    EXPECT_EQ(checked.exit_status, 0) << checked.out << checked.err;
    for (const std::string& line : lines_of(checked.out)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }
    std::string overrides = run_command({"/usr/bin/lintian", "--show-overrides", deb}).out;
    EXPECT_NE(overrides.find("O: pagina: initial-upload-closes-no-bugs"), std::string::npos) << overrides;
}

// Unpacked into any folder, the builder finds the stubs beside it in that
// folder and makes every kind of viewer, each the same file the build
// tree's builder makes.
TEST_F(Package, UnpackedAnywhereTheBuilderMakesEveryKind) {
    TempDir unpacked;
    ASSERT_EQ(run_command({"/usr/bin/dpkg-deb", "-x", deb, unpacked.path()}).exit_status, 0);
    std::string builder = unpacked.file("usr/bin/pagina-build");
    // One version everywhere: the builder's, its help's, the CMake
    // package's and the package's (with its revision).
    EXPECT_EQ(run_command({builder, "--version"}).out, "pagina-build " PAGINA_VERSION "\n");
    EXPECT_NE(run_command({builder, "--help"}).out.find("--version        show the version (" PAGINA_VERSION ")\n"),
              std::string::npos);
    EXPECT_NE(read_whole_file(unpacked.file("usr/share/pagina/cmake/PaginaConfigVersion.cmake"))
                  .find("set(PACKAGE_VERSION \"" PAGINA_VERSION "\")"),
              std::string::npos);
    TempDir work;
    write_whole_file(work.file("guide.txt"), "Guide from the package\n~1Ecoloured~07 line\n");
    for (const Kind& kind : kinds_built()) {
        std::vector<std::string> options{work.file("guide.txt"), "--banner", "Packaged"};
        options.insert(options.end(), kind.options.begin(), kind.options.end());
        std::vector<std::string> unpacked_run{builder};
        unpacked_run.insert(unpacked_run.end(), options.begin(), options.end());
        unpacked_run.insert(unpacked_run.end(), {"-o", work.file(std::string("unpacked-") + kind.output)});
        CommandResult made = run_command(unpacked_run);
        ASSERT_EQ(made.exit_status, 0) << kind.output << ": " << made.err;
        CommandResult reference = run_builder(
            [&] {
                std::vector<std::string> all = options;
                all.insert(all.end(), {"-o", work.file(std::string("tree-") + kind.output)});
                return all;
            }());
        ASSERT_EQ(reference.exit_status, 0) << reference.err;
        EXPECT_EQ(read_bytes(work.file(std::string("unpacked-") + kind.output)),
                  read_bytes(work.file(std::string("tree-") + kind.output)))
            << kind.output;
    }
    pagina_test::TerminalSession session;
    ASSERT_TRUE(session.start(work.file("unpacked-guide")));
    EXPECT_TRUE(session.wait_for_text(1, "Guide from the package")) << session.row_text(1);
    EXPECT_NE(session.row_text(0).find("Packaged"), std::string::npos);
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);
}

// Installed with apt as a user installs a downloaded package, then removed.
// This changes the system, so it runs only as root (as CI runs the tests),
// never over a pagina package that was installed before, and removes what
// it installed however it ends.
class InstalledPackage : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root; the tests run as another user";
        CommandResult before = run_command({"/usr/bin/dpkg-query", "--show", "--showformat=${Status}", "pagina"});
        if (before.out.find("installed") != std::string::npos && before.out.find("not-installed") == std::string::npos) {
            GTEST_SKIP() << "a pagina package is installed on this system already (" << before.out
                         << "); it is left alone";
        }
        deb_ = made_package(log_);
        ASSERT_FALSE(deb_.empty()) << log_;
    }
    void TearDown() override {
        if (installed_) remove();
    }
    // The marker says to package.remove, which ctest runs after this test,
    // that the package is this test's to take away if it could not.
    CommandResult install() {
        installed_ = true;
        write_whole_file(PAGINA_INSTALLED_MARKER, "pagina installed by InstalledPackage\n");
        return run_command({"/usr/bin/apt-get", "install", "--yes", "--no-install-recommends", "-o",
                            "DPkg::Lock::Timeout=300", deb_});
    }
    CommandResult remove() {
        installed_ = false;
        CommandResult removed =
            run_command({"/usr/bin/apt-get", "purge", "--yes", "-o", "DPkg::Lock::Timeout=300", "pagina"});
        if (removed.exit_status == 0) std::remove(PAGINA_INSTALLED_MARKER);
        return removed;
    }

    std::string deb_;
    std::string log_;
    bool installed_ = false;
};

TEST_F(InstalledPackage, InstallsWithAptMakesViewersAndRemovesCleanly) {
    CommandResult installing = install();
    ASSERT_EQ(installing.exit_status, 0) << installing.out << installing.err;
    EXPECT_EQ(run_command({"/usr/bin/dpkg-query", "--show", "--showformat=${Version}", "pagina"}).out,
              PAGINA_PACKAGE_VERSION);
    EXPECT_EQ(run_command({"/usr/bin/pagina-build", "--version"}).out, "pagina-build " PAGINA_VERSION "\n");
    TempDir work;
    write_whole_file(work.file("notes.txt"), "Notes made by the installed builder\n");
    for (const Kind& kind : kinds_built()) {
        std::vector<std::string> command{"/usr/bin/pagina-build", work.file("notes.txt"), "-o", work.file(kind.output)};
        command.insert(command.end(), kind.options.begin(), kind.options.end());
        CommandResult made = run_command(command);
        EXPECT_EQ(made.exit_status, 0) << kind.output << ": " << made.err;
    }
    // The manual and the completion are where man and bash-completion
    // look for them.
    EXPECT_TRUE(file_exists("/usr/share/man/man1/pagina-build.1.gz"));
    EXPECT_TRUE(file_exists("/usr/share/bash-completion/completions/pagina-build"));
    pagina_test::TerminalSession session;
    ASSERT_TRUE(session.start(work.file("guide")));
    EXPECT_TRUE(session.wait_for_text(1, "Notes made by the installed builder")) << session.row_text(1);
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);

    CommandResult removing = remove();
    ASSERT_EQ(removing.exit_status, 0) << removing.out << removing.err;
    EXPECT_FALSE(file_exists("/usr/bin/pagina-build"));
    EXPECT_FALSE(file_exists("/usr/lib/pagina"));
    EXPECT_FALSE(file_exists("/usr/share/doc/pagina"));
    EXPECT_NE(run_command({"/usr/bin/dpkg-query", "--show", "--showformat=${Status}", "pagina"}).out,
              "install ok installed");
}
}  // namespace
