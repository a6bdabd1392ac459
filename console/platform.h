// What every build of the viewer supplies to the core, chosen at link
// time: the seven console services (console.h), the five operating system
// services that printing uses (dos_services.h) and the banner. The
// terminal, DOS, web and Windows builds each define all of them; so do the
// tests' scripted console and the fuzz targets.
#pragma once
#include <stdint.h>

#include "console/console.h"
#include "console/dos_services.h"

// The 80-byte header row, fixed when the deliverable is built.
const uint8_t* banner();
