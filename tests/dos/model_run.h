// The terminal build's side of a DOS scenario: the viewer run through the
// screen model with the same keys, its print going to files in a folder of
// its own.
#pragma once
#include <string>
#include <vector>

#include "dos_run.h"

DosRun run_in_model(const std::vector<uint8_t>& image, const std::vector<Key>& keys,
                    const std::string& banner_text, const DosFiles& files_before = {});
