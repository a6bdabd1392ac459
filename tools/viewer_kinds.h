// The kinds of viewer, one row each, and the rule for a DOS program's
// name: what pagina-build (output_kinds.cpp) and CMake (viewer_kinds.cmake:
// pagina_add_viewer, find_package(Pagina), the shipped viewers) both know
// of them. A new kind is a new row here and its row in output_kinds.cpp.
//
// CMake reads this file as text: the members of ViewerKind one a line,
// each row on one line in their order, every field a quoted string (no
// '"', ';', '[', ']' or '\' in it) or true or false, and each rule of the
// DOS name a constexpr line.
#pragma once

#include <cstddef>

struct ViewerKind {
    const char* component;       // find_package(Pagina COMPONENTS Web); its upper case names the kind (Pagina_WEB_STUB)
    const char* keyword;         // pagina_add_viewer's; empty for the kind made when none is given, the first
    const char* option;          // pagina-build's, which chooses the kind whatever the output's name
    const char* extensions;      // an output named so is of this kind (any case); space-separated
    const char* stub_keyword;    // pagina_add_viewer's keyword for a stub of this kind
    const char* stub_option;     // pagina-build's option for it
    const char* what;            // "DOS viewer": in messages and the help
    const char* stub_target;     // the CMake target that makes the stub in this project
    const char* stub_variable;   // the CMake variable that holds that stub's path
    const char* installed_stub;  // the stub's name in PREFIX/lib/pagina
    const char* default_name;    // the output pagina_add_viewer makes without OUTPUT: <target> is the target's name;
                                 // 8.3 is the DOS name made from it, and pagina-build warns of an output named otherwise
    bool takes_title;            // pagina-build's --title, pagina_add_viewer's TITLE
};

// clang-format off
constexpr ViewerKind viewer_kinds[] = {
    {"Terminal", "", "--terminal", "", "STUB", "--stub", "terminal viewer", "pagina_shipped_stub", "PAGINA_SHIPPED_STUB", "pagina-viewer-stub", "<target>", false},
    {"DOS", "DOS", "--dos", ".com", "DOS_STUB", "--dos-stub", "DOS viewer", "pagina_dos_stub", "PAGINA_DOS_STUB", "pagina-dos-stub.bin", "8.3", false},
    {"Web", "WEB", "--html", ".html .htm", "WEB_STUB", "--web-stub", "web viewer", "pagina_web_stub", "PAGINA_WEB_STUB", "pagina-web-stub.html", "<target>.html", true},
    {"Windows", "WINDOWS", "--windows", ".exe", "WINDOWS_STUB", "--windows-stub", "Windows viewer", "pagina_windows_stub", "PAGINA_WINDOWS_STUB", "pagina-windows-stub.exe", "<target>.EXE", false},
};
// clang-format on

// DOS runs a program by a name of 1 to dos_stem_length of these characters
// (lower case letters are taken as upper case), a dot and dos_extension,
// unless the name before the dot is a device's: DOS opens the device
// instead, whatever the extension. Bytes above 127 are left out: what they
// are depends on the code page, and a host's file name holds them as UTF-8.
// pagina_add_viewer makes such a name from a target's name: without an
// ending of one of dos_ending_marks and the extension (guide_com), in upper
// case, without the characters DOS refuses, cut to dos_stem_length.
constexpr char dos_name_characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
constexpr size_t dos_stem_length = 8;
constexpr char dos_extension[] = "COM";
constexpr char dos_ending_marks[] = "-_.";
constexpr char dos_device_names[] = "AUX CLOCK$ COM1 COM2 COM3 COM4 CON LPT1 LPT2 LPT3 NUL PRN";
