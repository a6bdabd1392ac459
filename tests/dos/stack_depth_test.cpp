// How deep the viewer's own stack goes, measured on unicorn over the whole
// scenario table: every write into the segment above the program marks the
// stack's reach. The room kept for the stack must leave most of itself to
// the BIOS, DOS and the hardware interrupts that run on the same stack.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/image_layout.h"
#include "dos_program.h"
#include "dos_scenarios.h"
#include "support/test_document.h"
#include "unicorn_machine.h"

namespace {
TEST(DosStack, ViewerUsesAQuarterOfItsRoomAtMost) {
    uint32_t deepest = 0;
    std::string deepest_scenario;
    for (const DosScenario& s : dos_scenarios()) {
        const DosRun run = run_in_unicorn(make_dos_viewer(make_image(s.document), s.banner), s.keys,
                                          s.files_before);
        ASSERT_EQ(run.failure, "") << s.name;
        if (run.stack_used > deepest) {
            deepest = run.stack_used;
            deepest_scenario = s.name;
        }
    }
    std::printf("deepest stack use: %u bytes (%s) of %u kept\n", deepest, deepest_scenario.c_str(),
                unsigned{stack_room});
    RecordProperty("deepest_stack_bytes", static_cast<int>(deepest));
    EXPECT_GT(deepest, 0u);
    EXPECT_LE(deepest, stack_room / 4u);
}
}  // namespace
