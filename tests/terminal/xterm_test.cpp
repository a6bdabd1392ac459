// The viewer in a real xterm (Debian's) on a virtual X server (Xvfb): keys
// typed by xdotool through the X server, the screen read from screenshots
// (ImageMagick's import). The colours of blank cells after scrolling are
// those of the screen model, pixel for pixel in 24-bit colour, and Esc
// gives back the shell's screen. Every state is waited for by taking
// screenshots until it shows, within a generous bound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "blue_page.h"
#include "support/fixture_viewer.h"
#include "support/posix_fixtures.h"
#include "support/screen_difference.h"
#include "support/scripted_console.h"
#include "support/test_document.h"
#include "posix/posix_dos_services.h"

using namespace pagina_test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int state_wait_ms = 30000;

bool have(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

std::string output_of(const std::string& command) {
    return shell_output(command);
}

// Starts a program with its own environment additions; its standard
// output and error are discarded. With display_fd, the write end of a
// pipe is its descriptor 3 (Xvfb -displayfd 3).
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            int display_fd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (display_fd >= 0) dup2(display_fd, 3);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void end_process(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
}

struct Pixel {
    int red, green, blue;
    bool operator==(const Pixel&) const = default;
};

// A screenshot as a binary PPM (P6, maxval 255).
struct Picture {
    int width = 0, height = 0;
    std::string bytes;
    size_t start = 0;
    Pixel at(int x, int y) const {
        size_t i = start + 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        return {static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]),
                static_cast<unsigned char>(bytes[i + 2])};
    }
};

bool parse_ppm(const std::string& data, Picture& out) {
    int maxval = 0, consumed = 0;
    if (sscanf(data.c_str(), "P6 %d %d %d%n", &out.width, &out.height, &maxval, &consumed) != 3 || maxval != 255) {
        return false;
    }
    out.start = static_cast<size_t>(consumed) + 1;  // one white space after the header
    out.bytes = data;
    return out.bytes.size() >= out.start + 3 * static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
}

std::string describe(Pixel p) {
    char text[16];
    snprintf(text, sizeof text, "#%02X%02X%02X", p.red, p.green, p.blue);
    return text;
}

const Pixel shell_background{0x20, 0x30, 0x40};

class ViewerInXterm : public ::testing::Test {
protected:
    std::string dir, display;
    pid_t server = -1, xterm = -1;
    std::string window;
    int cell_width = 0, cell_height = 0;
    std::vector<uint8_t> image = make_image(blue_page());
    const std::string banner_text = "Blue page in xterm";

    void SetUp() override {
        for (const char* program : {"Xvfb", "xterm", "xdotool", "import"}) {
            if (!have(program)) GTEST_SKIP() << program << " is not installed";
        }
        dir = make_temporary_directory();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {}, fds[1]);
        close(fds[1]);
        // The server writes its display number once it takes clients.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        while (poll(&ready, 1, state_wait_ms) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display = ":" + number;
    }

    void TearDown() override {
        end_process(xterm);
        end_process(server);
        if (!dir.empty()) system(("rm -rf '" + dir + "'").c_str());
    }

    std::string x(const std::string& command) {
        return output_of("DISPLAY=" + display + " " + command);
    }

    // xterm, 80x25 cells of DejaVu Sans Mono with no border or scroll bar,
    // its own colours (the shell's) grey on dark blue-grey, running a
    // shell that writes a line, runs the viewer in 24-bit colour and
    // writes its status.
    void start_xterm(const std::string& viewer) {
        // xterm takes COLORTERM out of its shell's environment.
        std::string script =
            "printf 'shell line\\n'; COLORTERM=truecolor " + viewer + "; printf '[exit %s]' $?; exec sleep 120";
        xterm = spawn({"xterm", "-geometry", "80x25+0+0", "-b", "0", "-bw", "0", "+sb", "-fa", "DejaVu Sans Mono",
                       "-fs", "10", "-bg", "#203040", "-fg", "#d0d0d0", "-title", "pagina-xterm-test", "-e",
                       "sh", "-c", script},
                      {"DISPLAY=" + display});
        window = x("timeout 30 xdotool search --sync --onlyvisible --name pagina-xterm-test");
        while (!window.empty() && (window.back() == '\n')) window.pop_back();
        ASSERT_FALSE(window.empty()) << "no xterm window";
        // The window is found once it is mapped, which may be before it
        // has its size: a window of one pixel has not got it yet.
        std::string geometry;
        int width = 0, height = 0;
        for (Clock::time_point start = Clock::now();
             (width < 80 || height < 25) && Clock::now() - start < std::chrono::milliseconds(state_wait_ms);) {
            geometry = x("xdotool getwindowgeometry --shell " + window);
            const char* w = strstr(geometry.c_str(), "WIDTH=");
            const char* h = strstr(geometry.c_str(), "HEIGHT=");
            ASSERT_TRUE(w != nullptr && h != nullptr) << geometry;
            width = atoi(w + 6);
            height = atoi(h + 7);
        }
        cell_width = width / 80;
        cell_height = height / 25;
        ASSERT_EQ(cell_width * 80, width) << geometry;
        ASSERT_EQ(cell_height * 25, height) << geometry;
        x("xdotool windowfocus --sync " + window);
    }

    bool screenshot(Picture& picture) {
        return parse_ppm(x("import -window root -depth 8 ppm:-"), picture);
    }

    // Takes screenshots until the check (empty: it holds) holds, or the
    // bound passes; gives the last answer.
    std::string wait_for(const std::function<std::string(const Picture&)>& check) {
        Clock::time_point start = Clock::now();
        std::string answer = "no screenshot";
        for (;;) {
            Picture picture;
            if (screenshot(picture)) {
                answer = check(picture);
                if (answer.empty()) return answer;
            }
            if (Clock::now() - start > std::chrono::milliseconds(state_wait_ms)) return answer;
        }
    }

    // The middle pixel of a cell.
    Pixel cell_pixel(const Picture& picture, int row, int column) const {
        return picture.at(column * cell_width + cell_width / 2, row * cell_height + cell_height / 2);
    }

    // Every blank cell of the model's screen, but the cursor's, shows its
    // background in the VGA palette's colour (24-bit colour).
    std::string blank_cells_differ(const Picture& picture, const Snapshot& shot) const {
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                Cell cell = shot.cells[row][column];
                if (cell.character != 0 && cell.character != ' ') continue;
                if (row == shot.cursor_row && column == shot.cursor_column) continue;
                Rgb want = vga_rgb((cell.attr >> 4) & 7);
                Pixel seen = cell_pixel(picture, row, column);
                if (!(seen == Pixel{want.red, want.green, want.blue})) {
                    return "cell (" + std::to_string(row) + "," + std::to_string(column) + ") shows " +
                           describe(seen) + ", its background is " + describe({want.red, want.green, want.blue});
                }
            }
        }
        return "";
    }

    void keys(const std::string& names) { x("xdotool key --delay 0 " + names); }
};

TEST_F(ViewerInXterm, BlankCellsKeepTheirColoursAndEscGivesBackTheShellsScreen) {
    std::string viewer = dir + "/BLUE";
    std::string error;
    ASSERT_TRUE(write_fixture_viewer(viewer, image, banner_text, &error)) << error;
    set_output_is_console(true);
    ViewerRun run = run_viewer_with(image, {keys::down, keys::down, keys::down, keys::esc}, banner_text);
    set_output_is_console(false);
    ASSERT_EQ(run.frames.size(), 4u);
    start_xterm(viewer);
    if (HasFatalFailure()) return;

    std::string first = wait_for([&](const Picture& p) { return blank_cells_differ(p, run.frames[0]); });
    EXPECT_EQ(first, "") << "first frame";
    Picture before;
    ASSERT_TRUE(screenshot(before));
    ASSERT_NE(blank_cells_differ(before, run.frames[3]), "") << "the Downs change no blank cell's colour";
    // Three Downs typed at once: the terminal scrolls the page three times.
    keys("Down Down Down");
    std::string scrolled = wait_for([&](const Picture& p) { return blank_cells_differ(p, run.frames[3]); });
    EXPECT_EQ(scrolled, "") << "after Down x3";

    keys("Escape");
    // The shell's own screen: its line and the viewer's status on the two
    // first rows, every other cell in the shell's background, no blue left.
    std::string back = wait_for([&](const Picture& p) -> std::string {
        for (int row = 0; row < 25; ++row) {
            bool text = false;
            for (int column = 0; column < 80; ++column) {
                for (int dy = 0; dy < cell_height; dy += 2) {
                    for (int dx = 0; dx < cell_width; dx += 2) {
                        Pixel seen = p.at(column * cell_width + dx, row * cell_height + dy);
                        if (seen == shell_background) continue;
                        if (row >= 2) {
                            return "cell (" + std::to_string(row) + "," + std::to_string(column) + ") shows " +
                                   describe(seen);
                        }
                        text = true;
                    }
                }
            }
            if (row < 2 && !text) return "row " + std::to_string(row) + " is empty";
        }
        return "";
    });
    EXPECT_EQ(back, "") << "after Esc";
}

}  // namespace
