// The five operating system services that printing uses: write a
// "$"-terminated string to standard output, create, open for reading and
// writing, write and close. Each build links one implementation.
#pragma once
#include <stdint.h>

// No file: what create and open give when they fail.
constexpr int16_t no_handle = -1;

// Writes the bytes before the first '$' to standard output.
void dos_write_string(const char* text);
// Makes a new file or empties an existing one; opens a device by its name.
int16_t dos_create(const char* name);
// Opens an existing file or device for reading and writing; nothing is emptied.
int16_t dos_open(const char* name);
// Writes count bytes; the result is not looked at by the viewer.
void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count);
void dos_close(int16_t handle);
