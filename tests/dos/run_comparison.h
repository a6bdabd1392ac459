// Checks that a DOS run shows what the screen model shows.
#pragma once
#include "dos_run.h"
#include "dos_scenarios.h"

// The same number of key waits; at each, and at the end, the same cells,
// attributes and cursor; the same files with the same bytes.
void expect_same_run(const DosRun& model, const DosRun& dos);
// The screen as quitting leaves it: the status row blank in 07h, the cursor
// at the start of row 23.
void expect_left_as_quit(const DosRun& dos);
// Every file the scenario prints to holds the document text, byte for byte.
void expect_printed(const DosScenario& scenario, const std::vector<uint8_t>& image,
                    const DosRun& dos);
