// The shipped DOS viewers, as the image builder made them from the stub:
// their image lies where the stub format says, with its locations written
// for that place, and they show and print what the screen model shows and
// prints with the same image and banner.
#include <gtest/gtest.h>

#include <string>

#include "chosen_machine.h"
#include "document/image_layout.h"
#include "dos_program.h"
#include "dos_scenarios.h"
#include "model_run.h"
#include "run_comparison.h"
#include "support/posix_fixtures.h"
#include "tools/image_builder.h"

namespace {
// A shipped viewer and whether its source is UTF-8 (the showcase's is).
struct Deliverable {
    std::string name;
    bool utf8;
};

void PrintTo(const Deliverable& deliverable, std::ostream* out) { *out << deliverable.name; }

class ShippedViewerTest : public testing::TestWithParam<Deliverable> {
protected:
    std::vector<uint8_t> program() const {
        return read_required_bytes(std::string(PAGINA_DOS_DELIVERABLES) + "/" + GetParam().name + ".COM");
    }
};

#if !defined(PAGINA_WITH_DOSBOX)  // no machine needed: checked once
uint16_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

TEST_P(ShippedViewerTest, ImageLiesWhereTheStubFormatPutsIt) {
    const std::vector<uint8_t> com = program();
    const uint16_t location = image_location_for(dos_stub().size());
    const std::vector<uint8_t> image = image_in_dos_viewer(com);
    const uint16_t text_length = word_at(image, 0);
    const uint16_t entry_count = word_at(image, 2);
    const uint16_t text_location = static_cast<uint16_t>(location + image_header_length);
    EXPECT_EQ(word_at(image, 4), text_location + text_length) << "table_location";
    const size_t table = image_header_length + text_length;
    EXPECT_EQ(word_at(image, table), text_location) << "entry 0";
    EXPECT_EQ(word_at(image, table + 2u * (entry_count - 1u)), word_at(image, 4)) << "last entry";
    EXPECT_EQ(image.size(), table + 2u * entry_count) << "the file ends with the table";
    // The stub's code and data are those of the prebuilt stub; only the
    // banner and the image were added.
    const size_t code_and_data = dos_stub().size() - banner_length;
    EXPECT_TRUE(std::equal(dos_stub().begin(), dos_stub().begin() + static_cast<long>(code_and_data),
                           com.begin()));
    // The room the stack keeps above the table.
    EXPECT_LE(location + image.size(), 0x10000u - stack_room);
}

// The viewer's code and data fit below the shipped base (the build stops
// when they do not), so the DOS image is byte for byte the one the
// terminal viewers carry.
TEST_P(ShippedViewerTest, ImageIsTheTerminalImageWhenTheStubFits) {
    ASSERT_LE(dos_load_location + dos_stub().size(), image_base_location)
        << "the DOS stub ends past the shipped base, so every DOS image moves";
    const std::vector<uint8_t> source =
        read_required_bytes(std::string(PAGINA_SHIPPED_SOURCES) + "/" + GetParam().name + ".TXT");
    BuildOptions options;
    options.utf8 = GetParam().utf8;
    const BuildResult terminal = build_image(source, options);
    ASSERT_TRUE(terminal.ok);
    EXPECT_EQ(image_location_for(dos_stub().size()), image_base_location);
    EXPECT_TRUE(image_in_dos_viewer(program()) == terminal.image);
}
#endif

TEST_P(ShippedViewerTest, ShowsAndPrintsWhatTheScreenModelDoes) {
    PAGINA_SKIP_WITHOUT_MACHINE();
    const std::vector<uint8_t> com = program();
    const std::vector<uint8_t> image = image_in_dos_viewer(com);
    const std::vector<uint8_t> banner = banner_in_dos_viewer(com);
    ASSERT_EQ(banner.front(), 0);
    ASSERT_EQ(banner.back(), 0);
    const std::string banner_text(banner.begin() + 1, banner.end() - 1);

    using namespace keys;
    std::vector<Key> script = {page_down, page_down, down, down, up, end, home, right, left};
    for (const std::vector<Key>& part :
         {std::vector<Key>{typed('f')}, typed_text("the"), {enter, typed('c'), typed('c')},
          {typed('n')}, typed_text("100"), {enter, f(1)},
          {typed('t')}, typed_text("PRINT.TXT"), {enter}}) {
        script.insert(script.end(), part.begin(), part.end());
    }
    const DosRun model = run_in_model(image, script, banner_text);
    const DosRun dos = run_on_dos(com, script);
    expect_same_run(model, dos);
    expect_left_as_quit(dos);
    DosScenario printing{"print", "", script, {}, {"PRINT.TXT"}};
    expect_printed(printing, image, dos);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ShippedViewerTest,
                         testing::Values(Deliverable{"PAGINA1", false}, Deliverable{"PAGINA2", false},
                                         Deliverable{"PAGINA3", true}),
                         [](const testing::TestParamInfo<Deliverable>& shipped) { return shipped.param.name; });
}  // namespace
