// The builder probed from outside as a user would run it: endless inputs,
// outputs that are devices, FIFOs or links, a standard output that fails
// or is closed, SIGHUP ignored as under nohup, the longest legal output
// name and a flood of warnings. Each test runs the probe as it was found
// and checks the sound outcome: exit status and message, the node still
// what it was, memory bounded, the output whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/posix_fixtures.h"
#include "tools/image_builder.h"
#include "tools/viewer_output.h"

namespace {
// How long a wait for a state the test expects lasts at most: generous,
// for a loaded machine.
constexpr int state_wait_ms = 30000;
const std::string builder = PAGINA_BUILD_PROGRAM;
const std::string stub = PAGINA_TERMINAL_STUB_FILE;

struct Probe {
    std::vector<std::string> arguments;
    std::string input = "/dev/null";  // standard input
    std::string output;               // standard output: a file, "closed", or empty for a capture file
    bool ignore_sighup = false;
    // Started in a session of its own, with no controlling terminal.
    bool new_session = false;
    // The file-size limit (ulimit -f), in bytes.
    rlim_t file_size_limit = RLIM_INFINITY;
    double deadline_seconds = 20;
    // Called every millisecond or so while the builder runs.
    std::function<void(pid_t)> meanwhile;
    // The builder is killed when its resident memory grows past this.
    long rss_limit_kb = 512 * 1024;
};

struct ProbeResult {
    bool finished = false;  // before the deadline
    int exit_status = -1;   // -1 when killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
    long max_rss_kb = 0;
    bool over_memory = false;  // killed for growing past the limit
};

long resident_kb(pid_t pid) {
    std::string statm = read_whole_file("/proc/" + std::to_string(pid) + "/statm");
    size_t space = statm.find(' ');
    if (space == std::string::npos) return 0;
    return std::atol(statm.c_str() + space + 1) * (sysconf(_SC_PAGESIZE) / 1024);
}

double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

ProbeResult run_probe(const Probe& probe) {
    TempDir capture;
    const std::string out_file = probe.output.empty() || probe.output == "closed" ? capture.file("out") : probe.output;
    const std::string err_file = capture.file("err");
    std::vector<std::string> words{builder};
    words.insert(words.end(), probe.arguments.begin(), probe.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(started[0]);
        int in = open(probe.input.c_str(), O_RDONLY);
        dup2(in, 0);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        if (probe.output == "closed") close(1);
        signal(SIGHUP, probe.ignore_sighup ? SIG_IGN : SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        if (probe.new_session) setsid();
        rlimit size{probe.file_size_limit, probe.file_size_limit};
        if (probe.file_size_limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &size);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The probe begins once the builder runs: the pipe closes at exec.
    close(started[1]);
    char byte;
    while (read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(started[0]);
    ProbeResult result;
    const double deadline = now_seconds() + probe.deadline_seconds;
    int status = 0;
    rusage usage{};
    for (;;) {
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            result.finished = true;
            break;
        }
        result.over_memory = resident_kb(pid) > probe.rss_limit_kb;
        if (now_seconds() > deadline || result.over_memory) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        if (probe.meanwhile) probe.meanwhile(pid);
        usleep(500);
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.max_rss_kb = usage.ru_maxrss;
    if (probe.output.empty()) result.out = read_whole_file(out_file);
    result.err = read_whole_file(err_file);
    return result;
}

#define EXPECT_FINISHED(r)                                                           \
    do {                                                                             \
        ASSERT_TRUE((r).finished) << "hung: killed at the deadline";                 \
        ASSERT_EQ((r).signal, 0) << "killed by signal " << (r).signal << "\n" << (r).err; \
    } while (0)

std::string document(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "Line " + std::to_string(i) + " of the document\n";
    return text;
}

// The image the builder makes of a text with the default options.
std::string image_of(const std::string& text) {
    BuildResult result = build_image(std::vector<uint8_t>(text.begin(), text.end()), {});
    return std::string(result.image.begin(), result.image.end());
}

// `pagina-build /dev/zero -o x` reached 2.3 GB in 4 s; the same for "-"
// from /dev/zero, --banner-file and --stub. Each input stops being read
// once it is larger than anything that can serve.
TEST(BuilderProbes, EndlessInputsAreTooLargeInBoundedMemory) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), "A document\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"source", {"/dev/zero", "-o", dir.file("x")}, "/dev/null",
         "pagina-build: error: /dev/zero is too large: more than 65536 bytes; a viewer holds at most about 60 KB of "
         "text\n"},
        {"UTF-8 source", {"--utf8", "/dev/zero", "-o", dir.file("x")}, "/dev/null",
         "pagina-build: error: /dev/zero is too large: more than 196611 bytes; a viewer holds at most about 60 KB "
         "of text\n"},
        {"standard input", {"-", "-o", dir.file("x")}, "/dev/zero",
         "pagina-build: error: the standard input is too large: more than 65536 bytes; a viewer holds at most about "
         "60 KB of text\n"},
        {"banner file", {dir.file("doc.txt"), "--banner-file", "/dev/zero", "-o", dir.file("x")}, "/dev/null",
         "pagina-build: error: /dev/zero is too large: more than 4096 bytes; a banner is one line of at most 78 "
         "characters\n"},
        {"stub", {dir.file("doc.txt"), "--stub", "/dev/zero", "-o", dir.file("x")}, "/dev/null",
         "pagina-build: error: /dev/zero is too large: more than 16777216 bytes; that is no terminal viewer stub\n"},
        {"DOS stub", {dir.file("doc.txt"), "--dos", "--dos-stub", "/dev/zero", "-o", dir.file("X.COM")}, "/dev/null",
         "pagina-build: error: /dev/zero is too large: more than 65536 bytes; that is no DOS viewer stub\n"},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.arguments = c.arguments;
        probe.input = c.input;
        // The largest input allowed is 16 MB; sanitizer builds take more of their own.
        probe.rss_limit_kb = 256 * 1024;
        probe.deadline_seconds = 10;
        ProbeResult r = run_probe(probe);
        EXPECT_FALSE(r.over_memory) << c.name << ": memory grew with the input";
        EXPECT_FINISHED(r);
        EXPECT_EQ(r.exit_status, 1) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        EXPECT_LT(r.max_rss_kb, probe.rss_limit_kb) << c.name;
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"doc.txt"});
}

// A node to write onto: a device the test may make (as root), else
// nothing.
bool make_device(const std::string& path, unsigned minor) {
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

bool is_character_device(const std::string& path, unsigned minor) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 &&
           minor(info.st_rdev) == minor;
}

// `-o` onto an existing device node replaced the node with a regular
// file. A node is written in place: /dev/full's twin fails with "no
// space", /dev/null's takes the bytes, and both stay devices.
TEST(BuilderProbes, DeviceNodesAreWrittenInPlaceNotReplaced) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), document(20));
    if (!make_device(dir.file("full"), 7) || !make_device(dir.file("null"), 3)) {
        GTEST_SKIP() << "this process may not make device nodes";
    }
    Probe full;
    full.arguments = {dir.file("doc.txt"), "-o", dir.file("full"), "--stub", stub};
    ProbeResult r = run_probe(full);
    EXPECT_FINISHED(r);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "pagina-build: error: cannot write " + dir.file("full") + ": No space left on device\n");
    EXPECT_TRUE(is_character_device(dir.file("full"), 7)) << "the node was replaced";

    Probe null;
    null.arguments = {dir.file("doc.txt"), "-o", dir.file("null"), "--stub", stub, "--image", dir.file("null.img")};
    r = run_probe(null);
    EXPECT_FINISHED(r);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(is_character_device(dir.file("null"), 3)) << "the node was replaced";
    EXPECT_TRUE(file_exists(dir.file("null.img")));
    for (const std::string& name : dir.names()) EXPECT_EQ(name.rfind(".pagina-", 0), std::string::npos) << name;
}

// A FIFO is written in place too: its reader gets the whole image; one
// without a reader is an error at once, not a wait.
TEST(BuilderProbes, FifosAreWrittenInPlace) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), document(20));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    // The reader is a child process, killed if the FIFO is never written.
    // It opens the FIFO without waiting for a writer, says so on a pipe,
    // waits for the writer and reads to the end.
    int opened[2];
    ASSERT_EQ(pipe(opened), 0);
    pid_t reader = fork();
    if (reader == 0) {
        close(opened[0]);
        int fd = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0 || write(opened[1], "o", 1) != 1) _exit(1);
        fcntl(fd, F_SETFL, 0);
        pollfd writer{fd, POLLIN, 0};
        poll(&writer, 1, -1);  // a FIFO never written to reports nothing until a writer comes
        std::string received;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
        write_whole_file(dir.file("received"), received);
        _exit(0);
    }
    close(opened[1]);
    // The reader has the FIFO open before the builder looks for one.
    pollfd ready{opened[0], POLLIN, 0};
    char byte = 0;
    ASSERT_TRUE(poll(&ready, 1, state_wait_ms) == 1 && read(opened[0], &byte, 1) == 1) << "the reader never opened the FIFO";
    close(opened[0]);
    Probe probe;
    probe.arguments = {dir.file("doc.txt"), "--image", dir.file("fifo")};
    ProbeResult r = run_probe(probe);
    // The reader ends once the builder has closed the FIFO.
    for (int waited = 0; waited < state_wait_ms && waitpid(reader, nullptr, WNOHANG) == 0; ++waited) usleep(1000);
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    const std::string received = read_whole_file(dir.file("received"));
    EXPECT_FINISHED(r);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(received, image_of(document(20)));
    struct stat info {};
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";

    r = run_probe(probe);
    EXPECT_FINISHED(r);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "pagina-build: error: cannot write " + dir.file("fifo") + ": nothing reads from it\n");
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A symbolic link as the output is written through, as compilers and cp
// do: the link stays, its final target (through a chain, in another
// folder, or not there yet) gets the output, and nothing is left beside
// either.
TEST(BuilderProbes, SymbolicLinksAreWrittenThrough) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), document(3));
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("links").c_str(), 0755), 0);
    write_whole_file(dir.file("real/old.img"), "the old output");
    ASSERT_EQ(symlink("../real/old.img", dir.file("links/one").c_str()), 0);
    ASSERT_EQ(symlink("one", dir.file("links/chain").c_str()), 0);
    ASSERT_EQ(symlink("../real/new.img", dir.file("links/dangling").c_str()), 0);
    const std::string image = image_of(document(3));
    for (const char* link : {"links/chain", "links/dangling"}) {
        Probe probe;
        probe.arguments = {dir.file("doc.txt"), "--image", dir.file(link)};
        ProbeResult r = run_probe(probe);
        EXPECT_FINISHED(r);
        EXPECT_EQ(r.exit_status, 0) << link << "\n" << r.err;
        struct stat info {};
        ASSERT_EQ(lstat(dir.file(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " was replaced";
    }
    EXPECT_EQ(read_whole_file(dir.file("real/old.img")), image);
    EXPECT_EQ(read_whole_file(dir.file("real/new.img")), image);
    EXPECT_EQ(directory_entries(dir.file("real")), (std::vector<std::string>{"new.img", "old.img"}));
    EXPECT_EQ(directory_entries(dir.file("links")), (std::vector<std::string>{"chain", "dangling", "one"}));
}

// `--check --stats >/dev/full`, `--stats >&-` and `--help >/dev/full`
// exited 0: a failed write to standard output is an error.
TEST(BuilderProbes, FailedWritesToStandardOutputAreErrors) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), document(3));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;
        std::string message;
    };
    const std::string no_space = "pagina-build: error: cannot write the standard output: No space left on device\n";
    const std::string closed = "pagina-build: error: cannot write the standard output: Bad file descriptor\n";
    const std::vector<Case> cases = {
        {"stats to a full disk", {dir.file("doc.txt"), "--check", "--stats"}, "/dev/full", no_space},
        {"stats to a closed output", {dir.file("doc.txt"), "--check", "--stats"}, "closed", closed},
        {"help to a full disk", {"--help"}, "/dev/full", no_space},
        {"version to a closed output", {"--version"}, "closed", closed},
        {"image to a full disk", {dir.file("doc.txt"), "--image", "-"}, "/dev/full", no_space},
        {"image to a closed output", {dir.file("doc.txt"), "--image", "-"}, "closed", closed},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.arguments = c.arguments;
        probe.output = c.output;
        ProbeResult r = run_probe(probe);
        EXPECT_FINISHED(r);
        EXPECT_EQ(r.exit_status, 1) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
    }
    // A closed standard output lends its number to no output file, and
    // the build that fails to print its figures puts no output in place.
    Probe probe;
    probe.arguments = {dir.file("doc.txt"), "--image", dir.file("doc.img"), "--stats"};
    probe.output = "closed";
    ProbeResult r = run_probe(probe);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, closed);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"doc.txt"}) << "an output was put in place, or the figures "
                                                                   "went into a temporary file";
}

// Started with SIGHUP ignored (as under nohup), a SIGHUP while writing
// killed the builder in 29 of 80 runs. Here every run is sent SIGHUP
// without pause from start to end: each must finish its output.
TEST(BuilderProbes, SighupIgnoredAtStartStaysIgnored) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), document(2000));
    for (int run = 0; run < 40; ++run) {
        Probe probe;
        probe.arguments = {dir.file("doc.txt"), "-o", dir.file("viewer"), "--stub", stub, "--image",
                           dir.file("doc.img")};
        probe.ignore_sighup = true;
        probe.meanwhile = [](pid_t pid) { kill(pid, SIGHUP); };
        ProbeResult r = run_probe(probe);
        EXPECT_FINISHED(r);
        ASSERT_EQ(r.exit_status, 0) << "run " << run << "\n" << r.err;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"doc.img", "doc.txt", "viewer"}));
    // Not ignored, SIGHUP still ends the builder, and no temporary file stays.
    int ended_by_signal = 0;
    for (int run = 0; run < 40 && ended_by_signal == 0; ++run) {
        Probe probe;
        probe.arguments = {dir.file("doc.txt"), "-o", dir.file("viewer2"), "--stub", stub};
        probe.meanwhile = [](pid_t pid) { kill(pid, SIGHUP); };
        ProbeResult r = run_probe(probe);
        ASSERT_TRUE(r.finished);
        ended_by_signal += r.signal == SIGHUP;
    }
    EXPECT_GT(ended_by_signal, 0);
    for (const std::string& name : dir.names()) EXPECT_EQ(name.rfind(".pagina-", 0), std::string::npos) << name;
}

// `-o` with a legal 250-byte name was refused because the temporary name
// added about 12 bytes. Every legal name is written, up to 255 bytes.
TEST(BuilderProbes, TheLongestLegalOutputNameIsWritten) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), document(3));
    for (size_t length : {250u, 255u}) {
        const std::string name(length, 'n');
        Probe probe;
        probe.arguments = {dir.file("doc.txt"), "-o", dir.file(name), "--stub", stub};
        ProbeResult r = run_probe(probe);
        EXPECT_FINISHED(r);
        EXPECT_EQ(r.exit_status, 0) << length << "\n" << r.err;
        EXPECT_TRUE(file_exists(dir.file(name))) << length;
    }
    // One byte more is too long for the filesystem, and says so.
    Probe probe;
    probe.arguments = {dir.file("doc.txt"), "-o", dir.file(std::string(256, 'n')), "--stub", stub};
    ProbeResult r = run_probe(probe);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
}

// A wide source printed 87,003 warning lines with its one error buried
// among them. Warnings are capped, the rest counted, and the error is
// always printed.
TEST(BuilderProbes, WarningsAreCappedAndErrorsAlwaysShown) {
    TempDir dir;
    std::string source;
    for (int i = 0; i < 10000; ++i) source += "~1\n";  // a tilde and one hex digit: a warning each
    source += "the end\x01\n";                           // a control character: an error
    write_whole_file(dir.file("doc.txt"), source);
    Probe probe;
    probe.arguments = {dir.file("doc.txt"), "--check"};
    ProbeResult r = run_probe(probe);
    EXPECT_FINISHED(r);
    EXPECT_EQ(r.exit_status, 1);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(r.err.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 52u) << r.err.substr(0, 2000);
    EXPECT_EQ(lines[0].rfind(dir.file("doc.txt") + ":1:1: warning: '~' and one hex digit", 0), 0u) << lines[0];
    EXPECT_EQ(lines[50], dir.file("doc.txt") +
                             ":10001:8: error: control character 0x01 in the text; pass --keep-controls to keep it "
                             "(it shows as its code page 437 glyph)");
    EXPECT_EQ(lines[51], dir.file("doc.txt") + ": warning: 9950 more warnings not shown");
}
// Under a file-size limit (`ulimit -f 8`) the builder died by SIGXFSZ,
// status 153, without a word. A write past the limit is an error as a full
// disk's is: the message names the limit, an earlier output is left as it
// was, and nothing is half-written: no temporary file, no part of an
// image on a standard output that is a file.
TEST(BuilderProbes, AFileSizeLimitIsAnErrorAndLeavesNoPartOfAnOutput) {
    TempDir dir;
    const std::string text = document(2000);  // an image of about 60 KB
    write_whole_file(dir.file("doc.txt"), text);
    const std::string limit_reached = ": the file-size limit (ulimit -f) of 8192 bytes is reached\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string earlier;  // the output's earlier bytes, or nothing
        std::string output;   // the output file
        std::string message;
    };
    const std::vector<Case> cases = {
        {"new viewer", {dir.file("doc.txt"), "-o", dir.file("viewer"), "--stub", stub}, "", dir.file("viewer"),
         "pagina-build: error: cannot write " + dir.file("viewer") + limit_reached},
        {"earlier viewer", {dir.file("doc.txt"), "-o", dir.file("viewer"), "--stub", stub}, "the earlier viewer",
         dir.file("viewer"), "pagina-build: error: cannot write " + dir.file("viewer") + limit_reached},
        {"new image", {dir.file("doc.txt"), "--image", dir.file("doc.img")}, "", dir.file("doc.img"),
         "pagina-build: error: cannot write " + dir.file("doc.img") + limit_reached},
        {"image on standard output", {dir.file("doc.txt"), "--image", "-"}, "", dir.file("stdout.img"),
         "pagina-build: error: cannot write the standard output" + limit_reached},
    };
    for (const Case& c : cases) {
        if (!c.earlier.empty()) write_whole_file(c.output, c.earlier);
        Probe probe;
        probe.arguments = c.arguments;
        probe.file_size_limit = 8192;
        if (c.arguments.back() == "-") probe.output = c.output;
        ProbeResult r = run_probe(probe);
        EXPECT_FINISHED(r);
        EXPECT_EQ(r.exit_status, 1) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        if (c.earlier.empty() && c.arguments.back() != "-") {
            EXPECT_FALSE(file_exists(c.output)) << c.name;
        } else {
            EXPECT_EQ(read_whole_file(c.output), c.earlier) << c.name << ": the output changed";
        }
        for (const std::string& name : dir.names()) EXPECT_EQ(name.rfind(".pagina-", 0), std::string::npos) << name;
        ::unlink(c.output.c_str());
    }
    // Under a limit it fits, the build is whole.
    Probe fits;
    fits.arguments = {dir.file("doc.txt"), "--image", dir.file("doc.img")};
    fits.file_size_limit = 1 << 20;
    ProbeResult r = run_probe(fits);
    EXPECT_FINISHED(r);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_whole_file(dir.file("doc.img")), image_of(text));
}

// `-o /dev/tty` with no controlling terminal said "nothing reads from it",
// the message of a FIFO without a reader: it says what is missing.
TEST(BuilderProbes, TheTerminalAsAnOutputWithoutAControllingTerminal) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), document(3));
    for (const char* option : {"-o", "--image"}) {
        Probe probe;
        probe.arguments = {dir.file("doc.txt"), option, "/dev/tty", "--stub", stub};
        probe.new_session = true;
        ProbeResult r = run_probe(probe);
        EXPECT_FINISHED(r);
        EXPECT_EQ(r.exit_status, 1) << option;
        EXPECT_EQ(r.err, "pagina-build: error: cannot write /dev/tty: the builder has no controlling terminal\n")
            << option;
    }
}

// SIGINT at many points of a build (the probe found nothing, and this
// keeps it so): each output is its old bytes or its new ones, whole, and
// no temporary file is left, whether the signal came before, while or
// after the outputs were written.
TEST(BuilderProbes, InterruptedBuildsLeaveOldOrWholeOutputs) {
    TempDir dir;
    const std::string text = document(2000);
    write_whole_file(dir.file("doc.txt"), text);
    const std::string old_image = "the old image";
    const std::string new_image = image_of(text);
    int interrupted = 0;
    int completed = 0;
    for (int point = 0; point < 60; ++point) {
        write_whole_file(dir.file("doc.img"), old_image);
        write_whole_file(dir.file("viewer"), "the old viewer");
        Probe probe;
        probe.arguments = {dir.file("doc.txt"), "-o", dir.file("viewer"), "--stub", stub, "--image",
                           dir.file("doc.img")};
        int calls = 0;
        probe.meanwhile = [&calls, point](pid_t pid) {
            if (calls++ == point / 4) kill(pid, SIGINT);
        };
        ProbeResult r = run_probe(probe);
        ASSERT_TRUE(r.finished) << "hung: killed at the deadline";
        EXPECT_TRUE(r.exit_status == 0 || r.signal == SIGINT) << "point " << point << ": " << r.err;
        interrupted += r.signal == SIGINT;
        completed += r.exit_status == 0;
        const std::string image = read_whole_file(dir.file("doc.img"));
        EXPECT_TRUE(image == old_image || image == new_image) << "point " << point << ": a partial image";
        const std::string viewer = read_whole_file(dir.file("viewer"));
        EXPECT_TRUE(viewer == "the old viewer" ||
                    image_in_slot(std::vector<uint8_t>(viewer.begin(), viewer.end())) ==
                        std::vector<uint8_t>(new_image.begin(), new_image.end()))
            << "point " << point << ": a partial viewer";
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"doc.img", "doc.txt", "viewer"})) << "point " << point;
    }
    EXPECT_GT(interrupted, 0) << "no run was interrupted: the probe tested nothing";
    RecordProperty("interrupted", interrupted);
    RecordProperty("completed", completed);
}
}  // namespace
