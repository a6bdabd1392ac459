// Runs a DOS viewer program in DOSBox, headless (SDL's dummy video and audio
// drivers), with a generated configuration whose autoexec mounts a fresh
// folder as C:, runs the key-feeding launcher KEYFEED.COM and exits. The
// launcher serves INT 16h from the key list and records the text screen at
// B800:0000 and the cursor at every key the viewer waits for.
#pragma once
#include <vector>

#include "dos_run.h"

// Whether DOSBox is on this machine.
bool dosbox_available();

DosRun run_in_dosbox(const std::vector<uint8_t>& program, const std::vector<Key>& keys,
                     const DosFiles& files_before = {});
