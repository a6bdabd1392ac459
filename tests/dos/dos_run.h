// What one run of a DOS viewer gives, in an emulator or in the screen model:
// the screen at every key the viewer waited for, the screen it left, and
// the files it wrote.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/scripted_console.h"

// Files by their DOS name in upper case.
using DosFiles = std::map<std::string, std::vector<uint8_t>>;

struct DosRun {
    std::vector<Snapshot> frames;  // frames[i]: the screen before key i was read
    Snapshot final_screen{};       // after the program ended
    DosFiles files;                // every file there after the run
    bool ended = false;            // the program ended through DOS
    std::string failure;           // what went wrong, when something did
    // Deepest use of the stack, in bytes below the segment's top (unicorn only).
    uint32_t stack_used = 0;
};

std::string upper_case(std::string name);
// The regular files of a folder by their DOS name, and files written into one.
DosFiles dos_files_in(const std::string& folder);
void write_dos_files(const std::string& folder, const DosFiles& files);
// The key as INT 16h function 00h gives it in AX.
inline uint16_t key_word(Key key) {
    return static_cast<uint16_t>(key.scan << 8 | key.character);
}
