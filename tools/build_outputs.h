// What pagina-build writes: the checks that no output destroys an input
// or another output, and the order in which outputs are put in place.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/build_inputs.h"

struct Output {
    NamedFile file;  // the role is the option that names it: "-o", "--image"
    std::vector<uint8_t> bytes;
    mode_t mode;
};

// No output may be an input, however it is named (a link, another path,
// standard output redirected onto it), and no two outputs one file:
// writing would destroy the input or one output would replace the other.
// Names whose identity can't be told (a terminal, /dev/null) are left to
// the writing.
void check_outputs_are_new_files(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// Every output is written whole before any is put in place, and before
// `before_commit` runs; those written in place (a device, standard output)
// go first, since they can't be taken back, and the renames last.
void write_outputs(const std::vector<Output>& outputs, const std::function<void()>& before_commit);
