// The scenario table of the DOS build, run on the Windows build under
// Wine: at every key wait and at the end the console must show the cells,
// attributes (bit 7 as the bright background) and cursor that the screen
// model shows with the same keys, and print must write the same files.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos_program.h"
#include "dos_scenarios.h"
#include "support/fixture_viewer.h"
#include "model_run.h"
#include "support/test_document.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using namespace pagina_test;

namespace {
class WindowsScenarioTest : public testing::TestWithParam<DosScenario> {};

TEST_P(WindowsScenarioTest, ShowsWhatTheScreenModelShows) {
    if (!wine_available()) GTEST_SKIP() << "Wine or the tests' Wine prefix is missing";
    const DosScenario& s = GetParam();
    const std::vector<uint8_t> image = make_image(s.document);
    const std::vector<Key> keys = keys_through_terminal(s.keys);
    const DosRun model = run_in_model(image, keys, s.banner, s.files_before);
    ASSERT_TRUE(model.failure.empty()) << model.failure;

    const fs::path folder = make_temporary_directory();
    for (const auto& [name, bytes] : s.files_before) write_bytes((folder / name).string(), bytes);
    const std::vector<uint8_t> program = make_windows_viewer(image, s.banner);
    ASSERT_FALSE(program.empty());
    write_bytes((folder / "VIEWER.EXE").string(), program);

    TerminalSession term;
    SessionOptions options;
    options.working_directory = folder.string();
    ASSERT_TRUE(start_under_wine(term, (folder / "VIEWER.EXE").string(), options));
    const std::string failure = type_keys_against(term, model.frames, keys);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
    std::string difference;
    EXPECT_TRUE(wait_for_screen(term, model.final_screen, difference, key_frame_ms)) << "at the end: " << difference;

    DosFiles files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = upper_case(entry.path().filename().string());
        if (name != "VIEWER.EXE") files[name] = read_bytes(entry.path().string());
    }
    EXPECT_EQ(files, model.files);
    for (const std::string& name : s.printed) {
        ASSERT_TRUE(files.count(name)) << name << " was not written";
        std::vector<uint8_t> text(image.begin() + 6, image.begin() + 6 + (image[0] | image[1] << 8));
        EXPECT_EQ(files[name], text) << name << " does not hold the document text byte for byte";
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsScenarioTest, testing::ValuesIn(dos_scenarios()),
                         [](const testing::TestParamInfo<DosScenario>& param) { return param.param.name; });
}  // namespace
