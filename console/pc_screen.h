// The PC's text screen, in one place: 80 columns by 25 rows of character
// cells. The core lays its rows out from these two numbers (display.h), the
// screen model holds that many cells, and what is written outside C++ reads
// them from this file: CMake (console/pc_screen.cmake) for the DOS launcher
// and the web page, tools/screen_to_png.py and run.sh. Keep each in the form
// `constexpr int NAME = NUMBER;`.
#pragma once

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
