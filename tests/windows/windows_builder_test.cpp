// pagina-build --windows: the Windows stub with the banner and the image in
// its slot, an x86-64 console program whose only import is kernel32; and
// the command's refusals. No Wine needed.
#include <gtest/gtest.h>

#include <cstring>

#include "run_command.h"
#include "tools/viewer_output.h"

namespace {
// Runs pagina-build on small documents in temporary folders and takes the written program apart.
// read_pe gets the header fields and import names by their offsets, image_in_slot and
// banner_in_slot give back what the slot holds, and a byte comparison with the stub covers the
// rest. The number readers are little-endian and use at(), so an offset past the end throws. A
// refusal must exit with 1, say why and leave no output file. The last test runs no builder and
// reads finished programs.
uint32_t u16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

// A non-empty error means that reading stopped there, and the fields not yet read keep their
// defaults.
struct PeFacts {
    uint32_t machine = 0;
    uint32_t subsystem = 0;
    std::vector<std::string> imports;
    std::string error;
};

// The machine, subsystem and imported DLLs of a PE32+ file.
PeFacts read_pe(const std::vector<uint8_t>& file) {
    PeFacts facts;
    // 40h bytes is the least that holds the four-byte field at 3Ch, which gives the PE header's
    // offset.
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') {
        facts.error = "no MZ header";
        return facts;
    }
    const size_t pe = u32(file, 0x3C);
    if (std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) {
        facts.error = "no PE signature";
        return facts;
    }
    facts.machine = u16(file, pe + 4);
    const uint32_t sections = u16(file, pe + 6);
    // The signature takes 4 bytes and the file header 20.
    const size_t optional = pe + 24;
    const uint32_t optional_size = u16(file, pe + 20);
    // The data directories start at offset 112 only in PE32+, so another format would give a wrong
    // import address below.
    if (u16(file, optional) != 0x20B) {
        facts.error = "not PE32+";
        return facts;
    }
    facts.subsystem = u16(file, optional + 68);
    const uint32_t import_rva = u32(file, optional + 112 + 8);  // data directory 1
    const size_t table = optional + optional_size;
    // Turns an address in the loaded program into a file offset through the section that holds it.
    // With a section at 2000h whose data starts at 600h in the file, 2010h gives 610h.
    auto offset_of = [&](uint32_t rva) -> size_t {
        for (uint32_t i = 0; i < sections; ++i) {
            size_t s = table + 40 * i;
            uint32_t va = u32(file, s + 12), size = u32(file, s + 8), raw = u32(file, s + 20);
            if (rva >= va && rva < va + size) return raw + (rva - va);
        }
        // Offset 0 is the MZ header and never an import table, so it can stand for "not found".
        return 0;
    };
    // Import descriptors are 20 bytes each with the DLL name's address at 12; one with a zero name
    // ends the list.
    for (size_t d = offset_of(import_rva); d != 0 && u32(file, d + 12) != 0; d += 20) {
        size_t name = offset_of(u32(file, d + 12));
        facts.imports.emplace_back(reinterpret_cast<const char*>(file.data() + name));
    }
    return facts;
}

TEST(WindowsBuilder, WritesAConsoleProgramThatImportsKernel32Only) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), "A line\nAnother ~1Fblue~07 line\n");
    CommandResult made = run_builder({dir.file("doc.txt"), "--windows", "-o", dir.file("DOC.EXE"), "--banner",
                                      "Windows banner", "--image", dir.file("doc.img")});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const std::vector<uint8_t> program = read_bytes(dir.file("DOC.EXE"));
    const std::vector<uint8_t> stub = read_bytes(PAGINA_WINDOWS_STUB_PATH);
    // The loop below indexes both files with one counter, so the sizes must agree first.
    ASSERT_EQ(program.size(), stub.size());
    PeFacts pe = read_pe(program);
    ASSERT_EQ(pe.error, "");
    EXPECT_EQ(pe.machine, 0x8664u);  // x86-64
    EXPECT_EQ(pe.subsystem, 3u);     // console
    EXPECT_EQ(pe.imports, std::vector<std::string>{"KERNEL32.dll"});
    EXPECT_EQ(image_in_slot(program), read_bytes(dir.file("doc.img")));
    std::vector<uint8_t> banner = banner_in_slot(program);
    ASSERT_EQ(banner.size(), 80u);
    EXPECT_EQ(banner[0], 0);
    EXPECT_EQ(std::string(banner.begin() + 1, banner.begin() + 15), "Windows banner");
    EXPECT_EQ(banner[79], 0);
    // Outside the slot the program is the stub byte for byte.
    size_t differing = 0, first = program.size(), last = 0;
    for (size_t i = 0; i < program.size(); ++i) {
        if (program[i] != stub[i]) {
            ++differing;
            first = std::min(first, i);
            last = i;
        }
    }
    // Without a difference, last - first would wrap round to a huge number, and the span check
    // would fail too.
    EXPECT_GT(differing, 0u);
    // Limits the distance between the first and last changed bytes to under 65620; it does not
    // check where the slot lies.
    EXPECT_LT(last - first, size_t{80 + 65536 + 4}) << "bytes outside the image slot changed";
}

TEST(WindowsBuilder, RefusesAnotherProgramKindBeside) {
    for (const char* other : {"--dos", "--html"}) {
        // A new folder each round, so a file from the round before can't be mistaken for this
        // one's.
        TempDir dir;
        write_whole_file(dir.file("doc.txt"), "text\n");
        CommandResult made = run_builder({dir.file("doc.txt"), "--windows", other, "-o", dir.file("DOC.EXE")});
        EXPECT_EQ(made.exit_status, 1) << other;
        EXPECT_NE(made.err.find(std::string("--windows and ") + other), std::string::npos) << made.err;
        EXPECT_FALSE(file_exists(dir.file("DOC.EXE"))) << other;
    }
}

TEST(WindowsBuilder, RefusesAStubWithoutAnImageSlot) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), "text\n");
    // The file exists and can be read, so the refusal is about its contents.
    write_whole_file(dir.file("not-a-stub.exe"), std::string(4096, 'M'));
    CommandResult made = run_builder({dir.file("doc.txt"), "--windows", "--windows-stub", dir.file("not-a-stub.exe"),
                                      "-o", dir.file("DOC.EXE")});
    EXPECT_EQ(made.exit_status, 1);
    EXPECT_NE(made.err.find("image slot"), std::string::npos) << made.err;
    EXPECT_FALSE(file_exists(dir.file("DOC.EXE")));
}

TEST(WindowsBuilder, ShippedViewersAreMadeFromTheStub) {
    for (const char* name : {"PAGINA1.EXE", "PAGINA2.EXE", "PAGINA3.EXE"}) {
        const std::vector<uint8_t> program = read_bytes(std::string(PAGINA_WINDOWS_DELIVERABLES) + "/" + name);
        ASSERT_FALSE(program.empty()) << name;
        // read_pe's error needs no check of its own: a rejected header leaves the imports empty,
        // and this comparison fails.
        EXPECT_EQ(read_pe(program).imports, std::vector<std::string>{"KERNEL32.dll"}) << name;
        EXPECT_FALSE(image_in_slot(program).empty()) << name;
    }
}
}  // namespace
