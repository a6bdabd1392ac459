// Print through a real spooler: the system's CUPS scheduler run as a
// private daemon of the test's own (its own configuration folder, port,
// spool and logs, started and stopped here; nothing of the system's
// scheduler is used), with two queues whose backend, a short script in the
// daemon's own backend folder, writes each job to a file. The viewer runs
// in a pseudo-terminal with CUPS_SERVER naming the private daemon, so its
// `lp` talks to it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_viewer.h"
#include "support/screen_difference.h"
#include "support/posix_fixtures.h"
#include "support/scripted_console.h"
#include "support/test_document.h"
#include "posix/posix_dos_services.h"
#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {

const std::string E = "\x1b";
const char* const banner_text = "Printed through CUPS";

// A port on the loopback interface that nobody listens on now.
int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool port_answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

bool eventually(const std::function<bool()>& condition, int timeout_ms) {
    auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeout_ms)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A command's output and exit status, run with the test's environment
// (CUPS_SERVER included).
struct CommandResult {
    int status;
    std::string output;
};
CommandResult run_command(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The backend: with no arguments it describes itself; for a job it writes
// the job's bytes (its file, or its standard input) to a file named by the
// job number in the folder its device names, in one rename.
const char backend_script[] =
    "#!/bin/sh\n"
    "# Writes each job to a file of its own in the folder the device names.\n"
    "if [ $# -eq 0 ]; then echo 'direct pagina-file \"Unknown\" \"Jobs to files\"'; exit 0; fi\n"
    "folder=${DEVICE_URI#pagina-file:}\n"
    "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$folder/.job-$1\" || exit 1\n"
    "mv \"$folder/.job-$1\" \"$folder/job-$1\"\n";

// The private scheduler, run as a plain process in the foreground (no
// service manager needed).
class PrivateCups {
public:
    explicit PrivateCups(const std::string& root) : root_(root) {}
    ~PrivateCups() { stop(); }

    // Empty when it runs; else why not.
    std::string start() {
        if (access("/usr/sbin/cupsd", X_OK) != 0) return "cupsd is not installed";
        // Started as root the scheduler runs its backends as lp (it refuses
        // root); started as anyone else, as that user.
        std::string identity;
        if (geteuid() == 0) {
            passwd* lp = getpwnam("lp");
            if (lp == nullptr) return "no user lp";
            lp_uid_ = lp->pw_uid;
            lp_gid_ = lp->pw_gid;
            identity = "User lp\nGroup lp\nSystemGroup root\n";
        } else {
            lp_uid_ = geteuid();
            lp_gid_ = getegid();
            group* own = getgrgid(lp_gid_);
            if (own == nullptr) return "the test's group has no name";
            identity = std::string("SystemGroup ") + own->gr_name + "\n";
        }
        port_ = free_port();
        if (port_ <= 0) return "no free port";
        chmod(root_.c_str(), 0755);  // the backends, run as lp, go through it
        for (const char* folder : {"bin", "bin/backend", "spool", "tmp", "run", "cache", "log", "ppd"}) {
            mkdir((root_ + "/" + folder).c_str(), 0755);
        }
        // The system's helpers and filters, the test's own backend.
        for (const char* part : {"daemon", "filter", "notifier", "monitor", "cgi-bin", "driver"}) {
            symlink((std::string("/usr/lib/cups/") + part).c_str(), (root_ + "/bin/" + part).c_str());
        }
        const std::string backend = root_ + "/bin/backend/pagina-file";
        write_whole_file(backend, backend_script);
        chmod(backend.c_str(), 0755);
        write_whole_file(root_ + "/cupsd.conf",
                         "Listen 127.0.0.1:" + std::to_string(port_) + "\n"
                         "LogLevel debug\n"
                         "Browsing No\n"
                         "WebInterface No\n"
                         "DefaultAuthType None\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        write_whole_file(root_ + "/cups-files.conf",
                         identity +
                         "ServerRoot " + root_ + "\n"
                         "ServerBin " + root_ + "/bin\n"
                         "RequestRoot " + root_ + "/spool\n"
                         "TempDir " + root_ + "/tmp\n"
                         "StateDir " + root_ + "/run\n"
                         "CacheDir " + root_ + "/cache\n"
                         "AccessLog " + root_ + "/log/access_log\n"
                         "ErrorLog " + root_ + "/log/error_log\n"
                         "PageLog " + root_ + "/log/page_log\n"
                         "FileDevice No\n");
        setenv("CUPS_SERVER", server().c_str(), 1);
        pid_ = fork();
        if (pid_ == 0) {
            int log = open((root_ + "/log/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 1);
            dup2(log, 2);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root_ + "/cupsd.conf").c_str(), "-s",
                  (root_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0) return "cannot fork";
        bool up = eventually([&] { return exited() || port_answers(port_); }, state_wait_ms) && !exited() &&
                  eventually([&] { return run_command("lpstat -r").output.find("is running") != std::string::npos; },
                             state_wait_ms);
        if (!up) {
            return "the private scheduler did not come up: " + read_whole_file(root_ + "/log/stdout") +
                   read_whole_file(root_ + "/log/error_log").substr(0, 2000);
        }
        return "";
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, state_wait_ms)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

    // A raw queue whose jobs land in the folder jobs/<name>.
    std::string add_queue(const std::string& name, bool as_default) {
        const std::string folder = jobs_folder(name);
        mkdir(folder.c_str(), 0755);
        if (chown(folder.c_str(), lp_uid_, lp_gid_) != 0) return "cannot give the folder to the backends' user";
        CommandResult added = run_command("lpadmin -p " + name + " -E -v pagina-file:" + folder + " -m raw");
        if (added.status != 0) return added.output;
        if (as_default) {
            CommandResult chosen = run_command("lpadmin -d " + name);
            if (chosen.status != 0) return chosen.output;
        }
        return "";
    }

    std::string jobs_folder(const std::string& queue) const { return root_ + "/jobs-" + queue; }
    // The jobs printed on a queue, by file name (job-N), with their bytes.
    std::map<std::string, std::string> jobs(const std::string& queue) const {
        std::map<std::string, std::string> out;
        for (const std::string& name : directory_entries(jobs_folder(queue))) {
            if (name.rfind("job-", 0) == 0) out[name] = read_whole_file(jobs_folder(queue) + "/" + name);
        }
        return out;
    }
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string log() const { return read_whole_file(root_ + "/log/error_log"); }

private:
    bool exited() {
        int status;
        return waitpid(pid_, &status, WNOHANG) == pid_ && (pid_ = -1, true);
    }
    std::string root_;
    int port_ = -1;
    pid_t pid_ = -1;
    uid_t lp_uid_ = 0;
    gid_t lp_gid_ = 0;
};

std::string document_text() {
    // Markup goes to the printer as the bytes it is made of.
    std::string text = "Printed through ~1Ea real~07 spooler\n"
                       "A tilde ~~ and an anchor ~#1 here\n"
                       "Bytes past ASCII: \x80\x9a\xe1\xfe\n";
    for (int i = 4; i <= 40; ++i) text += "Line " + std::to_string(i) + "\n";
    return text;
}

class PrintThroughCups : public ::testing::Test {
protected:
    TempDir dir;
    PrivateCups cups{dir.file("cups")};
    std::vector<uint8_t> image = make_image(document_text());
    std::string viewer;
    std::string why_not;

    void SetUp() override {
        chmod(dir.path().c_str(), 0755);  // the backends run as lp
        mkdir(dir.file("cups").c_str(), 0755);
        mkdir(dir.file("home").c_str(), 0755);
        why_not = cups.start();
        if (!why_not.empty()) GTEST_SKIP() << why_not;
        ASSERT_EQ(cups.add_queue("first", true), "");
        ASSERT_EQ(cups.add_queue("second", false), "");
        std::string error;
        viewer = dir.file("VIEWER");
        ASSERT_TRUE(write_fixture_viewer(viewer, image, banner_text, &error)) << error;
    }

    // The viewer with lp talking to the private daemon: no destination of
    // the user's own (LPDEST, PRINTER, ~/.cups) in the way.
    bool start_viewer(TerminalSession& term) {
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        SessionOptions options;
        options.environment = {"CUPS_SERVER=" + cups.server(), "PAGINA_LPT2=second",
                               "HOME=" + dir.file("home")};
        options.working_directory = dir.path();
        return term.start(viewer, options);
    }

    ViewerRun model_run(const std::vector<Key>& keys) {
        set_output_is_console(true);
        ViewerRun run = run_viewer_with(image, keys, banner_text);
        set_output_is_console(false);
        return run;
    }

    static std::string difference(const TerminalSession& term, const Snapshot& shot) {
        return screen_difference(term.screen(), shot.cells, shot.cursor_row, shot.cursor_column);
    }
    // Prints to the name, and within a second the view is the one before T.
    void print_and_expect_view(TerminalSession& term, const std::string& name, const Snapshot& view) {
        term.send("t");
        ASSERT_TRUE(term.wait_for_text(5, "ENTER:", state_wait_ms)) << name;
        term.send(E + "[F" + std::string(64, '\x7f') + name + "\r");
        bool shown = term.wait_until([&] { return difference(term, view).empty(); }, state_wait_ms);
        EXPECT_TRUE(shown) << "after printing to " << name << ": " << difference(term, view);
    }
};

TEST_F(PrintThroughCups, EachPrinterNameReachesItsQueueWithTheDocumentsBytes) {
    ViewerRun run = model_run({keys::esc});
    TerminalSession term;
    ASSERT_TRUE(start_viewer(term));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    const std::string text = text_of(image);
    for (const char* name : {"LPT1", "prn", "lpt2:"}) print_and_expect_view(term, name, run.frames[0]);
    ASSERT_TRUE(eventually([&] { return cups.jobs("first").size() == 2 && cups.jobs("second").size() == 1; },
                           state_wait_ms))
        << "first: " << cups.jobs("first").size() << " jobs, second: " << cups.jobs("second").size()
        << "\n" << run_command("lpstat -W all -o").output;
    for (const char* queue : {"first", "second"}) {
        for (const auto& [job, bytes] : cups.jobs(queue)) {
            EXPECT_TRUE(bytes == text) << queue << " " << job << " holds " << bytes.size() << " bytes, not the "
                                       << text.size() << " of the text";
        }
    }
    term.send(E);
    EXPECT_EQ(term.wait_exit(state_wait_ms), 0);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// A stopped queue holds the job (printed once the queue is started again:
// nothing is lost); a daemon that is not running makes lp fail. Either way
// the view comes back as it was and the viewer goes on.
TEST_F(PrintThroughCups, AStoppedQueueAndAStoppedDaemonLeaveTheViewAsItWas) {
    ViewerRun run = model_run({keys::down, keys::esc});
    TerminalSession term;
    ASSERT_TRUE(start_viewer(term));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));

    ASSERT_EQ(run_command("cupsdisable first").status, 0);
    print_and_expect_view(term, "LPT1", run.frames[0]);
    ASSERT_TRUE(eventually([&] { return run_command("lpstat -o first").output.find("first-") != std::string::npos; },
                           state_wait_ms))
        << "the job was not queued";
    EXPECT_TRUE(cups.jobs("first").empty()) << "printed on a stopped queue";
    ASSERT_EQ(run_command("cupsenable first").status, 0);
    ASSERT_TRUE(eventually([&] { return cups.jobs("first").size() == 1; }, state_wait_ms)) << "the held job was lost";
    EXPECT_TRUE(cups.jobs("first").begin()->second == text_of(image));

    cups.stop();
    print_and_expect_view(term, "LPT1", run.frames[0]);
    print_and_expect_view(term, "LPT2", run.frames[0]);
    term.send("\x1b[B");
    bool moved = term.wait_until([&] { return difference(term, run.frames[1]).empty(); }, state_wait_ms);
    EXPECT_TRUE(moved) << difference(term, run.frames[1]);
    term.send(E);
    EXPECT_EQ(term.wait_exit(state_wait_ms), 0);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// The viewer leads its session on its own terminal, as under xterm -e,
// ssh or a tmux pane, and quits right after printing: quitting hangs up
// the terminal, and its foreground group gets SIGHUP. The spooler, still
// running (a stand-in lp first on PATH waits until the viewer has ended,
// then hands over to the real lp), must not be in that group: the job
// still reaches the queue.
TEST_F(PrintThroughCups, AJobPrintedJustBeforeQuittingArrivesAfterTheHangUp) {
    const std::string bin = dir.file("bin");
    const std::string go = dir.file("viewer-ended");
    const std::string waited = dir.file("lp-waited");
    mkdir(bin.c_str(), 0755);
    write_whole_file(bin + "/lp", "#!/bin/sh\n"
                                  "i=0\n"
                                  "while [ ! -e '" + go + "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                  ": > '" + waited + "'\n"
                                  "exec /usr/bin/lp \"$@\"\n");
    chmod((bin + "/lp").c_str(), 0755);
    ViewerRun run = model_run({keys::esc});
    TerminalSession term;
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    SessionOptions options;
    options.environment = {"CUPS_SERVER=" + cups.server(), "PAGINA_LPT2=second", "HOME=" + dir.file("home"),
                           "PATH=" + bin + ":/usr/bin:/bin"};
    options.working_directory = dir.path();
    ASSERT_TRUE(term.start(viewer, options));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    ASSERT_EQ(getsid(term.pid()), term.pid()) << "the viewer does not lead its session";
    for (const char* name : {"LPT1", "LPT2"}) print_and_expect_view(term, name, run.frames[0]);
    term.send(E);
    EXPECT_EQ(term.wait_exit(state_wait_ms), 0);
    EXPECT_FALSE(file_exists(waited)) << "lp went on before the viewer had ended";
    write_whole_file(go, "");
    ASSERT_TRUE(eventually([&] { return cups.jobs("first").size() == 1 && cups.jobs("second").size() == 1; },
                           state_wait_ms))
        << "first: " << cups.jobs("first").size() << " jobs, second: " << cups.jobs("second").size()
        << " (lp waited: " << file_exists(waited) << ")\n" << run_command("lpstat -W all -o").output;
    for (const char* queue : {"first", "second"}) {
        EXPECT_TRUE(cups.jobs(queue).begin()->second == text_of(image)) << queue;
    }
}

}  // namespace
