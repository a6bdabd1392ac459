/*
 * Makes viewer programs by putting a banner and an image into a copy of a prebuilt stub, and reads
 * them back out. Slot stubs are searched for their marked slot, which fill_image_slot overwrites
 * in place, so the program keeps its size; fill_dos_program instead lengthens a flat program up to
 * the image's location and appends the image. Both fillers pass check_fill before they copy the
 * stub, so a result with an error has an empty program.
 */
#include "tools/viewer_output.h"

#include <algorithm>
#include <cstring>

#include "document/image_layout.h"
#include "document/image_slot.h"

namespace {
uint32_t read_u32(const uint8_t* at) {
    // Lowest byte first, whatever the host's byte order or the alignment: the bytes 0, 1, 0, 0
    // give 256.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Offsets of every marker whose slot fits in the program and carries the
// capacity the slot is built with.
std::vector<size_t> find_slots(const std::vector<uint8_t>& program) {
    std::vector<size_t> found;
    const uint8_t* marker = reinterpret_cast<const uint8_t*>(slot_marker);
    auto at = program.begin();
    while (true) {
        at = std::search(at, program.end(), marker, marker + slot_marker_length);
        if (at == program.end()) break;
        auto offset = static_cast<size_t>(at - program.begin());
        // The size test stands first so that the capacity is read only from a slot that lies
        // wholly inside the program. The marker's bytes alone, without the right capacity after
        // them, are passed over.
        if (offset + slot_size <= program.size() &&
            read_u32(program.data() + offset + slot_capacity_position) == slot_image_capacity) {
            found.push_back(offset);
        }
        // One byte on, not a whole slot, so that a chance match can't hide a real marker that
        // begins inside it.
        ++at;
    }
    return found;
}
}  // namespace

std::string check_fill(const std::vector<uint8_t>& banner, const std::vector<uint8_t>& image, uint64_t room,
                       const std::string& place) {
    if (banner.size() != banner_length) return "the banner is not " + std::to_string(banner_length) + " bytes";
    if (image.size() > room) {
        return "the image (" + std::to_string(image.size()) + " bytes) is larger than " + place + " (" +
               std::to_string(room) + " bytes)";
    }
    return {};
}

StubResult fill_image_slot(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                           const std::vector<uint8_t>& image) {
    StubResult result;
    std::vector<size_t> slots = find_slots(stub);
    if (slots.size() != 1) {
        result.error = slots.empty() ? "it holds no image slot" : "it holds more than one image slot";
        result.not_a_stub = true;
        return result;
    }
    result.error = check_fill(banner, image, slot_image_capacity, "the stub's slot");
    if (!result.error.empty()) return result;
    result.program = stub;
    // The offset was found in the stub but holds for its copy as well; the stub itself stays as it
    // was.
    uint8_t* slot = result.program.data() + slots[0];
    std::copy(banner.begin(), banner.end(), slot + slot_banner_position);
    // Cleared to its full capacity first, so nothing the stub had there remains behind a shorter
    // image.
    std::memset(slot + slot_image_position, 0, slot_image_capacity);
    std::copy(image.begin(), image.end(), slot + slot_image_position);
    return result;
}

uint32_t dos_image_location(size_t stub_size) {
    uint64_t end = uint64_t{dos_load_location} + stub_size;
    // The upper limit is applied last, so the result never passes segment_size and callers can
    // subtract it from that. If, say, the load location were 256 and the base 20000, a stub of
    // 10000 bytes would end at 10256 and give 20000, and one of 30000 bytes would give 30256.
    return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(end, image_base_location), segment_size));
}

StubResult fill_dos_program(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                            const std::vector<uint8_t>& image) {
    StubResult result;
    if (stub.size() < banner_length) {
        result.error = "it is shorter than the " + std::to_string(banner_length) + "-byte banner it ends with";
        result.not_a_stub = true;
        return result;
    }
    uint32_t location = dos_image_location(stub.size());
    result.error = check_fill(banner, image, segment_size - location, "the room the DOS stub leaves in the 64 KB segment");
    if (!result.error.empty()) return result;
    result.program = stub;
    // Done before the resize, while the end of the program is still the end of the stub, where the
    // banner lies.
    std::copy(banner.begin(), banner.end(), result.program.end() - banner_length);
    // The location counts from the segment's start, the file from dos_load_location, hence the
    // difference. When the stub's end is itself the location, no zeros are added.
    result.program.resize(location - dos_load_location, 0);
    result.program.insert(result.program.end(), image.begin(), image.end());
    return result;
}

std::vector<uint8_t> image_in_slot(const std::vector<uint8_t>& program) {
    std::vector<size_t> slots = find_slots(program);
    if (slots.size() != 1) return {};
    const uint8_t* image = program.data() + slots[0] + slot_image_position;
    size_t length = image_word(image + image_text_length_offset);
    size_t entries = image_word(image + image_entry_count_offset);
    // The size follows from the two counts in the image's header, the text length and the number
    // of line entries. The cap keeps the copy inside the slot even when those counts claim more.
    size_t size = std::min<size_t>(image_header_length + length + line_entry_length * entries, slot_image_capacity);
    return std::vector<uint8_t>(image, image + size);
}

std::vector<uint8_t> banner_in_slot(const std::vector<uint8_t>& program) {
    std::vector<size_t> slots = find_slots(program);
    if (slots.size() != 1) return {};
    const uint8_t* banner = program.data() + slots[0] + slot_banner_position;
    return std::vector<uint8_t>(banner, banner + banner_length);
}
