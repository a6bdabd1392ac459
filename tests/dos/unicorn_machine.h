// Runs a DOS viewer program in-process on an x86 emulator (unicorn) in real
// mode: the program is loaded as a COM image at 1000h:0100h behind a PSP
// whose first bytes are INT 20h, and its BIOS and DOS calls are served here:
// INT 10h from the screen model's console services, INT 16h from a key
// list (Esc when it is used up), INT 21h from files kept in memory.
#pragma once
#include <vector>

#include "dos_run.h"

DosRun run_in_unicorn(const std::vector<uint8_t>& program, const std::vector<Key>& keys,
                      const DosFiles& files_before = {});
