// Settings of the operating system services on POSIX.
#pragma once

// Whether standard output is the terminal the screen model is shown on. When
// it is, the write-string service goes through the model's teletype, so the
// model stays the truth of the screen; otherwise the bytes go to standard
// output unchanged and the screen is untouched.
void set_output_is_console(bool on_console);
