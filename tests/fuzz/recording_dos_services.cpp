/*
 * Plays the DOS file and string calls in memory, counting them and aborting on a call that breaks
 * a rule. A create or open that succeeds gives out one fixed handle, which writes need and a close
 * gives back. The chosen outcome and the counts are file-wide and outlive an input, so
 * reset_recording_dos must run before the calls that are to be counted.
 */
#include "recording_dos_services.h"

#include <cstring>

#include "console/console.h"
#include "console/dos_services.h"
#include "document/document_image.h"
#include "fuzz_check.h"

namespace {
constexpr int16_t first_handle = 5;
constexpr size_t longest_name = 64;
constexpr size_t longest_dos_string = 200;

PrintOutcome outcome = PrintOutcome::create_succeeds;
bool prompt_on_console = true;
DosCalls calls;

void check_name(const char* name) {
    FUZZ_CHECK(name != nullptr, "no name");
    // Looking one byte past the limit tells a full name from an unterminated one: 64 characters
    // give 64 and pass, no zero in 65 bytes gives 65 and fails.
    FUZZ_CHECK(strnlen(name, longest_name + 1) <= longest_name,
               "the name handed to DOS is not zero-terminated within %zu bytes", longest_name);
}

int16_t give_handle() {
    ++calls.open_handles;
    return first_handle;
}
}  // namespace

void reset_recording_dos(PrintOutcome chosen, bool on_console) {
    outcome = chosen;
    prompt_on_console = on_console;
    calls = DosCalls{};
}

const DosCalls& dos_calls() {
    return calls;
}

void dos_write_string(const char* text) {
    size_t length = 0;
    while (text[length] != '$') {
        ++length;
        // Tested before the next byte is read, so the '$' may stand at index 199 at the latest.
        FUZZ_CHECK(length < longest_dos_string, "a DOS string without its '$'");
    }
    if (!prompt_on_console) return;
    for (size_t i = 0; i < length; ++i) teletype(static_cast<uint8_t>(text[i]));
}

int16_t dos_create(const char* name) {
    check_name(name);
    // Counted before the outcome is known, so failed attempts show in the counts too.
    ++calls.creates;
    // As on DOS, an empty name names nothing.
    if (name[0] == 0 || outcome != PrintOutcome::create_succeeds) return no_handle;
    return give_handle();
}

int16_t dos_open(const char* name) {
    check_name(name);
    ++calls.opens;
    if (name[0] == 0 || outcome != PrintOutcome::only_open_succeeds) return no_handle;
    return give_handle();
}

void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count) {
    // Every handle has the same number, so the count must be exactly 1; a second one given out
    // before a close fails here.
    FUZZ_CHECK(handle == first_handle && calls.open_handles == 1, "a write to no open handle");
    FUZZ_CHECK(bytes == document_text(), "the write does not start at the text's first byte");
    FUZZ_CHECK(count == text_length(), "the write covers %u bytes, not text_length %u",
               unsigned{count}, unsigned{text_length()});
    // Take a copy, as DOS would, so AddressSanitizer checks the whole range.
    static uint8_t copy[0x10000];
    // count is at most 0xFFFF, so the copy always fits.
    std::memcpy(copy, bytes, count);
    ++calls.writes;
}

void dos_close(int16_t handle) {
    FUZZ_CHECK(handle == first_handle && calls.open_handles == 1, "a close of no open handle");
    --calls.open_handles;
    ++calls.closes;
}
