/*
 * Runs the viewer in a scratch folder through the screen model and hands back its screens and
 * files as a DosRun, the form the emulator runs give.
 */
#include "model_run.h"

#include "support/posix_fixtures.h"
#include "posix/posix_dos_services.h"

DosRun run_in_model(const std::vector<uint8_t>& image, const std::vector<Key>& keys,
                    const std::string& banner_text, const DosFiles& files_before) {
    DosRun run;
    TempDir folder;
    write_dos_files(folder.path(), files_before);
    ViewerRun viewer;
    {
        ScopedCwd in_folder(folder.path());
        // The print prompt goes through DOS to the console, which is the screen.
        set_output_is_console(true);
        viewer = run_viewer_with(image, keys, banner_text);
        set_output_is_console(false);
    }
    run.frames = viewer.frames;
    run.final_screen = viewer.final_screen;
    // Set without a check: returning from run_viewer_with counts as the end.
    run.ended = true;
    run.files = dos_files_in(folder.path());
    return run;
}
