// pagina-build --view: the viewer made, shown in this terminal at once.
#pragma once
#include <cstdint>
#include <vector>

// Starts the program in this terminal and waits for it, as a shell would:
// Ctrl+C and Ctrl+\ are the viewer's, and a signal that would end the
// builder (SIGTERM, SIGHUP, SIGINT, SIGQUIT sent to it alone) is passed on
// to the viewer, which is waited for; the builder then ends by that same
// signal. Gives the viewer's exit status (128 + the signal that ended it).
// The messages printed before are said again once the viewer is gone.
int view(const std::vector<uint8_t>& program);
