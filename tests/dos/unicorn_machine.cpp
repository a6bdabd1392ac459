/*
 * Plays the PC's BIOS and DOS for an emulated program: run_in_unicorn fills memory and registers,
 * places hooks, starts the emulator and gathers what happened into a DosRun. On each interrupt
 * on_interrupt picks a service, which reads its arguments from the registers, acts on the screen
 * model, the key list or the in-memory files, and puts its results back into the registers. One
 * Machine carries the state of a run and reaches the hooks as their user pointer. The screen model
 * is global, so it is reset at the start of a run and two runs must not overlap.
 */
#include "unicorn_machine.h"

#include <unicorn/unicorn.h>

#include <cstring>

#include "console/screen_model.h"
#include "dos_program.h"

namespace {
constexpr uint16_t program_segment = 0x1000;
constexpr uint32_t segment_base = program_segment * 16u;
constexpr uint32_t memory_size = 0x100000;
// Together with the time limit, this bounds a program that loops. Reaching either limit is no
// error to unicorn, so the missing ended flag is what reveals it.
constexpr uint64_t instruction_limit = 200'000'000;
constexpr uint64_t time_limit_us = 60'000'000;
constexpr uint32_t carry_flag = 1;

// A handle holds only the name and the write position; the contents stay in run.files, where they
// outlive the handle.
struct OpenFile {
    std::string name;
    size_t position = 0;
};

struct Machine {
    uc_engine* uc = nullptr;
    const std::vector<Key>* keys = nullptr;
    size_t next_key = 0;
    DosRun run;
    std::map<uint16_t, OpenFile> handles;
    // DOS gives handles 0 to 4 to the standard devices, so opened files start at 5. Numbers are
    // not reused after a close.
    uint16_t next_handle = 5;
    // Starts one past the segment's last byte, so a run that never writes to the stack measures 0
    // bytes.
    uint32_t lowest_stack_write = segment_base + 0x10000;

    // A 16-bit register fills only the low two bytes of value; the zero set beforehand keeps the
    // upper half clean.
    uint32_t reg(int id) {
        uint32_t value = 0;
        uc_reg_read(uc, id, &value);
        return value;
    }
    void set_reg(int id, uint32_t value) { uc_reg_write(uc, id, &value); }
    uint8_t ah() { return static_cast<uint8_t>(reg(UC_X86_REG_AX) >> 8); }
    uint8_t al() { return static_cast<uint8_t>(reg(UC_X86_REG_AX)); }
    // DOS calls report failure in the carry flag. The hook stands in for the handler and no IRET
    // restores saved flags, so changing the live register is enough; the other flags must survive.
    void set_carry(bool on) {
        uint32_t flags = reg(UC_X86_REG_EFLAGS);
        set_reg(UC_X86_REG_EFLAGS, on ? flags | carry_flag : flags & ~carry_flag);
    }
    // Keeps the first reason only, since later ones may be mere consequences, and stops the
    // emulator.
    void fail(const std::string& why) {
        if (run.failure.empty()) run.failure = why;
        uc_emu_stop(uc);
    }
    // DS:DX as a linear address.
    uint32_t ds_dx() { return reg(UC_X86_REG_DS) * 16u + (reg(UC_X86_REG_DX) & 0xFFFF); }
    uint8_t byte_at(uint32_t address) {
        uint8_t value = 0;
        uc_mem_read(uc, address, &value, 1);
        return value;
    }
    // Reads up to the end character, which is left out of the result. The bound of 64 KB ends the
    // search when there is none.
    std::string string_at(uint32_t address, char end) {
        std::string text;
        for (uint32_t i = 0; i < 0x10000; ++i) {
            char c = static_cast<char>(byte_at(address + i));
            if (c == end) return text;
            text += c;
        }
        return text;
    }
};

Snapshot screen_now() {
    Snapshot shot;
    std::memcpy(shot.cells, screen.cells, sizeof shot.cells);
    shot.cursor_row = screen.cursor_row;
    shot.cursor_column = screen.cursor_column;
    return shot;
}

void video_service(Machine& m) {
    const uint32_t bx = m.reg(UC_X86_REG_BX);
    const uint32_t cx = m.reg(UC_X86_REG_CX);
    const uint32_t dx = m.reg(UC_X86_REG_DX);
    const auto high = [](uint32_t r) { return static_cast<uint8_t>(r >> 8); };
    const auto low = [](uint32_t r) { return static_cast<uint8_t>(r); };
    const uint8_t function = m.ah();
    const bool on_page_0 = high(bx) == 0;
    switch (function) {
        case 0x02:
            if (!on_page_0) return m.fail("set cursor on a page other than 0");
            set_cursor(high(dx), low(dx));
            return;
        case 0x03: {
            if (!on_page_0) return m.fail("read cursor of a page other than 0");
            CursorPos at = get_cursor();
            // Row in DH and column in DL: row 24, column 79 gives 184Fh.
            m.set_reg(UC_X86_REG_DX, static_cast<uint32_t>(at.row << 8 | at.column));
            m.set_reg(UC_X86_REG_CX, 0x0607);
            return;
        }
        case 0x06:
            // CH,CL is the top left corner and DH,DL the bottom right; AL is the line count and BH
            // the attribute of the blanked lines.
            scroll_window_up(high(cx), low(cx), high(dx), low(dx), m.al(), high(bx));
            return;
        case 0x07:
            scroll_window_down(high(cx), low(cx), high(dx), low(dx), m.al(), high(bx));
            return;
        case 0x09:
            if (!on_page_0) return m.fail("write cells on a page other than 0");
            write_cells(m.al(), low(bx), static_cast<uint16_t>(cx));
            return;
        case 0x0E:
            teletype(m.al());
            return;
        default:
            return m.fail("INT 10h function " + std::to_string(function) + " is not used by the viewer");
    }
}

void keyboard_service(Machine& m) {
    const uint8_t function = m.ah();
    if (function != 0x00) return m.fail("INT 16h function " + std::to_string(function) + " is not used by the viewer");
    // The screen is copied before the key is handed over, so frame i shows what the program
    // displayed while waiting for key i, counted from 0. The Esc reads after the list add frames
    // too.
    m.run.frames.push_back(screen_now());
    Key key = m.next_key < m.keys->size() ? (*m.keys)[m.next_key++] : Key{0x01, 0x1B};
    m.set_reg(UC_X86_REG_AX, key_word(key));
}

// Functions 3Ch and 3Dh: a handle on the named file, made empty or kept.
void open_service(Machine& m, bool create) {
    // DOS file names ignore case. Files given in files_before are found only if their names are
    // already in this upper-case form.
    const std::string name = upper_case(m.string_at(m.ds_dx(), '\0'));
    const bool exists = m.run.files.count(name) != 0;
    if (name.empty() || (!create && !exists)) {
        m.set_reg(UC_X86_REG_AX, 2);  // file not found
        m.set_carry(true);
        return;
    }
    // Creating empties an existing file or adds a new one. Opening keeps the contents, but the
    // position is 0 in both cases, so writes then overwrite from the start.
    if (create) m.run.files[name].clear();
    const uint16_t handle = m.next_handle++;
    m.handles[handle] = OpenFile{name, 0};
    m.set_reg(UC_X86_REG_AX, handle);
    m.set_carry(false);
}

void write_service(Machine& m) {
    const uint16_t handle = static_cast<uint16_t>(m.reg(UC_X86_REG_BX));
    const uint16_t count = static_cast<uint16_t>(m.reg(UC_X86_REG_CX));
    auto open = m.handles.find(handle);
    if (open == m.handles.end()) {
        m.set_reg(UC_X86_REG_AX, 6);  // invalid handle
        m.set_carry(true);
        return;
    }
    std::vector<uint8_t> bytes(count);
    uc_mem_read(m.uc, m.ds_dx(), bytes.data(), count);
    std::vector<uint8_t>& file = m.run.files[open->second.name];
    size_t& at = open->second.position;
    // Grows the file only when the write passes its end: 4 bytes at position 8 of a 10-byte file
    // replace two and make it 12 long.
    if (file.size() < at + count) file.resize(at + count);
    std::memcpy(file.data() + at, bytes.data(), count);
    at += count;
    m.set_reg(UC_X86_REG_AX, count);
    m.set_carry(false);
}

void dos_service(Machine& m) {
    const uint8_t function = m.ah();
    switch (function) {
        case 0x09:
            // The console output of DOS goes through the BIOS teletype.
            for (char c : m.string_at(m.ds_dx(), '$')) teletype(static_cast<uint8_t>(c));
            return;
        case 0x3C:
            if ((m.reg(UC_X86_REG_CX) & 0xFFFF) != 0) return m.fail("create with attributes");
            return open_service(m, true);
        case 0x3D:
            if (m.al() != 2) return m.fail("open for other than reading and writing");
            return open_service(m, false);
        case 0x40:
            return write_service(m);
        case 0x3E:
            // Only the handle goes; the file's contents remain for the caller to inspect.
            m.handles.erase(static_cast<uint16_t>(m.reg(UC_X86_REG_BX)));
            m.set_carry(false);
            return;
        default:
            return m.fail("INT 21h function " + std::to_string(function) + " is not used by the viewer");
    }
}

void on_interrupt(uc_engine*, uint32_t number, void* user) {
    Machine& m = *static_cast<Machine*>(user);
    switch (number) {
        case 0x10:
            return video_service(m);
        case 0x16:
            return keyboard_service(m);
        case 0x21:
            return dos_service(m);
        case 0x20:
            // Marks a regular end, which the caller could not otherwise tell from a stop at a
            // limit.
            m.run.ended = true;
            uc_emu_stop(m.uc);
            return;
        default:
            return m.fail("interrupt " + std::to_string(number));
    }
}

void on_image_write(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
    Machine& m = *static_cast<Machine*>(user);
    m.fail("the program wrote into its document image at offset " +
           std::to_string(address - segment_base));
}

// The stack grows downwards, so the lowest address written is its deepest reach.
void on_stack_write(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
    Machine& m = *static_cast<Machine*>(user);
    if (address < m.lowest_stack_write) m.lowest_stack_write = static_cast<uint32_t>(address);
}
}  // namespace

DosRun run_in_unicorn(const std::vector<uint8_t>& program, const std::vector<Key>& keys,
                      const DosFiles& files_before) {
    Machine m;
    m.keys = &keys;
    m.run.files = files_before;
    reset_screen();
    // 64 KB less the 100h bytes of the PSP and the zero word at the top leaves 65278 bytes.
    // Checking before uc_open means there is no engine to close on this return.
    if (program.size() > 0xFF00 - 2) {
        m.run.failure = "program too large for a COM image";
        return m.run;
    }
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &m.uc) != UC_ERR_OK) {
        m.run.failure = "unicorn cannot start";
        return m.run;
    }
    // Fresh memory reads as zero, which also supplies the zero word at FFFEh.
    uc_mem_map(m.uc, 0, memory_size, UC_PROT_ALL);
    // The PSP begins with INT 20h; a COM image's stack starts with a zero
    // word, so a near return from the entry would end the program too.
    const uint8_t psp_start[2] = {0xCD, 0x20};
    uc_mem_write(m.uc, segment_base, psp_start, sizeof psp_start);
    uc_mem_write(m.uc, segment_base + 0x100, program.data(), program.size());
    // Registers as DOS may leave them: the upper halves are not promised
    // to be zero, so they are not zero here.
    for (int id : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                   UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP}) {
        // Adding the id gives each register a different low half as well.
        m.set_reg(id, 0x5A5A0000u + static_cast<uint32_t>(id));
    }
    for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
        m.set_reg(id, program_segment);
    }
    m.set_reg(UC_X86_REG_ESP, 0xA5A5FFFEu);
    m.set_reg(UC_X86_REG_EFLAGS, 0x0202);  // interrupts on, direction up

    uc_hook interrupt_hook;
    uc_hook stack_hook;
    uc_hook_add(m.uc, &interrupt_hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &m, 1, 0);
    const uint32_t program_end = segment_base + 0x100 + static_cast<uint32_t>(program.size());
    // Hook ranges include both ends. With a 400-byte stub in a 1000-byte program, the image hook
    // covers offsets 656 to 1255 and this one starts at 1256.
    uc_hook_add(m.uc, &stack_hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_stack_write), &m,
                program_end, segment_base + 0xFFFF);

    uc_hook image_hook;
    // The stub comes first in the program and may write to its own bytes; only the document behind
    // it is guarded.
    const uint32_t image_start = segment_base + 0x100 + static_cast<uint32_t>(dos_stub().size());
    uc_hook_add(m.uc, &image_hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_image_write), &m,
                image_start, program_end - 1);

    uc_err err = uc_emu_start(m.uc, segment_base + 0x100, memory_size - 1, time_limit_us,
                              instruction_limit);
    // A reason recorded by a hook is more precise than unicorn's error, so it is kept.
    if (err != UC_ERR_OK && m.run.failure.empty()) {
        m.run.failure = std::string("emulation stopped: ") + uc_strerror(err);
    }
    if (!m.run.ended && m.run.failure.empty()) m.run.failure = "the program did not end";
    m.run.final_screen = screen_now();
    // Counts from the top of the segment, zero word included: a single two-byte push lands at
    // FFFCh and gives 4.
    m.run.stack_used = segment_base + 0x10000 - m.lowest_stack_write;
    uc_close(m.uc);
    return m.run;
}
