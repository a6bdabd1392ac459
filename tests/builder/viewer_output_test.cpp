// Filling the terminal stub's image slot and making DOS programs from a
// DOS stub, on stubs made up for the test.
#include <gtest/gtest.h>

#include <cstring>

#include "build_helpers.h"
#include "document/image_layout.h"
#include "document/image_slot.h"
#include "tools/image_check.h"
#include "tools/viewer_output.h"

namespace {
std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The diagnostics are dropped, so a complaint about the text would show only in what the tests
// compare later.
std::vector<uint8_t> banner_of(const std::string& text) {
    Diagnostics diagnostics;
    return make_banner(text, false, diagnostics);
}

// The line table holds absolute locations, so an image is valid only for the base it was built
// with. The DOS test passes the location of each case for this reason.
std::vector<uint8_t> image_of(const std::string& text, uint32_t base = image_base_location) {
    BuildOptions options;
    options.base = base;
    return build_text(text, options).image;
}

TEST(TerminalStub, SlotTakesBannerAndImageAndNothingElseChanges) {
    std::vector<uint8_t> stub = fake_terminal_stub();
    std::vector<uint8_t> image = image_of("Hello\nworld\n");
    std::vector<uint8_t> banner = banner_of("My banner");
    StubResult result = fill_image_slot(stub, banner, image);
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.program.size(), stub.size());
    // The slot starts at byte 4 of the made-up stub, and the banner and image positions below are
    // counted from there.
    const size_t slot = 4;
    // The expected program is the stub with just two copies made into it, so comparing whole files
    // also shows that each byte outside them is unchanged.
    std::vector<uint8_t> expected = stub;
    std::memcpy(expected.data() + slot + slot_banner_position, banner.data(), banner.size());
    std::memcpy(expected.data() + slot + slot_image_position, image.data(), image.size());
    EXPECT_EQ(result.program, expected);
    EXPECT_EQ(image_in_slot(result.program), image);
    EXPECT_EQ(banner_in_slot(result.program), banner);
}

// The second image is far shorter than the first, with its 500 letters. The result must equal a
// fresh stub filled once, so the tail of the old image has to be cleared and not just overwritten
// at its start.
TEST(TerminalStub, RefillingAViewerLeavesNothingOfTheOldImage) {
    std::vector<uint8_t> banner = banner_of("b");
    StubResult first = fill_image_slot(fake_terminal_stub(), banner, image_of(std::string(500, 'x')));
    StubResult second = fill_image_slot(first.program, banner, image_of("y"));
    ASSERT_EQ(second.error, "");
    StubResult direct = fill_image_slot(fake_terminal_stub(), banner, image_of("y"));
    EXPECT_EQ(second.program, direct.program);
}

TEST(TerminalStub, MarkerWithoutTheSlotsCapacityIsNotASlot) {
    // The marker's bytes elsewhere in the program do not confuse the builder.
    std::vector<uint8_t> stub = bytes_of(std::string(slot_marker) + "notaslot");
    std::vector<uint8_t> real = fake_terminal_stub();
    // The decoy marker stands before the real slot, so a search that settled for the first marker
    // it met would fail here.
    stub.insert(stub.end(), real.begin(), real.end());
    StubResult result = fill_image_slot(stub, banner_of("b"), image_of("z"));
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(image_in_slot(result.program), image_of("z"));
}

// Each case spoils one thing and leaves the rest usable. Only the presence of an error is checked,
// so the wording of the messages can change freely.
TEST(TerminalStub, StubsThatCannotTakeTheImageAreRefused) {
    std::vector<uint8_t> banner = banner_of("b");
    std::vector<uint8_t> image = image_of("z");
    EXPECT_NE(fill_image_slot(bytes_of("no slot here"), banner, image).error, "");
    // Two complete slots leave no way to tell which one the viewer reads.
    std::vector<uint8_t> two = fake_terminal_stub();
    append_slot(two, slot_image_capacity);
    EXPECT_NE(fill_image_slot(two, banner, image).error, "");
    std::vector<uint8_t> cut = fake_terminal_stub();
    cut.resize(cut.size() - 5);  // the slot runs past the end of the file
    EXPECT_NE(fill_image_slot(cut, banner, image).error, "");
    // The one-letter image would fit in 0x8000 bytes, so it is the slot's capacity that is
    // refused, not the image's size.
    std::vector<uint8_t> small;
    append_slot(small, 0x8000);
    EXPECT_NE(fill_image_slot(small, banner, image).error, "");
    // One byte more than the slot can hold.
    std::vector<uint8_t> huge(slot_image_capacity + 1, 0);
    EXPECT_NE(fill_image_slot(fake_terminal_stub(), banner, huge).error, "");
}

// Pairs a stub's size with the memory location where its image must start.
struct DosCase {
    size_t stub_size;
    uint32_t image_location;
};

TEST(DosStub, ImageLiesBehindTheStubOrAt0CEFWithZerosBetween) {
    // A stub loaded at 0100 reaches 0CEF when it is 3055 bytes long. Up to that size the image
    // stays at 0CEF; at 3056 bytes it moves to 0CF0, and at 4080 to 10F0. The 80-byte stub is
    // nothing but the banner's place, the smallest that can work.
    const DosCase cases[] = {
        {80, image_base_location},
        {500, image_base_location},
        {image_base_location - dos_load_location, image_base_location},
        {image_base_location - dos_load_location + 1, image_base_location + 1u},
        {4080, dos_load_location + 4080u},
    };
    for (const DosCase& c : cases) {
        EXPECT_EQ(dos_image_location(c.stub_size), c.image_location) << c.stub_size;
        std::vector<uint8_t> stub = fake_dos_stub(c.stub_size);
        std::vector<uint8_t> banner = banner_of("DOS banner");
        // The image is built for the very location it will have in memory; otherwise the locations
        // in its line table would not match.
        std::vector<uint8_t> image = image_of("one\ntwo\n", c.image_location);
        StubResult result = fill_dos_program(stub, banner, image);
        ASSERT_EQ(result.error, "") << c.stub_size;
        const std::vector<uint8_t>& program = result.program;
        // The file's first byte is loaded at dos_load_location, so taking that away turns a memory
        // location into a position in the file.
        size_t image_at = c.image_location - dos_load_location;
        ASSERT_EQ(program.size(), image_at + image.size()) << c.stub_size;
        EXPECT_TRUE(std::equal(stub.begin(), stub.end() - 80, program.begin())) << "code kept";
        EXPECT_TRUE(std::equal(banner.begin(), banner.end(), program.begin() + static_cast<long>(c.stub_size) - 80))
            << "banner in the stub's last 80 bytes";
        // The 500-byte stub gets 2555 zeros here. Where the stub reaches the image's location, the
        // loop does not run.
        for (size_t i = c.stub_size; i < image_at; ++i) ASSERT_EQ(program[i], 0) << "padding at " << i;
        std::vector<uint8_t> carried(program.begin() + static_cast<long>(image_at), program.end());
        EXPECT_EQ(carried, image);
        // An empty string means that check_image found nothing wrong.
        EXPECT_EQ(check_image(carried, c.image_location), "");
        // The text's first byte lies just after the image's header.
        EXPECT_EQ(word_of(carried, image_header_length + word_of(carried, 0)), c.image_location + image_header_length);
    }
}

TEST(DosStub, StubsThatCannotCarryAnImageAreRefused) {
    std::vector<uint8_t> banner = banner_of("b");
    // 79 bytes are one too few for the 80-byte banner that goes at the stub's end.
    EXPECT_NE(fill_dos_program(fake_dos_stub(79), banner, image_of("x")).error, "");
    // From 0CEF to the end of the 64 KB segment there is room for 62225 bytes, and this image has
    // one more. The 100-byte stub is short enough to leave the image at 0CEF, so the image's size
    // alone is at fault.
    std::vector<uint8_t> image(0x10000 - image_base_location + 1, 0);
    EXPECT_NE(fill_dos_program(fake_dos_stub(100), banner, image).error, "");
}
}  // namespace
