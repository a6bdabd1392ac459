// The scenario table on the DOS program: in-process on unicorn, and in
// DOSBox (the check against a real BIOS and DOS), each against the screen
// model that the terminal build shows.
#include <gtest/gtest.h>

#include "chosen_machine.h"
#include "dos_program.h"
#include "dos_scenarios.h"
#include "model_run.h"
#include "run_comparison.h"
#include "support/test_document.h"

namespace {
class DosScenarioTest : public testing::TestWithParam<DosScenario> {};

TEST_P(DosScenarioTest, ShowsWhatTheScreenModelShows) {
    PAGINA_SKIP_WITHOUT_MACHINE();
    const DosScenario& s = GetParam();
    const std::vector<uint8_t> image = make_image(s.document);
    const DosRun model = run_in_model(image, s.keys, s.banner, s.files_before);
    const DosRun dos = run_on_dos(make_dos_viewer(image, s.banner), s.keys, s.files_before);
    expect_same_run(model, dos);
    expect_left_as_quit(dos);
    expect_printed(s, image, dos);
}

INSTANTIATE_TEST_SUITE_P(Table, DosScenarioTest, testing::ValuesIn(dos_scenarios()),
                         [](const testing::TestParamInfo<DosScenario>& param) {
                             return param.param.name;
                         });
}  // namespace
