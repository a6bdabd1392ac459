// The DOS machine a test executable runs its programs on: DOSBox when built
// with PAGINA_WITH_DOSBOX, else unicorn in-process. The same tests run on
// both.
#pragma once
#include <gtest/gtest.h>

#include "dos_run.h"

#if defined(PAGINA_WITH_DOSBOX)
#include "dosbox_machine.h"
#define PAGINA_SKIP_WITHOUT_MACHINE() \
    if (!dosbox_available()) GTEST_SKIP() << "DOSBox is not installed"
inline DosRun run_on_dos(const std::vector<uint8_t>& program, const std::vector<Key>& keys,
                         const DosFiles& files_before = {}) {
    return run_in_dosbox(program, keys, files_before);
}
#else
#include "unicorn_machine.h"
#define PAGINA_SKIP_WITHOUT_MACHINE() (void)0
inline DosRun run_on_dos(const std::vector<uint8_t>& program, const std::vector<Key>& keys,
                         const DosFiles& files_before = {}) {
    return run_in_unicorn(program, keys, files_before);
}
#endif
