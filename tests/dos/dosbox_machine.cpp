/*
 * Runs a viewer program in a DOSBox child process and turns what the launcher recorded into a
 * DosRun. Data passes through one scratch folder: the programs, the key list, the scenario's files
 * and the configuration must be there before the child starts, and SNAP.BIN and the printed files
 * are read once it has ended. A run that goes wrong leaves a text in failure and ended at false.
 */
#include "dosbox_machine.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dos_program.h"
#include "support/posix_fixtures.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
constexpr auto time_limit = std::chrono::seconds(60);
// Two bytes a cell: 25 rows of 80 columns make 4000 bytes, and a shot with its cursor 4002.
constexpr size_t screen_bytes = 2 * screen_rows * screen_columns;
// The cells, then the cursor's row and column.
constexpr size_t shot_bytes = screen_bytes + 2;
// In upper case because they are compared with the names dos_files_in gives; DOSBOX.CONF stands
// for the dosbox.conf written below.
const char* const own_files[] = {"VIEWER.COM", "KEYFEED.COM", "KEYS.BIN", "SNAP.BIN",
                                 "DOSBOX.CONF", "DOSBOX.LOG"};

// The closing exit ends DOSBox after the launcher; without it run_dosbox would wait until its time
// limit. The stream closes on return, so the file is complete before the spawn.
void write_configuration(const fs::path& folder) {
    std::ofstream conf(folder / "dosbox.conf");
    conf << "[sdl]\nfullscreen=false\noutput=surface\nusescancodes=false\n"
            "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
            "[cpu]\ncore=normal\ncycles=max\n"
            "[mixer]\nnosound=true\n"
            "[speaker]\npcspeaker=false\n"
            "[autoexec]\n"
         << "mount c \"" << folder.string() << "\"\n"
         << "c:\nKEYFEED.COM\nexit\n";
}

// Runs DOSBox to its end, or stops it after the time limit; false then.
bool run_dosbox(const fs::path& folder) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // Dropped rather than left beside the new values, since a lookup in an environment with a
        // name twice usually finds the first. DISPLAY gets no new value.
        if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            entry.rfind("HOME=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) {
            continue;
        }
        env_strings.push_back(entry);
    }
    env_strings.push_back("SDL_VIDEODRIVER=dummy");
    env_strings.push_back("SDL_AUDIODRIVER=dummy");
    env_strings.push_back("HOME=" + folder.string());  // its own settings folder
    std::vector<char*> env;
    // The pointers lead into env_strings, so they are taken only after its last push_back, which
    // could move the strings.
    for (std::string& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);

    std::string program = PAGINA_DOSBOX_PATH;
    std::string conf_option = "-conf";
    std::string conf = (folder / "dosbox.conf").string();
    char* argv[] = {program.data(), conf_option.data(), conf.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (folder / "dosbox.log").string();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of descriptor 1, so that errors go to the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    for (;;) {
        int status;
        pid_t done = waitpid(pid, &status, WNOHANG);
        // The exit status is not looked at; read_snapshots judges the run by its file.
        if (done == pid) return true;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits without WNOHANG to reap the killed child, so it is gone before the folder is
            // read.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Snapshot snapshot_from(const uint8_t* bytes) {
    Snapshot shot;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            // With 80 columns, row 1, column 2 is cell 82, at byte 164: the character, then its
            // attribute.
            const uint8_t* cell = bytes + 2 * (row * screen_columns + column);
            shot.cells[row][column] = Cell{cell[0], cell[1]};
        }
    }
    shot.cursor_row = bytes[screen_bytes];
    shot.cursor_column = bytes[screen_bytes + 1];
    return shot;
}

void read_snapshots(const fs::path& file, DosRun& run) {
    if (!fs::exists(file)) {
        run.failure = "the launcher wrote no SNAP.BIN";
        return;
    }
    const std::vector<uint8_t> bytes = read_bytes(file.string());
    // Two low-byte-first words lead the file: the number of shots and the launcher's start result.
    // A file too short for them counts as 0 shots and is refused below.
    const size_t count = bytes.size() < 4 ? 0 : static_cast<size_t>(bytes[0] | bytes[1] << 8);
    const unsigned exec_result = bytes.size() < 4 ? 0 : static_cast<unsigned>(bytes[2] | bytes[3] << 8);
    // The exact size keeps the loop's reads inside the buffer: 3 shots need 4 + 3 * 4002 = 12010
    // bytes.
    if (count == 0 || bytes.size() != 4 + count * shot_bytes) {
        run.failure = "SNAP.BIN is damaged";
        return;
    }
    if (exec_result != 0) {
        run.failure = "DOS could not start the viewer, error " + std::to_string(exec_result);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        Snapshot shot = snapshot_from(bytes.data() + 4 + i * shot_bytes);
        // The last shot is the screen after the end: 3 shots give two frames and the final screen.
        if (i + 1 < count) {
            run.frames.push_back(shot);
        } else {
            run.final_screen = shot;
        }
    }
    run.ended = true;
}

bool is_own_file(const std::string& name) {
    for (const char* own : own_files) {
        if (name == own) return true;
    }
    return false;
}
}  // namespace

bool dosbox_available() {
    return std::strlen(PAGINA_DOSBOX_PATH) != 0 && access(PAGINA_DOSBOX_PATH, X_OK) == 0;
}

DosRun run_in_dosbox(const std::vector<uint8_t>& program, const std::vector<Key>& keys,
                     const DosFiles& files_before) {
    DosRun run;
    TempDir scratch;
    const fs::path folder = scratch.path();
    write_bytes(scratch.file("VIEWER.COM"), program);
    write_bytes(scratch.file("KEYFEED.COM"), read_required_bytes(PAGINA_KEYFEED_PATH));
    std::vector<uint8_t> key_list;
    for (Key key : keys) {
        // Character before scan code, as the word from key_word lies in memory.
        key_list.push_back(key.character);
        key_list.push_back(key.scan);
    }
    write_bytes(scratch.file("KEYS.BIN"), key_list);
    write_dos_files(scratch.path(), files_before);
    write_configuration(folder);

    if (!run_dosbox(folder)) {
        run.failure = "DOSBox did not finish within the time limit";
    } else {
        read_snapshots(folder / "SNAP.BIN", run);
    }
    for (const auto& [name, bytes] : dos_files_in(scratch.path())) {
        // Leaves out the harness's own files, which the model's run does not have.
        if (!is_own_file(name)) run.files[name] = bytes;
    }
    return run;
}
