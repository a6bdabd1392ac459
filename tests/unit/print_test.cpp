// Print: the prompt in the page area, the document text copied byte for byte
// to a new or existing file, create refused and open accepted, names that
// cannot be opened, standard output sent elsewhere, and the printer devices
// handed to a stand-in `lp`.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix/posix_dos_services.h"
#include "support/posix_fixtures.h"
#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
// Markup of every kind, a tab, control and high bytes, an empty line; the
// last colour code gives back the base colour, so a redraw shows the page
// exactly as the first frame did.
const std::vector<uint8_t>& print_document_image() {
    // The text ends without a newline, so a print that added one would fail the exact comparisons.
    // The space after \x01 and after \xff also ends the hex escape, which would otherwise take in
    // a following letter from a to f.
    static const std::vector<uint8_t> doc = make_image(
        "~1FTitle line\n"
        "some ~~ text ~#1 here ~2Ecolour~1F back\n"
        "\tTab, \x01 and \xff bytes\n"
        "\n"
        "~1g dropped, ~ plain, ~# at the end~#\n"
        "last line");
    return doc;
}

// Types the keys of one whole print: T opens the prompt, the name fills the field, Enter accepts
// it. The script comes back by value, so a test can append more keys with <<.
Script print_to(const std::string& name) {
    return Script{} << "t" << name << keys::enter;
}

// Tests built on this run in a directory of their own, so a bare file name typed at the prompt
// lands in dir and directory_entries(dir.path()) shows all that a print made there.
class Print : public ::testing::Test {
protected:
    // The console setting outlives a single viewer run. With it true the prompt is drawn on the
    // screen; with it false the prompt goes to standard output, as PrintToRedirectedOutput
    // expects.
    void SetUp() override { set_output_is_console(true); }
    void TearDown() override { set_output_is_console(false); }
    TempDir dir;
    // Declared after dir because it is built from dir.path(). Members are destroyed in reverse
    // order, so cwd goes before the directory it points to.
    ScopedCwd cwd{dir.path()};
};

TEST_F(Print, NewFileHoldsExactlyTheText) {
    ViewerRun run = run_viewer_with(print_document_image(), print_to("out.txt"));
    std::string text = text_of(print_document_image());
    EXPECT_EQ(read_whole_file(dir.file("out.txt")), text);
    EXPECT_EQ(read_whole_file(dir.file("out.txt")).size(), text.size());
    // frames.at(0) is the view before the first key, so equality here means that the prompt left
    // no trace on any cell.
    EXPECT_TRUE(run.after_keys().same_cells(run.frames.at(0)));
}

TEST_F(Print, NewFileModeIsReadWriteLessTheUmask) {
    // A new file asks for 0666, and 0666 less 027 is 0640. The umask belongs to the whole process,
    // so it is put back before any assertion can leave the test.
    mode_t old = umask(027);
    run_viewer_with(numbered_lines(2), print_to("masked"));
    umask(old);
    struct stat info;
    ASSERT_EQ(stat(dir.file("masked").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(Print, ExistingLongerFileIsReplaced) {
    // Far longer than the document, so a print that wrote over the start without emptying the file
    // would leave a tail of Z.
    write_whole_file(dir.file("old.txt"), std::string(100000, 'Z'));
    run_viewer_with(print_document_image(), print_to("old.txt"));
    EXPECT_EQ(read_whole_file(dir.file("old.txt")), text_of(print_document_image()));
}

TEST_F(Print, AbsolutePathName) {
    // The field takes 64 characters, so the path of the temporary directory plus the file name has
    // to fit in that.
    run_viewer_with(print_document_image(), print_to(dir.file("abs.txt")));
    EXPECT_EQ(read_whole_file(dir.file("abs.txt")), text_of(print_document_image()));
}

TEST_F(Print, CreateRefusedOpenAcceptedWritesOverTheStart) {
    // A memory file sealed against shrinking: create (which empties) is
    // refused even for root; open for reading and writing is accepted.
    std::string text = text_of(print_document_image());
    // Without MFD_ALLOW_SEALING the memory file starts out sealed against further seals, and
    // F_ADD_SEALS below would fail.
    int fd = memfd_create("print-target", MFD_ALLOW_SEALING | MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Fifty bytes longer than the text, so that the old tail can be seen to survive the print.
    std::string old(text.size() + 50, 'Z');
    ASSERT_EQ(write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    // The seal forbids making the file smaller but still permits writing, which is just the split
    // between create and open that the test needs.
    ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    // Opening this path gives a new descriptor with its offset at 0, although fd itself stands at
    // the end after the write above.
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    ASSERT_LT(open(name.c_str(), O_WRONLY | O_TRUNC), 0) << "create must be refused";

    run_viewer_with(print_document_image(), print_to(name));
    // Ten bytes of spare room, so a file that had grown would make pread return more than
    // old.size(). pread takes its own offset and does not depend on where fd stands.
    std::string now(old.size() + 10, '\0');
    ssize_t got = pread(fd, now.data(), now.size(), 0);
    close(fd);
    ASSERT_EQ(got, static_cast<ssize_t>(old.size()));
    now.resize(static_cast<size_t>(got));
    EXPECT_EQ(now, text + std::string(50, 'Z'));
}

// One name that cannot be opened; typed is what goes into the field before Enter.
struct UnopenableCase {
    const char* name;
    std::string typed;
};

class PrintUnopenable : public Print, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(PrintUnopenable, WritesNothingAndRedrawsTheView) {
    mkdir(dir.file("folder").c_str(), 0755);
    // The scribble spoils the screen before T is pressed, so each row found redrawn afterwards was
    // really drawn again and not just left over from the first frame.
    ViewerRun run = run_viewer_with(print_document_image(), Script{keys::scribble}
                                                                << print_to(GetParam().typed));
    // The folder made above must be the sole entry, and still empty: a refused name leaves no file
    // behind in either place.
    EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(directory_entries(dir.file("folder")).empty());
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(run.after_keys(), row)) << row;
    EXPECT_EQ(run.after_keys().row_text(1), run.frames.at(0).row_text(1));
    EXPECT_FALSE(run.quit_within_script);
}

// The refusals differ in kind: no name at all, a directory that exists but cannot be written as a
// file, and paths whose parent directory is missing.
INSTANTIATE_TEST_SUITE_P(Cases, PrintUnopenable,
                         ::testing::Values(UnopenableCase{"EmptyName", ""},
                                           UnopenableCase{"ADirectory", "folder"},
                                           UnopenableCase{"ADirectoryWithSlash", "folder/"},
                                           UnopenableCase{"MissingFolder", "missing/out.txt"},
                                           UnopenableCase{"FolderAsAFile", "folder/x/y"}),
                         CaseName());

TEST_F(Print, EscWritesNothingAndEmptiesTheField) {
    // The second T opens the prompt again. 64 blanks in the field's attribute show that the
    // cancelled "out" was dropped, unlike a name accepted with Enter, which the next prompt shows
    // again.
    ViewerRun run = run_viewer_with(numbered_lines(3), Script{} << "t" << "out" << keys::esc
                                                                << "t");
    EXPECT_TRUE(directory_entries(dir.path()).empty());
    EXPECT_TRUE(shows(run.after_keys(), 5, 9, std::string(64, ' '), 0x70));
}

TEST_F(Print, NextPromptShowsTheNameLastUsed) {
    ViewerRun run = run_viewer_with(numbered_lines(3), print_to("again.txt") << "t");
    // The space after the name checks that the field is blank behind it. The cursor stands on
    // column 9, the start of the field, not behind the name.
    EXPECT_TRUE(shows(run.after_keys(), 5, 9, "again.txt ", 0x70));
    EXPECT_EQ(run.after_keys().cursor_column, 9);
}

TEST_F(Print, RememberedNameIsPrintedAgainByEnter) {
    StandInLp lp(dir);
    // A printer is used here because runs() can count two prints, while a file written twice with
    // the same text looks the same as one written once.
    ViewerRun run = run_viewer_with(numbered_lines(3), print_to("LPT1") << "t" << keys::enter);
    ASSERT_TRUE(wait_for_spoolers());
    EXPECT_EQ(lp.runs(), 2);
    EXPECT_EQ(lp.input(), text_of(numbered_lines(3)));
    EXPECT_EQ(run.after_keys().position(), "Row=0001,Col=001");
}

TEST_F(Print, EndEmptiesTheRememberedName) {
    // If End moved behind the remembered name instead of emptying the field, the second file would
    // be called "onetwo".
    run_viewer_with(print_document_image(), print_to("one") << "t" << keys::end << "two"
                                                            << keys::enter);
    EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(read_whole_file(dir.file("two")), text_of(print_document_image()));
}

TEST_F(Print, FullFieldNameEndsAtTheTerminator) {
    std::string name(64, 'n');
    // The 64 characters fill the field, and the eight of "overflow" must leave no mark on the
    // name, neither at its end nor over its last character.
    run_viewer_with(numbered_lines(2), Script{} << "t" << name << "overflow" << keys::enter);
    EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{name});
}

TEST_F(Print, InsertModeFromAnotherPromptHolds) {
    // Insert mode is switched on in the prompt opened by N, which is then cancelled. Typing "a" at
    // the start of the remembered "bc" gives "abc" when the mode holds; overtyping would give
    // "ac".
    run_viewer_with(numbered_lines(2), print_to("bc") << "n" << keys::ins << keys::esc << "t"
                                                      << "a" << keys::enter);
    EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{"abc", "bc"}));
}

TEST_F(Print, TrailingSpacesFromRightArePartOfTheName) {
    // Right at the end of the typed text moves over a blank, and that blank counts: the file is
    // "sp " and not "sp".
    run_viewer_with(numbered_lines(2), Script{} << "t" << "sp" << keys::right << keys::enter);
    EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"sp "});
}

TEST_F(Print, PromptTakesThePageArea) {
    // The scribble shows what print draws: the header row and the page
    // area, not the status row.
    ViewerRun run = run_viewer_with(print_document_image(), Script{keys::scribble} << "t");
    const Snapshot& prompt = run.after_keys();
    const uint8_t attr = 0x1F;  // text_attr when T was pressed
    EXPECT_EQ(prompt.text(0, 1, 11), "Test banner");
    EXPECT_TRUE(redrawn(prompt, 0));
    EXPECT_TRUE(blank(prompt, 1, attr));
    EXPECT_TRUE(blank(prompt, 2, attr));
    EXPECT_TRUE(shows(prompt, 3, 0, "  If you want to print the file enter LPT1 or LPT2", attr));
    // The sentence is 50 columns wide, so the rest of the row from column 50 must be blank.
    EXPECT_TRUE(blank(prompt, 3, attr, 50));
    EXPECT_TRUE(blank(prompt, 4, attr));
    EXPECT_TRUE(shows(prompt, 5, 0, "  ENTER: ", attr));
    EXPECT_TRUE(shows(prompt, 5, 9, std::string(64, ' '), 0x70));
    // The field starts behind the 9 columns of "  ENTER: " and is 64 wide, so it ends before
    // column 73.
    EXPECT_TRUE(blank(prompt, 5, attr, 73));
    for (int row = 6; row <= 23; ++row) EXPECT_TRUE(blank(prompt, row, attr)) << row;
    EXPECT_TRUE(holds_scribble_of(prompt, 24, 24));
    EXPECT_EQ(prompt.cursor_row, 5);
    EXPECT_EQ(prompt.cursor_column, 9);
}

TEST_F(Print, StatusRowKeepsItsFiguresWhileThePromptShows) {
    ViewerRun run = run_viewer_with(numbered_lines(40), Script{keys::down, keys::right} << "t");
    // Compares the row just before T with the row under the prompt. One Down gives Row 2, and one
    // Right moves 20 columns, from Col 1 to Col 21.
    EXPECT_EQ(run.after_keys().row_text(24), run.before_last_key().row_text(24));
    EXPECT_EQ(run.after_keys().position(), "Row=0002,Col=021");
}

TEST_F(Print, ViewAfterPrintIsTheViewBefore) {
    ViewerRun run = run_viewer_with(numbered_lines(40), Script{keys::down, keys::right}
                                                            << print_to("view.txt"));
    // Frame 0 is the first view, frame 1 follows Down and frame 2 follows Right, so frame 2 is the
    // view as it stood when T was pressed. Printing and cancelling must both return to it.
    EXPECT_TRUE(run.after_keys().same_cells(run.frames.at(2)));
    ViewerRun cancelled = run_viewer_with(numbered_lines(40), Script{keys::down, keys::right}
                                                                  << "t" << "x" << keys::esc);
    EXPECT_TRUE(cancelled.after_keys().same_cells(cancelled.frames.at(2)));
}

TEST(PrintToRedirectedOutput, PromptGoesToStandardOutputAndTheFieldOpensAtRow2) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    set_output_is_console(false);
    ViewerRun run;
    {
        // The inner scope ends the capture before the file is read.
        StdoutCapture capture(dir.file("stdout"));
        run = run_viewer_with(print_document_image(), Script{keys::scribble} << "t" << "x"
                                                                              << keys::enter);
    }
    const std::string prompt = std::string(53, ' ') + "\r\n" +
                               "  If you want to print the file enter LPT1 or LPT2\r\n\n" +
                               "  ENTER: ";
    // 53 blanks and CR LF make 55, the 50-column sentence with CR and two LFs makes 53, and "
    // ENTER: " makes 9: 117 bytes.
    ASSERT_EQ(prompt.size(), 117u);
    EXPECT_EQ(read_whole_file(dir.file("stdout")), prompt);
    // The editor's frames: the page area blank but for the field at row 2.
    const Snapshot& first_key = run.frames.at(1);
    EXPECT_EQ(first_key.cursor_row, 2);
    EXPECT_EQ(first_key.cursor_column, 0);
    EXPECT_TRUE(blank(first_key, 1, 0x1F));
    // The label went to standard output, so the field stands alone on its row and starts at column
    // 0 instead of 9.
    EXPECT_TRUE(shows(first_key, 2, 0, std::string(64, ' '), 0x70));
    EXPECT_TRUE(blank(first_key, 2, 0x1F, 64));
    for (int row = 3; row <= 23; ++row) EXPECT_TRUE(blank(first_key, row, 0x1F)) << row;
    EXPECT_TRUE(holds_scribble_of(first_key, 24, 24));
    const Snapshot& typed = run.frames.at(2);
    EXPECT_TRUE(shows(typed, 2, 0, "x ", 0x70));
    EXPECT_EQ(typed.cursor_column, 1);
    EXPECT_EQ(read_whole_file(dir.file("x")), text_of(print_document_image()));
}

// ---- printer devices ----

struct PrinterCase {
    const char* name;
    std::string typed;
    const char* lpt2_setting;  // PAGINA_LPT2, or null when unset
    // The exact arguments lp must receive, in order.
    std::vector<std::string> arguments;
};

class PrintToPrinter : public Print, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(PrintToPrinter, HandsTheTextToLp) {
    const PrinterCase& c = GetParam();
    // Made before the captures below, because they put their files into its lp-bin directory.
    // There they do not show up in the listing of dir that is checked at the end.
    StandInLp lp(dir);
    ScopedEnv setting("PAGINA_LPT2", c.lpt2_setting);
    {
        // lp's own messages must not reach the viewer's output or error.
        StdoutCapture out(dir.file("lp-bin/viewer-stdout"));
        // Keeps a copy of the real standard error, so that descriptor 2 can be pointed at the file
        // and put back afterwards. Closing err leaves the file open through descriptor 2.
        int saved_err = dup(2);
        int err = open(dir.file("lp-bin/viewer-stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        close(err);
        run_viewer_with(print_document_image(), print_to(c.typed));
        // lp may still be running when the viewer returns, so its input and messages are complete
        // only after this wait.
        ASSERT_TRUE(wait_for_spoolers());
        dup2(saved_err, 2);
        close(saved_err);
    }
    ASSERT_TRUE(lp.ran());
    EXPECT_EQ(lp.arguments(), c.arguments);
    EXPECT_EQ(lp.input(), text_of(print_document_image()));
    // An ignored signal stays ignored across exec, so a viewer that ignores SIGPIPE while writing
    // must not pass that on to lp.
    EXPECT_FALSE(lp.started_with_sigpipe_ignored());
    EXPECT_EQ(read_whole_file(dir.file("lp-bin/viewer-stdout")), "");
    EXPECT_EQ(read_whole_file(dir.file("lp-bin/viewer-stderr")), "");
    // No file of the device's name was made.
    EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"lp-bin"});
    // lp was reaped: no child is left.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

const std::vector<std::string> no_arguments;
// With lp, -d names the destination printer; an empty list leaves the choice to lp.
const std::vector<std::string> office = {"-d", "office"};

// Case does not matter and one colon may follow the name. Only LPT2 looks at the setting, and an
// empty setting counts as none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintToPrinter,
    ::testing::Values(PrinterCase{"LPT1", "LPT1", nullptr, no_arguments},
                      PrinterCase{"LowerLpt1", "lpt1", nullptr, no_arguments},
                      PrinterCase{"MixedLpt1Colon", "Lpt1:", nullptr, no_arguments},
                      PrinterCase{"PRN", "PRN", nullptr, no_arguments},
                      PrinterCase{"LowerPrnColon", "prn:", nullptr, no_arguments},
                      PrinterCase{"LPT2Unset", "LPT2", nullptr, no_arguments},
                      PrinterCase{"LPT2Empty", "LPT2", "", no_arguments},
                      PrinterCase{"LPT2Set", "LPT2", "office", office},
                      PrinterCase{"LowerLpt2ColonSet", "lpt2:", "office", office},
                      PrinterCase{"LPT1IgnoresTheSetting", "LPT1", "office", no_arguments},
                      PrinterCase{"PRNIgnoresTheSetting", "prn", "office", no_arguments}),
    CaseName());

struct NotPrinterCase {
    const char* name;
    std::string typed;
};

class PrintToFileNamedLikeAPrinter : public Print,
                                     public ::testing::WithParamInterface<NotPrinterCase> {};

TEST_P(PrintToFileNamedLikeAPrinter, MakesAFile) {
    StandInLp lp(dir);
    run_viewer_with(print_document_image(), print_to(GetParam().typed));
    EXPECT_FALSE(lp.ran());
    EXPECT_EQ(read_whole_file(dir.file(GetParam().typed)), text_of(print_document_image()));
}

// Each name is close to a device name but has a character too many, too few or different. "LPT1::"
// shows that just one colon is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, PrintToFileNamedLikeAPrinter,
                         ::testing::Values(NotPrinterCase{"LPT3", "LPT3"},
                                           NotPrinterCase{"LPT", "LPT"},
                                           NotPrinterCase{"LPT1x", "LPT1x"},
                                           NotPrinterCase{"PRN1", "PRN1"},
                                           NotPrinterCase{"PrefixedLpt1", "xlpt1"},
                                           NotPrinterCase{"TwoColons", "LPT1::"},
                                           NotPrinterCase{"ColonOnly", ":"}),
                         CaseName());

// A spooler that takes its time does not hold the viewer up: the view is
// back while it still runs, and it still gets the whole text.
TEST_F(Print, GoesOnWhileLpRunsAndLpGetsTheWholeText) {
    // The half-second delay is the time in which the viewer must come back. The checks before
    // wait_for_spoolers() rely on lp still being in it.
    StandInLp lp(dir, "0.5");
    ViewerRun run = run_viewer_with(print_document_image(), print_to("LPT1") << "t");
    EXPECT_TRUE(shows(run.after_keys(), 5, 9, "LPT1 ", 0x70)) << "the next key was not taken";
    // One spooler is still running after a reap that does not wait, and it has recorded no input
    // yet.
    EXPECT_EQ(reap_spoolers(), 1) << "lp, still in its delay, was waited for";
    EXPECT_EQ(lp.input(), "");
    ASSERT_TRUE(wait_for_spoolers());
    EXPECT_EQ(lp.input(), text_of(print_document_image()));
}

TEST_F(Print, WithoutLpNothingIsWritten) {
    TempDir empty_bin;
    // PATH holds just an empty directory, so lp cannot be found. The print then ends like a name
    // that cannot be opened, and no file called LPT1 is made in its place.
    ScopedEnv path("PATH", empty_bin.path().c_str());
    ViewerRun run = run_viewer_with(print_document_image(), Script{keys::scribble}
                                                                << print_to("LPT1"));
    EXPECT_TRUE(directory_entries(dir.path()).empty());
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(run.after_keys(), row)) << row;
    EXPECT_FALSE(run.quit_within_script);
}

TEST_F(Print, FifoWithoutAReaderDoesNotHang) {
    // Create cannot open a FIFO nobody reads; open for reading and writing
    // can, and the text goes into the pipe's buffer.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    // The document is far smaller than a pipe's usual buffer, so the write does not block. The
    // bytes are lost when the last descriptor closes, so just the view is checked.
    ViewerRun run = run_viewer_with(print_document_image(), print_to("fifo"));
    EXPECT_FALSE(run.quit_within_script);
    EXPECT_TRUE(run.after_keys().same_cells(run.frames.at(0)));
}

TEST(PrintToAPipe, ReaderGoingAwayDoesNotKillTheViewer) {
    // The FIFO's reader takes a little and goes away while the viewer is
    // still writing: the viewer gets a broken pipe and must go on.
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // O_NONBLOCK lets the reader open before there is a writer. The viewer can then open the FIFO
    // for writing at once.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A small pipe fills early. The text below is 17,490 bytes, so with 4,096 bytes of room the
    // viewer has to block in the middle of its writing.
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    std::string big;
    for (int i = 0; i < 400; ++i) big += "a line of the document to fill the pipe " + std::to_string(i) + "\n";
    const std::vector<uint8_t> doc = make_image(big);
    // The child gets a copy of any unflushed output and could print it a second time.
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's inherited copy would count as a reader, and the viewer would then block on
        // the full pipe instead of getting a broken pipe.
        close(reader);
        // An ignored SIGPIPE inherited from the parent would hide a viewer that does not protect
        // itself.
        signal(SIGPIPE, SIG_DFL);
        set_output_is_console(true);
        ViewerRun run = run_viewer_with(doc, Script{} << "t" << fifo << keys::enter << keys::down);
        // Down must still move the view to Row 2 after the failed print. _exit keeps the child
        // from running the rest of the test program, and 3 tells a wrong position from a clean
        // end.
        _exit(run.after_keys().position() == "Row=0002,Col=001" ? 0 : 3);
    }
    // Wait until the viewer has written, take a little, and go away.
    char buffer[100];
    ssize_t got = -1;
    // read gives 0 while no writer has the FIFO open and -1 while a writer has sent nothing; both
    // mean try again. 1000 tries of 10 ms limit the waiting to about ten seconds.
    for (int tries = 0; tries < 1000 && got <= 0; ++tries) {
        got = read(reader, buffer, sizeof buffer);
        if (got <= 0) usleep(10000);
    }
    close(reader);
    EXPECT_GT(got, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
}  // namespace
