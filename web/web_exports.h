// How the web viewer's module names what it gives to and takes from the
// page's script.
#pragma once
#include <stdint.h>

#define PAGINA_EXPORT(name) extern "C" __attribute__((export_name(name)))
#define PAGINA_IMPORT(name) extern "C" __attribute__((import_module("pagina"), import_name(name)))
