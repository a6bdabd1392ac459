// The scenarios that the DOS and terminal builds run with the same keys:
// the DOS program in an emulator and the terminal build's screen model must
// show the same cells, attributes and cursor at every key wait and at the
// end, and write the same files.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "dos_run.h"

struct DosScenario {
    std::string name;
    std::string document;        // fixture text for make_image
    std::vector<Key> keys;
    DosFiles files_before;       // files in the current folder before the run
    std::vector<std::string> printed;  // files that must end up holding the text
    std::string banner = "Pagina test banner";
};

const std::vector<DosScenario>& dos_scenarios();

// gtest shows a scenario by its name.
inline void PrintTo(const DosScenario& scenario, std::ostream* out) {
    *out << scenario.name;
}
