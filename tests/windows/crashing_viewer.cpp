// A test program: the Windows viewer's console layer, taken as the viewer
// takes it, then a crash (a write through a null pointer). What the
// console's state is afterwards shows what the crash handler put back.
#include <windows.h>

#include "console/platform.h"
#include "windows/windows_console.h"

const uint8_t* banner() {
    static const uint8_t none[80] = {};
    return none;
}

extern "C" void pagina_windows_start() {
    if (!open_windows_console()) ExitProcess(1);
    update_windows_console();
    Sleep(300);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    ExitProcess(0);
}
