// pagina-build as a command: its outputs, its messages and exit status,
// and that an error leaves no file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "build_helpers.h"
#include "document/image_layout.h"
#include "document/image_slot.h"
#include "run_command.h"
#include "tools/image_check.h"
#include "tools/viewer_output.h"
#include "tools/web_page.h"

namespace {
// Gives each test a scratch folder of its own with three inputs: a made-up terminal stub, a
// 600-byte made-up DOS stub and a two-line source with a colour change. Several tests compare the
// whole listing of the folder, so a file added in SetUp must be added to their expected lists too.
// The stubs hold no working program; the tests look at where the builder puts bytes and do not run
// what it writes.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        write_bytes(stub(), fake_terminal_stub());
        write_bytes(dos_stub(), fake_dos_stub(600));
        // Tests that build the expected image in-process repeat this text, so the copies must stay
        // the same as this one.
        write_whole_file(source(), "Hello\n~0Eworld~07\n");
    }
    std::string stub() const { return scratch.file("stub"); }
    std::string dos_stub() const { return scratch.file("dos.bin"); }
    std::string source() const { return scratch.file("doc.txt"); }

    TempDir scratch;
};

// The permission bits with the set-id and sticky bits, without the file type. info starts zeroed,
// so a path that stat cannot find gives 0.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// One run writes both outputs, and the image must match byte for byte the one built in-process
// from the same text. That ties the command to the library: a fault in the handling of options or
// files shows here even when the builder itself is right.
TEST_F(CommandLine, ViewerAndImageCarryTheSameImage) {
    CommandResult run = run_builder({source(), "-o", scratch.file("viewer"), "--image", scratch.file("doc.img"),
                                     "--stub", stub(), "--banner", "Banner text"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<uint8_t> image = read_bytes(scratch.file("doc.img"));
    EXPECT_EQ(image, build_text("Hello\n~0Eworld~07\n").image);
    std::vector<uint8_t> viewer = read_bytes(scratch.file("viewer"));
    // The slot is filled in place, so the viewer is as long as its stub however short the image
    // is.
    EXPECT_EQ(viewer.size(), fake_terminal_stub().size());
    EXPECT_EQ(image_in_slot(viewer), image);
    std::vector<uint8_t> banner = banner_in_slot(viewer);
    // Byte 0 of the banner is not part of the text; the text starts at byte 1, and the blank after
    // its 11 characters is the start of the fill.
    EXPECT_EQ(std::string(banner.begin() + 1, banner.begin() + 13), "Banner text ");
    EXPECT_EQ(mode_of(scratch.file("viewer")) & 0111, 0111) << "the viewer is executable";
    EXPECT_EQ(mode_of(scratch.file("doc.img")) & 0111, 0) << "the image is not";
}

// The image goes to a fixed load address. A 600-byte stub ends before it, so the file is filled up
// between the two, and its size follows from the addresses and not from the stub's length.
TEST_F(CommandLine, DosViewerFromAStub) {
    CommandResult run = run_builder({source(), "--dos", "-o", scratch.file("DOC.COM"), "--dos-stub", dos_stub(),
                                     "--banner", "DOS"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<uint8_t> program = read_bytes(scratch.file("DOC.COM"));
    std::vector<uint8_t> image = build_text("Hello\n~0Eworld~07\n").image;
    ASSERT_EQ(program.size(), size_t{image_base_location} - dos_load_location + image.size());
    // The image is the last thing in the file, so it is cut out counting from the end; the cast
    // keeps the negative offset signed.
    EXPECT_EQ(std::vector<uint8_t>(program.end() - static_cast<long>(image.size()), program.end()), image);
    // The banner is the stub's last 80 bytes: its lead byte is at 520 and its text starts at 521.
    // Byte 600 is the first after the stub and belongs to the fill before the image.
    EXPECT_EQ(program[600 - 80], 0);
    EXPECT_EQ(std::string(program.begin() + 600 - 79, program.begin() + 600 - 75), "DOS ");
    EXPECT_EQ(program[600], 0);
}

// A 4000-byte stub reaches past the usual image address, so the image follows it directly, at
// 0x0100 + 4000 = 0x10A0. The copy written with --image must be made for that place as well, and
// check_image gives an empty text when it is.
TEST_F(CommandLine, DosImageIsWrittenForWhereItLies) {
    write_bytes(dos_stub(), fake_dos_stub(4000));
    CommandResult run = run_builder({source(), "--dos", "--image", scratch.file("doc.img"), "--dos-stub",
                                     dos_stub(), "-o", scratch.file("DOC.COM")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<uint8_t> image = read_bytes(scratch.file("doc.img"));
    EXPECT_EQ(check_image(image, 0x0100 + 4000), "");
    std::vector<uint8_t> program = read_bytes(scratch.file("DOC.COM"));
    EXPECT_EQ(program.size(), 4000 + image.size());
}

// One command line that must fail. The message may span two lines, and "@" is replaced in it as in
// the arguments.
struct FailingRun {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the scratch folder
    std::string message;                 // a line the builder must print
};

// The files behind these names are written by SetUp or by the test that runs the rows; @/missing,
// @/nothing.txt and @/none are left out on purpose. A new row that needs another input needs it
// written before that test takes its listing of the folder.
std::vector<FailingRun> failing_runs() {
    // Positions are line:column, counted from 1: a banner of 79 bytes is refused at column 79, the
    // first that does not fit in 78. Of the two invalid bytes in latin1.txt, the first alone
    // carries the hint about the encoding. The literal "a\x01" "b" is in two pieces because a hex
    // escape takes in every hex digit after it, and b is one.
    return {
        {"lone CR", {"@/bad.txt", "-o", "@/out", "--image", "@/out.img", "--stub", "@/stub"},
         "@/bad.txt:2:2: error: carriage return without a line feed; a line ends with LF or CR LF"},
        {"warning made an error", {"@/warn.txt", "-o", "@/out", "--stub", "@/stub", "--werror"},
         "@/warn.txt:1:3: error: '~' and one hex digit '1' make no colour code: the tilde is dropped and the digit "
         "shown; write '~~' for a tilde or two hex digits for a colour [--werror]"},
        {"banner too long", {"@/doc.txt", "-o", "@/out", "--stub", "@/stub", "--banner", std::string(79, 'b')},
         "--banner:1:79: error: the banner is 79 bytes; it holds at most 78"},
        {"no stub", {"@/doc.txt", "-o", "@/out", "--stub", "@/missing"},
         "pagina-build: error: cannot open @/missing: No such file or directory"},
        {"not a stub", {"@/doc.txt", "-o", "@/out", "--stub", "@/doc.txt"},
         "pagina-build: error: @/doc.txt is no terminal viewer stub: it holds no image slot"},
        {"not a Windows stub", {"@/doc.txt", "-o", "@/out.exe", "--windows-stub", "@/doc.txt"},
         "pagina-build: error: @/doc.txt is no Windows viewer stub: it holds no image slot"},
        {"not a web stub", {"@/doc.txt", "-o", "@/out.html", "--web-stub", "@/doc.txt"},
         "pagina-build: error: @/doc.txt is no web viewer stub: it holds no single title, heading, screen, text and "
         "image place in order"},
        {"not a DOS stub", {"@/doc.txt", "-o", "@/OUT.COM", "--dos-stub", "@/warn.txt"},
         "pagina-build: error: @/warn.txt is no DOS viewer stub: it is shorter than the 80-byte banner it ends with"},
        {"stub with two slots", {"@/doc.txt", "-o", "@/out", "--stub", "@/two-slots"},
         "pagina-build: error: @/two-slots is no terminal viewer stub: it holds more than one image slot"},
        {"invalid UTF-8", {"@/latin1.txt", "--utf8", "--check"},
         "@/latin1.txt:1:4: error: invalid UTF-8: byte 0xE9 starts no valid sequence; the file may be in another "
         "encoding (Latin-1 or Windows-1252, say): without --utf8 its bytes are taken as code page 437\n"
         "@/latin1.txt:2:3: error: invalid UTF-8: byte 0xEF starts no valid sequence"},
        {"invalid UTF-8 banner", {"@/doc.txt", "--utf8", "--check", "--banner", "Caf\xE9"},
         "--banner:1:4: error: invalid UTF-8: byte 0xE9 starts no valid sequence; the banner may be in another "
         "encoding (Latin-1 or Windows-1252, say): without --utf8 its bytes are taken as code page 437"},
        {"a name that ends in a slash", {"@/doc.txt", "--image", "@/none/"},
         "pagina-build: error: cannot write @/none/: the name ends in '/', so it names a folder, and an output is a "
         "file"},
        {"a name that ends in a dot", {"@/doc.txt", "--image", "@/none/."},
         "pagina-build: error: cannot write @/none/.: the name ends in '.', so it names a folder, and an output is "
         "a file"},
        {"missing source", {"@/nothing.txt", "--image", "@/out"},
         "pagina-build: error: cannot open @/nothing.txt: No such file or directory"},
        {"unknown option", {"@/doc.txt", "--image", "@/out", "--colour"},
         "pagina-build: error: unknown option '--colour' (see --help)"},
        {"bad tab size", {"@/doc.txt", "--image", "@/out", "--tabs", "x"},
         "pagina-build: error: --tabs takes a number from 0 to 80, not 'x'"},
        {"nothing to do", {"@/doc.txt"},
         "pagina-build: error: nothing to do: give -o OUTPUT, --image FILE, --view or --check (see --help)"},
        {"unmapped UTF-8", {"@/euro.txt", "--utf8", "--image", "@/out"},
         "@/euro.txt:1:9: error: character U+20AC '€' has no code page 437 byte"},
        {"empty -o", {"@/doc.txt", "-o", "", "--stub", "@/stub"}, "pagina-build: error: the name given with -o is empty"},
        {"empty --image", {"@/doc.txt", "--image="}, "pagina-build: error: the name given with --image is empty"},
        {"empty --banner-file", {"@/doc.txt", "--image", "@/out", "--banner-file", ""},
         "pagina-build: error: the name given with --banner-file is empty"},
        {"control byte in the banner", {"@/doc.txt", "--image", "@/out", "--banner", "a\x01" "b"},
         "--banner:1:2: error: control character 0x01 in the banner; a banner holds none: remove it, or pass --utf8 "
         "and write its glyph U+263A '☺'"},
        {"control byte in the banner, --keep-controls", {"@/doc.txt", "--image", "@/out", "--banner", "a\x01" "b",
         "--keep-controls"},
         "--banner:1:2: error: control character 0x01 in the banner; a banner holds none: remove it, or pass --utf8 "
         "and write its glyph U+263A '☺'"},
        {"control byte in a UTF-8 banner", {"@/doc.txt", "--image", "@/out", "--utf8", "--banner", "a\x7f"},
         "--banner:1:2: error: control character 0x7F in the banner; a banner holds none: write its glyph U+2302 '⌂' "
         "to show that picture"},
        {"UTF-8 banner made an error", {"@/doc.txt", "--image", "@/out", "--banner", "Caf\xC3\xA9", "--werror"},
         "--banner:1:4: error: the banner looks like UTF-8, but its bytes are taken as code page 437; pass --utf8 to "
         "convert it [--werror]"},
    };
}

// Puts the scratch folder's path in place of each "@". The search goes on after the inserted path,
// so an "@" in the path itself is left alone and the loop ends. With /tmp/x, "@/a @/b" becomes
// "/tmp/x/a @/b", the search resumes at 6 and finds the second "@" at 9.
std::string in_scratch(const std::string& text, const TempDir& scratch) {
    std::string out = text;
    for (size_t at = out.find('@'); at != std::string::npos; at = out.find('@', at + scratch.path().size())) {
        out.replace(at, 1, scratch.path());
    }
    return out;
}

// Runs each failing command in the same folder and checks three things: the exit status, the
// message, and that the folder holds what it held before.
TEST_F(CommandLine, ErrorsExitWithOneAndWriteNothing) {
    write_whole_file(scratch.file("bad.txt"), "ok\nx\ry\n");
    write_whole_file(scratch.file("warn.txt"), "a ~1\n");
    write_whole_file(scratch.file("euro.txt"), "Price 5 €\n");
    write_whole_file(scratch.file("latin1.txt"), "caf\xE9\nna\xEFve\n");
    std::vector<uint8_t> two_slots = fake_terminal_stub();
    // With two slots it is open which one to fill, so the builder must refuse the stub and not
    // take the first.
    append_slot(two_slots, slot_image_capacity);
    write_bytes(scratch.file("two-slots"), two_slots);
    // Taken once all inputs are there and compared after each run. A file left by one row also
    // fails the rows after it, so the first failure is the one to look at.
    std::vector<std::string> inputs = scratch.names();
    for (const FailingRun& f : failing_runs()) {
        std::vector<std::string> arguments;
        for (const std::string& a : f.arguments) arguments.push_back(in_scratch(a, scratch));
        CommandResult run = run_builder(arguments);
        EXPECT_EQ(run.exit_status, 1) << f.name;
        // The message must end at a line end, but other lines may stand before or after it.
        EXPECT_NE(run.err.find(in_scratch(f.message, scratch) + "\n"), std::string::npos) << f.name << "\n" << run.err;
        EXPECT_EQ(scratch.names(), inputs) << f.name << ": no output and no temporary file";
    }
}

// An output that is the source, however it is named, or two outputs that
// are one file: an error, and the source keeps its bytes.
struct SameFileRun {
    const char* name;
    std::string command;  // run by sh in the scratch folder; $B is pagina-build, $S the stub
    std::string message;
};

// The commands use names relative to the row's folder, and the messages must quote them as given,
// not resolved. Links and a folder's round trip reach one file by different spellings, so
// comparing names would not find them. With the dangling link neither output exists yet, and the
// link has to be followed to its target. The row for standard output uses >> because with > the
// shell would empty doc.txt before the builder starts.
std::vector<SameFileRun> same_file_runs() {
    const std::string destroy = ": writing it would destroy it; name another output";
    return {
        {"-o onto the source", "$B doc.txt -o doc.txt --stub $S", "-o 'doc.txt' is the source 'doc.txt'" + destroy},
        {"--image onto the source", "$B doc.txt --image doc.txt", "--image 'doc.txt' is the source 'doc.txt'" + destroy},
        {"another path to it", "$B doc.txt --image ./doc.txt",
         "--image './doc.txt' is the source 'doc.txt'" + destroy},
        {"a folder's round trip", "mkdir -p sub && $B doc.txt --image sub/../doc.txt",
         "--image 'sub/../doc.txt' is the source 'doc.txt'" + destroy},
        {"a symbolic link to it", "ln -s doc.txt soft && $B doc.txt -o soft --stub $S",
         "-o 'soft' is the source 'doc.txt'" + destroy},
        {"a hard link to it", "ln doc.txt hard && $B doc.txt --image hard",
         "--image 'hard' is the source 'doc.txt'" + destroy},
        {"standard output appended to it", "$B - --image - < doc.txt >> doc.txt",
         "--image '-' (standard output) is the source '-' (standard input)" + destroy},
        {"the source through a link", "ln -s doc.txt soft && $B soft --image doc.txt",
         "--image 'doc.txt' is the source 'soft'" + destroy},
        {"the banner file", "printf 'Title\\n' > banner && $B doc.txt --banner-file banner --image banner",
         "--image 'banner' is the banner file 'banner'" + destroy},
        {"the stub", "cp $S stub && $B doc.txt -o stub --stub stub", "-o 'stub' is the terminal viewer stub 'stub'" + destroy},
#ifdef PAGINA_TERMINAL_STUB
        {"the stub found by default", "$B doc.txt -o viewer --image '" PAGINA_TERMINAL_STUB "'",
         "--image '" PAGINA_TERMINAL_STUB "' is the terminal viewer stub '" PAGINA_TERMINAL_STUB "'" + destroy},
#endif
        {"two outputs, one name", "$B doc.txt -o same --image same --stub $S",
         "-o 'same' and --image 'same' are the same file; one would replace the other"},
        {"two outputs, two names", "$B doc.txt -o ./same --image same --stub $S",
         "-o './same' and --image 'same' are the same file; one would replace the other"},
        {"two outputs, an existing file and its link", "touch old && ln -s old new && $B doc.txt -o old --image new --stub $S",
         "-o 'old' and --image 'new' are the same file; one would replace the other"},
        {"two outputs, a dangling link and its target", "ln -s later link && $B doc.txt -o later --image link --stub $S",
         "-o 'later' and --image 'link' are the same file; one would replace the other"},
    };
}

// Compares all of standard error, so one error and nothing else may be printed. The source is read
// back as well, because an exit status of 1 does not show that the file was left as it was.
TEST_F(CommandLine, NoOutputIsTheSourceOrAnotherOutput) {
    for (const SameFileRun& r : same_file_runs()) {
        // A fresh folder for each row: the links and files one command makes would be in the way
        // of the next.
        TempDir dir;
        const std::string text = "The author's only copy\n~#1 of the text\n";
        write_whole_file(dir.file("doc.txt"), text);
        // The steps are joined with &&, so a failed cd, ln or cp ends the row before the builder
        // runs and shows below as a wrong message. The paths stand in single quotes and so must
        // hold none themselves.
        CommandResult run = run_command({"/bin/sh", "-c",
                                         "cd '" + dir.path() + "' && B='" + PAGINA_BUILD_EXECUTABLE + "' && S='" +
                                             stub() + "' && " + r.command});
        EXPECT_EQ(run.exit_status, 1) << r.name << "\n" << run.err;
        EXPECT_EQ(run.err, "pagina-build: error: " + r.message + "\n") << r.name;
        EXPECT_EQ(read_whole_file(dir.file("doc.txt")), text) << r.name << ": the source changed";
        // The outputs named same and later do not exist before the run, so finding one means it
        // was written. A temporary file is known by how its name starts: rfind with position 0
        // looks at the start alone.
        for (const std::string& name : dir.names()) {
            EXPECT_NE(name, "same") << r.name << ": an output was written";
            EXPECT_NE(name, "later") << r.name << ": an output was written";
            EXPECT_EQ(name.rfind(".pagina-", 0), std::string::npos) << r.name << ": a temporary file was left";
        }
    }
}

// The names of dos_names.txt, which CMake's test of the same rule reads
// too (dos_names_test.cmake), and whether DOS runs a program so named.
struct DosName {
    std::string name;
    bool runs;
};

// Takes the first two fields of each row and leaves the third. Empty lines and lines that start
// with # are skipped; a line without a bar is recorded as a failure and left out, and the reading
// goes on. An answer other than yes counts as no.
std::vector<DosName> dos_names() {
    std::vector<DosName> names;
    std::istringstream lines(read_whole_file(std::string(PAGINA_SOURCE_DIR) + "/tests/builder/dos_names.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t bar = line.find(" | ");
        if (bar == std::string::npos) {
            ADD_FAILURE() << "dos_names.txt: '" << line << "' is no row of name | yes or no | name";
            continue;
        }
        // Compares the 7 characters from the blank before the first bar: " | yes " fits, while a
        // row with no gives " | no |" and does not.
        names.push_back({line.substr(0, bar), line.compare(bar, 7, " | yes ") == 0});
    }
    return names;
}

// DOS runs a .COM program by an 8.3 name: any other name is built, with
// a warning (an error with --werror); a device's name says so.
TEST_F(CommandLine, DosOutputNamesOtherThanEightDotThreeAreWarnedAbout) {
    // Ends at the opening quote, so that each name can be added to it. The message shows the name
    // without its folder, although the builder is given the full path.
    const std::string warning_start = "pagina-build: warning: DOS runs a .COM program by a name of at most 8 letters "
                                      "or digits, a dot and COM (for example GUIDE.COM); rename '";
    std::vector<DosName> names = dos_names();
    // With an empty list the loop below would pass without a single check.
    ASSERT_FALSE(names.empty());
    for (const DosName& dos : names) {
        CommandResult run = run_builder({source(), "--dos", "--dos-stub", dos_stub(), "-o", scratch.file(dos.name)});
        EXPECT_EQ(run.exit_status, 0) << dos.name;
        EXPECT_TRUE(file_exists(scratch.file(dos.name))) << dos.name;
        if (dos.runs) {
            EXPECT_EQ(run.err, "") << dos.name;
        } else if (run.err.rfind("pagina-build: warning: DOS takes '" + dos.name + "' for its device ", 0) != 0) {
            // Rows that get the message for a device name do not come here; its full wording is
            // checked once, with nul.com, below.
            EXPECT_EQ(run.err, warning_start + dos.name + "' before running it under DOS\n") << dos.name;
        }
    }
    CommandResult device = run_builder({source(), "--dos", "--dos-stub", dos_stub(), "-o", scratch.file("nul.com")});
    EXPECT_EQ(device.err, "pagina-build: warning: DOS takes 'nul.com' for its device NUL and runs no program so "
                          "named; rename it before running it under DOS\n");
    // With --werror the same finding stops the build, so the file that the loop above always found
    // must be missing here.
    CommandResult strict =
        run_builder({source(), "--dos", "--dos-stub", dos_stub(), "-o", scratch.file("viewer.cmd"), "--werror"});
    EXPECT_EQ(strict.exit_status, 1);
    EXPECT_EQ(strict.err.rfind("pagina-build: error: DOS runs a .COM program", 0), 0u) << strict.err;
    EXPECT_FALSE(file_exists(scratch.file("viewer.cmd")));
}

// "-" as an output is standard output, as "-" as the source is standard
// input; no file named "-" is made.
TEST_F(CommandLine, DashAsAnOutputIsStandardOutput) {
    // The output is compared whole, so a stray line of text among the image's bytes would show.
    CommandResult image = run_builder({source(), "--image", "-"});
    ASSERT_EQ(image.exit_status, 0) << image.err;
    std::vector<uint8_t> expected = build_text("Hello\n~0Eworld~07\n").image;
    EXPECT_EQ(image.out, std::string(expected.begin(), expected.end()));
    CommandResult viewer = run_builder({source(), "-o", "-", "--stub", stub()});
    ASSERT_EQ(viewer.exit_status, 0) << viewer.err;
    EXPECT_EQ(image_in_slot(std::vector<uint8_t>(viewer.out.begin(), viewer.out.end())), expected);
    // Two outputs on one stream would run into each other, so they count as one file named twice,
    // and not a byte of either is written.
    CommandResult both = run_builder({source(), "-o", "-", "--image", "-", "--stub", stub()});
    EXPECT_EQ(both.exit_status, 1);
    EXPECT_EQ(both.err, "pagina-build: error: -o '-' (standard output) and --image '-' (standard output) are the "
                        "same file; one would replace the other\n");
    EXPECT_EQ(both.out, "");
    // The figures of --stats go to standard output too and would mix with the image, so the pair
    // is refused.
    CommandResult stats = run_builder({source(), "--image", "-", "--stats"});
    EXPECT_EQ(stats.exit_status, 1);
    EXPECT_EQ(stats.out, "");
    // Looks for a file of that name in the scratch folder, then in the folder the tests run in.
    EXPECT_FALSE(file_exists(scratch.file("-")));
    EXPECT_FALSE(file_exists("-"));
}

// The source has an error, a lone CR, while the output of an earlier build is in place. The old
// output must keep its bytes, and the listing shows that no temporary file stays next to it.
TEST_F(CommandLine, FailedBuildLeavesAnExistingOutputAsItWas) {
    write_whole_file(scratch.file("out"), "the previous viewer");
    write_whole_file(scratch.file("bad.txt"), "\r");
    CommandResult run = run_builder({scratch.file("bad.txt"), "-o", scratch.file("out"), "--stub", stub()});
    EXPECT_EQ(run.exit_status, 1);
    std::vector<uint8_t> kept = read_bytes(scratch.file("out"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous viewer");
    std::vector<std::string> expected{"bad.txt", "doc.txt", "dos.bin", "out", "stub"};
    EXPECT_EQ(scratch.names(), expected);
}

// Two ways a good source can still fail to be written: the output's name is that of a folder, or
// the folder it should go into does not exist.
TEST_F(CommandLine, OutputThatCannotBeWrittenLeavesNoTemporaryFile) {
    mkdir(scratch.file("folder").c_str(), 0755);
    CommandResult into_folder = run_builder({source(), "--image", scratch.file("folder")});
    EXPECT_EQ(into_folder.exit_status, 1);
    // Compares the start alone; the reason given after the name is left open.
    EXPECT_NE(into_folder.err.find("pagina-build: error: cannot write " + scratch.file("folder")), std::string::npos)
        << into_folder.err;
    CommandResult missing_folder = run_builder({source(), "--image", scratch.file("none/doc.img")});
    EXPECT_EQ(missing_folder.exit_status, 1);
    EXPECT_EQ(missing_folder.err, "pagina-build: error: cannot write " + scratch.file("none/doc.img") +
                                      ": the folder " + scratch.file("none") + " does not exist\n");
    std::vector<std::string> expected{"doc.txt", "dos.bin", "folder", "stub"};
    EXPECT_EQ(scratch.names(), expected);
    // A fresh folder lists as empty, so the listings compared above hold real files and no entries
    // of the folder's own.
    EXPECT_TRUE(TempDir().names().empty());
}

// The viewer could be written, but the image cannot, as its folder is missing. A viewer put in
// place before the image is known to work would be left over from a failed run, so the listing
// must show neither.
TEST_F(CommandLine, WhenOneOutputCannotBeWrittenNoneIs) {
    CommandResult run = run_builder({source(), "-o", scratch.file("viewer"), "--stub", stub(), "--image",
                                     scratch.file("none/doc.img")});
    EXPECT_EQ(run.exit_status, 1);
    std::vector<std::string> expected{"doc.txt", "dos.bin", "stub"};
    EXPECT_EQ(scratch.names(), expected);
}

// The old file is 100,000 bytes, far longer than the image of this short text. Writing over it
// without cutting it would leave its tail, and the comparison would fail.
TEST_F(CommandLine, ReplacesAnExistingOutputWhole) {
    write_whole_file(scratch.file("doc.img"), std::string(100000, 'o'));
    CommandResult run = run_builder({source(), "--image", scratch.file("doc.img")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_bytes(scratch.file("doc.img")), build_text("Hello\n~0Eworld~07\n").image);
}

// The output is replaced, not written into: it keeps the permission bits
// of the file it replaces, and a hard link to it keeps the old file.
TEST_F(CommandLine, RebuiltOutputKeepsItsModeAndHardLinksKeepTheOldFile) {
    // 0600 and 0644 have no execute bit, which a new viewer would get, so they show that the mode
    // comes from the old file; 0750 shows that execute bits are kept too.
    for (mode_t mode : {mode_t{0600}, mode_t{0750}, mode_t{0644}}) {
        const std::string viewer = scratch.file("viewer");
        const std::string link = scratch.file("viewer-link");
        write_whole_file(viewer, "old viewer");
        // Set outright, because the mode a newly written file gets depends on the umask.
        ASSERT_EQ(chmod(viewer.c_str(), mode), 0);
        // Gives the old file a second name, which holds on to its contents. The local variable
        // link hides the function of that name, hence the leading ::.
        ASSERT_EQ(::link(viewer.c_str(), link.c_str()), 0);
        CommandResult run = run_builder({source(), "-o", viewer, "--stub", stub()});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(mode_of(viewer), mode) << std::oct << mode;
        EXPECT_EQ(image_in_slot(read_bytes(viewer)), build_text("Hello\n~0Eworld~07\n").image);
        // Writing into the file would have changed it under both names; replacing it leaves the
        // old bytes under this one.
        EXPECT_EQ(read_whole_file(link), "old viewer");
        ::unlink(link.c_str());
        ::unlink(viewer.c_str());
    }
}

// A new output takes the umask's mode: 0777 less it for a program of any
// build (a DOS .COM, a Windows .EXE, a terminal viewer), 0666 less it for a
// page or an image.
TEST_F(CommandLine, NewProgramsAreExecutableAndPagesAndImagesNot) {
    const std::string web_stub = scratch.file("web-stub.html");
    // A minimal web stub: one title, heading, screen, text and image place, in the order the
    // builder asks for.
    write_whole_file(web_stub, "<title>PAGINA:WEBTITLE</title><h1>PAGINA:WEBHEADING</h1><!--PAGINA:WEBSCREEN-->PAGINA:WEBTEXT"
                               "<script type=\"text/plain\" id=\"d\">PAGINA:WEBIMAGE</script>");
    // All the stubs are passed in each run, so the options and the output's name alone choose the
    // kind. The terminal stub can serve as the Windows one here, as what the builder looks for in
    // it is an image slot.
    const std::vector<std::string> stubs = {"--stub", stub(), "--dos-stub", dos_stub(), "--web-stub", web_stub,
                                            "--windows-stub", stub()};
    struct Case {
        std::vector<std::string> options;
        std::string file;
        // The mode before the umask is taken off.
        mode_t mode;
    };
    // Covers .COM and .EXE, names without an extension with and without --dos, a page, and two
    // images. An image made with --dos is still no program, so it gets no execute bits.
    const std::vector<Case> cases{
        {{"-o", "@/NOTES.COM"}, "NOTES.COM", 0777}, {{"-o", "@/notes.com"}, "notes.com", 0777},
        {{"--dos", "-o", "@/DOSVIEW"}, "DOSVIEW", 0777}, {{"-o", "@/NOTES.EXE"}, "NOTES.EXE", 0777},
        {{"-o", "@/notes"}, "notes", 0777}, {{"-o", "@/notes.html"}, "notes.html", 0666},
        {{"--image", "@/notes.img"}, "notes.img", 0666}, {{"--dos", "--image", "@/dos.img"}, "dos.img", 0666},
    };
    // 022 takes write from group and others, 077 takes everything from them, and 002 takes write
    // from others alone, so a mode fixed in the builder could not pass all three.
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        for (const Case& c : cases) {
            // The mask is set in the shell, so the test program's own stays as it is. It is
            // written as three octal digits: 022 is 18, which gives 18 / 64 = 0, 18 / 8 % 8 = 2
            // and 18 % 8 = 2.
            std::string command = "umask " + std::to_string(mask / 64) + std::to_string(mask / 8 % 8) +
                                  std::to_string(mask % 8) + " && exec '" + PAGINA_BUILD_EXECUTABLE + "' '" + source() +
                                  "'";
            for (const std::string& option : c.options) command += " '" + in_scratch(option, scratch) + "'";
            for (const std::string& option : stubs) command += " '" + option + "'";
            CommandResult run = run_command({"/bin/sh", "-c", command});
            ASSERT_EQ(run.exit_status, 0) << c.file << ": " << run.err;
            // 0777 under 022 gives 0755, and 0666 under 077 gives 0600. The file is removed after
            // each run because an existing output would keep its mode in the next round.
            EXPECT_EQ(mode_of(scratch.file(c.file)), c.mode & ~mask) << c.file << " umask " << std::oct << mask;
            ::unlink(scratch.file(c.file).c_str());
        }
    }
}

// A banner whose bytes look like UTF-8 without --utf8 is warned about, as
// a source is; with --utf8 it is converted.
TEST_F(CommandLine, Utf8LookingBannerIsWarnedAbout) {
    // The bytes C3 A9 form one UTF-8 character, at column 4. That is a guess about the banner and
    // not an error, so the build goes on and the exit status is 0.
    CommandResult run = run_builder({source(), "--image", scratch.file("doc.img"), "--banner", "Caf\xC3\xA9"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "--banner:1:4: warning: the banner looks like UTF-8, but its bytes are taken as code page 437; "
                       "pass --utf8 to convert it\n");
    run = run_builder({source(), "-o", scratch.file("viewer"), "--stub", stub(), "--utf8", "--banner", "Caf\xC3\xA9"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<uint8_t> banner = banner_in_slot(read_bytes(scratch.file("viewer")));
    // Checked before the bytes below are taken out by position.
    ASSERT_EQ(banner.size(), 80u);
    // 0x82 is é in code page 437: two bytes became one, and the blank after it is already fill.
    EXPECT_EQ(std::string(banner.begin() + 1, banner.begin() + 6), "Caf\x82 ");
}

// Without a kind option the output's extension chooses the kind, in any
// case; an option wins, with a warning where the name says otherwise.
TEST_F(CommandLine, KindComesFromTheOutputsName) {
    const std::string web_stub = scratch.file("web-stub.html");
    write_whole_file(web_stub, "<title>PAGINA:WEBTITLE</title><h1>PAGINA:WEBHEADING</h1><!--PAGINA:WEBSCREEN-->PAGINA:WEBTEXT"
                               "<script type=\"text/plain\" id=\"d\">PAGINA:WEBIMAGE</script>");
    // The Windows stub holds the same slot as the terminal one, after bytes
    // of its own that tell the two apart.
    const std::string own_bytes = "MZ windows stub";
    std::vector<uint8_t> windows(own_bytes.begin(), own_bytes.end());
    const std::vector<uint8_t> terminal = fake_terminal_stub();
    // The 15 bytes in front make this stub longer than the terminal one. As filling the slot does
    // not change a stub's length, the size of an output tells which of the two it was made from.
    windows.insert(windows.end(), terminal.begin(), terminal.end());
    write_bytes(scratch.file("windows-stub.exe"), windows);
    const std::vector<std::string> stubs = {"--stub", stub(), "--dos-stub", dos_stub(), "--web-stub", web_stub,
                                            "--windows-stub", scratch.file("windows-stub.exe")};
    const std::vector<uint8_t> image = build_text("Hello\n~0Eworld~07\n").image;
    struct Case {
        const char* name;
        const char* kind;
    };
    // The last extension decides, so doc.html.bak is a terminal viewer. So is .html, a name with
    // nothing before the dot, and so is doc.text, whose extension belongs to no other kind.
    for (const Case& c : {Case{"doc.html", "web"}, Case{"DOC.HTM", "web"}, Case{"Doc.Html", "web"},
                          Case{"GUIDE.COM", "dos"}, Case{"guide.com", "dos"}, Case{"doc.exe", "windows"},
                          Case{"DOC.EXE", "windows"}, Case{"doc", "terminal"}, Case{"doc.text", "terminal"},
                          Case{"doc.html.bak", "terminal"}, Case{".html", "terminal"}}) {
        std::vector<std::string> arguments = {source(), "-o", scratch.file(c.name)};
        arguments.insert(arguments.end(), stubs.begin(), stubs.end());
        CommandResult run = run_builder(arguments);
        ASSERT_EQ(run.exit_status, 0) << c.name << ": " << run.err;
        // Choosing the kind from the name is the normal case and must not draw a warning.
        EXPECT_EQ(run.err, "") << c.name;
        std::vector<uint8_t> output = read_bytes(scratch.file(c.name));
        const std::string kind = c.kind;
        if (kind == "web") {
            std::vector<uint8_t> slot = slot_in_web_page(output);
            // The slot in a page is the banner followed by the image. A shorter one stops the test
            // here, as the range below would start past its end.
            ASSERT_GE(slot.size(), size_t{banner_length}) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(slot.begin() + banner_length, slot.end()), image) << c.name;
        } else if (kind == "dos") {
            // The size follows from the load address, as for the DOS viewer above; a wrong one
            // stops the test before the image is cut from the end.
            ASSERT_EQ(output.size(), size_t{image_base_location} - dos_load_location + image.size()) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(output.end() - static_cast<long>(image.size()), output.end()), image);
        } else {
            EXPECT_EQ(image_in_slot(output), image) << c.name;
            // Both kinds hold their image in the same sort of slot, so the size is what tells a
            // Windows viewer from a terminal one.
            EXPECT_EQ(output.size(), (kind == "windows" ? windows : terminal).size()) << c.name;
        }
        ::unlink(scratch.file(c.name).c_str());
    }
    // --terminal makes a terminal viewer of any name, without a word where
    // the name says nothing else.
    for (const char* name : {"doc.exe", "doc"}) {
        std::vector<std::string> arguments = {source(), "--terminal", "-o", scratch.file(name)};
        arguments.insert(arguments.end(), stubs.begin(), stubs.end());
        CommandResult run = run_builder(arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(read_bytes(scratch.file(name)).size(), terminal.size()) << name;
        // doc.exe is the name of another kind and draws a warning; doc names no kind and must draw
        // none.
        EXPECT_EQ(run.err.empty(), std::string(name) == "doc") << run.err;
    }
    std::vector<std::string> arguments = {source(), "--dos", "-o", scratch.file("notes.html")};
    arguments.insert(arguments.end(), stubs.begin(), stubs.end());
    CommandResult run = run_builder(arguments);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Compares the start alone, so further warnings may follow this one.
    EXPECT_EQ(run.err.rfind("pagina-build: warning: --dos writes a DOS viewer, but the name '" +
                                scratch.file("notes.html") + "' is that of a web viewer (.html or .htm); the option wins\n",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(read_bytes(scratch.file("notes.html")).size(),
              size_t{image_base_location} - dos_load_location + image.size());
    arguments.push_back("--werror");
    // Index 3 is the output's path. It needs a new name because notes.html is there from the run
    // before, and a missing file has to show that nothing was written.
    arguments[3] = scratch.file("other.html");
    run = run_builder(arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_FALSE(file_exists(scratch.file("other.html")));
}

// A page is never untitled: --title, else the banner, else the source's
// file name.
TEST_F(CommandLine, PageTitleFallsBackOnTheSourcesName) {
    const std::string web_stub = scratch.file("web-stub.html");
    write_whole_file(web_stub, "<title>PAGINA:WEBTITLE</title><h1>PAGINA:WEBHEADING</h1><!--PAGINA:WEBSCREEN-->PAGINA:WEBTEXT"
                               "<script type=\"text/plain\" id=\"d\">PAGINA:WEBIMAGE</script>");
    struct Case {
        std::vector<std::string> options;
        std::string title;
    };
    // Blanks around the banner are dropped for the title. An empty --title still counts as given:
    // it wins over the banner and leaves the title empty.
    for (const Case& c : {Case{{}, "doc.txt"}, Case{{"--banner", "  The Banner "}, "The Banner"},
                          Case{{"--title", "Given"}, "Given"}, Case{{"--banner", "B", "--title", ""}, ""}}) {
        std::vector<std::string> arguments = {source(), "-o", scratch.file("page.html"), "--web-stub", web_stub};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult run = run_builder(arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        std::string page = read_whole_file(scratch.file("page.html"));
        // Takes the page up to the closing tag, so the title must match whole and not just at its
        // start.
        EXPECT_EQ(page.substr(0, page.find("</title>")), "<title>" + c.title) << c.title;
    }
    // A source from standard input has no name: the page's own is taken.
    std::string command = "'";
    // The builder gets "-" as its source and the shell feeds the file in, so the name doc.txt does
    // not reach it.
    command.append(PAGINA_BUILD_EXECUTABLE).append("' - -o '").append(scratch.file("notes.html"));
    command.append("' --web-stub '").append(web_stub).append("' < '").append(source()).append("'");
    CommandResult run = run_command({"/bin/sh", "-c", command});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The title is the last part of the output's path, without the folder.
    EXPECT_EQ(read_whole_file(scratch.file("notes.html")).rfind("<title>notes.html</title>", 0), 0u);
}

// A file name is bytes, not always UTF-8: the title made from it shows
// U+FFFD for what is no UTF-8 character. A --title given must be UTF-8.
TEST_F(CommandLine, PageTitleFromAFileNameThatIsNoUtf8) {
    const std::string web_stub = scratch.file("web-stub.html");
    write_whole_file(web_stub, "<title>PAGINA:WEBTITLE</title><h1>PAGINA:WEBHEADING</h1><!--PAGINA:WEBSCREEN-->PAGINA:WEBTEXT"
                               "<script type=\"text/plain\" id=\"d\">PAGINA:WEBIMAGE</script>");
    struct Case {
        std::string name;
        std::string title;
    };
    // FF and FE start no character and give one U+FFFD each. E2 82 is a three-byte character cut
    // short and gives one for both bytes; a lone E9, or C3 at the end of the name, gives one as
    // well. The last name is valid and comes through unchanged.
    for (const Case& c : {Case{"bad\xFF\xFEname.txt", "bad\uFFFD\uFFFDname.txt"}, Case{"caf\xE9.txt", "caf\uFFFD.txt"},
                          Case{"cut\xC3", "cut\uFFFD"}, Case{"two\xE2\x82.txt", "two\uFFFD.txt"},
                          Case{"caf\xC3\xA9.txt", "caf\u00E9.txt"}}) {
        // These rows need a file system that takes names which are not UTF-8.
        write_whole_file(scratch.file(c.name), "Text\n");
        CommandResult run = run_builder({scratch.file(c.name), "-o", scratch.file("page.html"), "--web-stub", web_stub});
        ASSERT_EQ(run.exit_status, 0) << c.title << ": " << run.err;
        // A title patched in this way is no reason for a warning.
        EXPECT_EQ(run.err, "");
        std::string page = read_whole_file(scratch.file("page.html"));
        EXPECT_EQ(page.substr(0, page.find("</title>")), "<title>" + c.title) << c.title;
        ::unlink(scratch.file(c.name).c_str());
    }
    // The byte that is replaced when it comes from a file's name is an error in --title, and no
    // page is written.
    CommandResult given = run_builder({source(), "-o", scratch.file("given.html"), "--web-stub", web_stub, "--title",
                                       "bad\xFF"});
    EXPECT_EQ(given.exit_status, 1);
    EXPECT_EQ(given.err, "pagina-build: error: the --title text is not valid UTF-8\n");
    EXPECT_FALSE(file_exists(scratch.file("given.html")));
}

TEST_F(CommandLine, WarningsArePrintedAndTheBuildGoesOn) {
    write_whole_file(scratch.file("warn.txt"), "x\n~#\n");
    CommandResult run = run_builder({scratch.file("warn.txt"), "--image", scratch.file("w.img")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, scratch.file("warn.txt") +
                           ":2:1: warning: anchor marker '~#' cut by the line end: it has no name and marks nothing\n");
    EXPECT_TRUE(file_exists(scratch.file("w.img")));
}

// β comes out as the byte whose glyph is ß: said where it stands, and an
// error with --werror.
TEST_F(CommandLine, LookAlikeCharactersAreWarnedAboutWhereTheyStand) {
    // Columns count characters, not bytes or cells: the tab is 1, "in science: " fills 2 to 13,
    // alpha is 14, the comma and the blank are 15 and 16, and beta is 17.
    write_whole_file(scratch.file("greek.txt"), "Letters\n\tin science: \u03B1, \u03B2 and \u03C0\n");
    const std::string warning = scratch.file("greek.txt") +
                                ":2:17: warning: character U+03B2 '\u03B2' is shown as U+00DF '\u00DF' (code page 437 "
                                "byte 0xE1), which only looks like it\n";
    CommandResult run = run_builder({scratch.file("greek.txt"), "--utf8", "--image", scratch.file("g.img")});
    EXPECT_EQ(run.exit_status, 0);
    // Alpha and pi have bytes of their own in the code page, so beta is the one letter named.
    EXPECT_EQ(run.err, warning);
    // The look-alike is used in spite of the warning: the three letters are stored as E0, E1 and
    // E3.
    EXPECT_NE(read_whole_file(scratch.file("g.img")).find("\xE0, \xE1 and \xE3"), std::string::npos);
    CommandResult banner = run_builder({source(), "--utf8", "--check", "--banner", "\u03B2eta"});
    EXPECT_EQ(banner.exit_status, 0);
    EXPECT_EQ(banner.err, "--banner:1:1: warning: character U+03B2 '\u03B2' is shown as U+00DF '\u00DF' (code page "
                          "437 byte 0xE1), which only looks like it\n");
    CommandResult strict =
        run_builder({scratch.file("greek.txt"), "--utf8", "--werror", "--image", scratch.file("strict.img")});
    EXPECT_EQ(strict.exit_status, 1);
    // The position must be the same as in the warning; the word error in place of warning is what
    // --werror changes in it.
    EXPECT_NE(strict.err.find(":2:17: error: character U+03B2"), std::string::npos) << strict.err;
    EXPECT_FALSE(file_exists(scratch.file("strict.img")));
}

TEST_F(CommandLine, CheckWritesNothingAndStatsTellTheFigures) {
    write_whole_file(scratch.file("s.txt"), "~#1Title\n~1Fab~07 ~1Fcd~07\n\n~#2" + std::string(90, 'w') + "\n");
    CommandResult run = run_builder({scratch.file("s.txt"), "--check", "--stats"});
    EXPECT_EQ(run.exit_status, 0);
    // Text: 10 + 19 + 2 + 95 bytes in 4 lines; image 6 + 126 + 2 x 5 bytes;
    // table at 0x0CF5 + 126; its end 0x0D7D is 60,035 bytes below 0xF800.
    EXPECT_EQ(run.out,
              "text bytes    126\n"
              "lines         4\n"
              "longest line  93 bytes (line 4)\n"
              "widest line   90 cells (line 4)\n"
              "anchors       '1' x1, '2' x1\n"
              "colour codes  ~07 x2, ~1F x2\n"
              "image size    142 bytes (image at 0x0CEF, text at 0x0CF5, table at 0x0D73)\n"
              "room left     60035 bytes (the table must end by 0xF800)\n");
    // With 80 cells to a row, the first letter too many is the 81st, which stands at column 3 + 81
    // = 84.
    EXPECT_NE(run.err.find(":4:84: warning: line is 90 cells wide"), std::string::npos) << run.err;
    // Holds the inputs and nothing else: neither --check nor --stats leaves a file.
    std::vector<std::string> expected{"doc.txt", "dos.bin", "s.txt", "stub"};
    EXPECT_EQ(scratch.names(), expected);
}

TEST_F(CommandLine, SourceFromStandardInputAndBannerFromAFile) {
    // The file ends in a line feed, which must not get into the banner.
    write_whole_file(scratch.file("banner"), "╔ Café ╗\n");
    // The doubled backslashes leave \t and \n for printf to turn into a tab and a line end.
    CommandResult run = run_command({"/bin/sh", "-c",
                                     std::string("printf 'a\\tb\\n' | '") + PAGINA_BUILD_EXECUTABLE +
                                         "' - --utf8 --banner-file '" + scratch.file("banner") + "' -o '" +
                                         scratch.file("v") + "' --stub '" + stub() + "'"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<uint8_t> viewer = read_bytes(scratch.file("v"));
    // The tab runs to column 8: a, then 7 blanks, then b. The LF of the source is CR LF in the
    // image.
    EXPECT_EQ(text_of(image_in_slot(viewer)), "a       b\r\n");
    std::vector<uint8_t> banner = banner_in_slot(viewer);
    // The length is given because the expected text starts with a NUL, which would otherwise end
    // it. C9, 82 and BB are the code page 437 bytes of ╔, é and ╗; the tenth byte is a blank of
    // the fill, where the file had its line feed.
    EXPECT_EQ(std::string(banner.begin(), banner.begin() + 10), std::string("\0\xC9 Caf\x82 \xBB ", 10));
}

TEST_F(CommandLine, HelpListsTheOptions) {
    CommandResult run = run_builder({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    for (const char* option : {"--image", "--dos", "--view", "--banner", "--banner-file", "--utf8", "--tabs", "--keep-controls",
                               "--werror", "--check", "--stats", "--stub", "--dos-stub"}) {
        // The blank after the name keeps --banner from being found in --banner-file, and --dos in
        // --dos-stub.
        EXPECT_NE(run.out.find(std::string(option) + " "), std::string::npos) << option;
    }
}

// Every long option the help lists, as the help lists them.
std::vector<std::string> options_in_help() {
    // Reading the names from the help covers a new option as soon as the help lists it, with no
    // second list to keep.
    std::string help = run_builder({"--help"}).out;
    std::vector<std::string> names;
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        // A name ends at the first character that is no lowercase letter, digit or dash. With none
        // left, end is npos and substr takes the rest of the text.
        size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", at + 2);
        std::string name = help.substr(at, end - at);
        // Leaves out a bare "--" and names of one letter. An option that the help mentions twice
        // is kept once.
        if (name.size() > 3 && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

// An unknown option names the option it most likely stands for: for every
// option, the same name with its last letter dropped, two letters swapped,
// in capitals, with one dash, or with an underscore for a dash.
TEST_F(CommandLine, UnknownOptionsSuggestTheNearestOne) {
    std::vector<std::string> names = options_in_help();
    // Keeps the loop below from passing on an empty or cut list if the layout of the help changes.
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string swapped = name;
        // Index 2 is the first letter after the dashes. An option that begins with two equal
        // letters would come out unchanged and so not be unknown, and the check below would fail
        // for it.
        std::swap(swapped[2], swapped[3]);
        // For --banner-file these are --banner-fil, --abnner-file, --BANNER-FILE and -banner-file,
        // and the next step adds --banner_file. The suggestion must be the very option the typo
        // was made from, so a new option whose name is close to another one can fail here.
        std::vector<std::string> typos{name.substr(0, name.size() - 1), swapped, upper, name.substr(1)};
        if (name.find('-', 2) != std::string::npos) typos.push_back(name.substr(0, name.find('-', 2)) + "_" +
                                                                    name.substr(name.find('-', 2) + 1));
        for (const std::string& typo : typos) {
            // The x stands where a value would. The unknown option must be what is reported, and
            // not x as a second argument.
            CommandResult run = run_builder({source(), typo, "x"});
            EXPECT_EQ(run.exit_status, 1) << typo;
            EXPECT_EQ(run.err, "pagina-build: error: unknown option '" + typo + "'; did you mean " + name +
                                   "? (see --help)\n");
        }
    }
    // As the issue found it, with a value, and far from every option.
    struct Case {
        std::string given;
        std::string message;
    };
    // A value after = is left out of the name in the message. --colour and -x are near no option,
    // so the message makes no suggestion.
    for (const Case& c : {Case{"--utf-8", "unknown option '--utf-8'; did you mean --utf8? (see --help)"},
                          Case{"--banner_file=b", "unknown option '--banner_file'; did you mean --banner-file? (see --help)"},
                          Case{"--veiw", "unknown option '--veiw'; did you mean --view? (see --help)"},
                          Case{"--colour", "unknown option '--colour' (see --help)"},
                          Case{"-x", "unknown option '-x' (see --help)"}}) {
        CommandResult run = run_builder({source(), "--check", c.given});
        EXPECT_EQ(run.exit_status, 1) << c.given;
        EXPECT_EQ(run.err, "pagina-build: error: " + c.message + "\n");
    }
}

#ifdef PAGINA_TERMINAL_STUB
// Gives no --stub, so the builder has to find the one from the build tree by itself.
TEST_F(CommandLine, FindsTheBuildTreesStubAndFillsItsSlot) {
    CommandResult run = run_builder({source(), "-o", scratch.file("viewer"), "--image", scratch.file("doc.img")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<uint8_t> viewer = read_bytes(scratch.file("viewer"));
    std::vector<uint8_t> real_stub = read_bytes(PAGINA_TERMINAL_STUB);
    // The bytes are compared one by one below, so a difference in length stops the test first.
    ASSERT_EQ(viewer.size(), real_stub.size());
    EXPECT_EQ(image_in_slot(viewer), read_bytes(scratch.file("doc.img")));
    // Only the slot's banner and image area differ from the stub.
    std::vector<uint8_t> empty = fill_image_slot(real_stub, std::vector<uint8_t>(80, 0), {}).program;
    // The comparison is with the same stub holding a zeroed banner and no image, so the count
    // takes in just what this build put into the slot.
    size_t differing = 0;
    for (size_t i = 0; i < viewer.size(); ++i) differing += viewer[i] != empty[i];
    EXPECT_GT(differing, 0u);
    // At most the 80 bytes of the banner and the bytes of the image can differ. A higher count
    // means that the builder changed the program around the slot or the unused rest of it.
    EXPECT_LE(differing, 80u + read_bytes(scratch.file("doc.img")).size());
}
#endif
}  // namespace
