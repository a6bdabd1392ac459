#include "model_run.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "terminal/posix_dos_services.h"
#include "dos_program.h"

namespace fs = std::filesystem;

DosRun run_in_model(const std::vector<uint8_t>& image, const std::vector<Key>& keys,
                    const std::string& banner_text, const DosFiles& files_before) {
    DosRun run;
    std::string pattern = (fs::temp_directory_path() / "pagina-model-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        run.failure = "cannot make a folder for the model's files";
        return run;
    }
    const fs::path folder = pattern;
    for (const auto& [name, bytes] : files_before) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    // The print prompt goes through DOS to the console, which is the screen.
    set_output_is_console(true);
    ViewerRun viewer = run_viewer_with(image, keys, banner_text);
    set_output_is_console(false);
    fs::current_path(before);

    run.frames = viewer.frames;
    run.final_screen = viewer.final_screen;
    run.ended = true;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            run.files[upper_case(entry.path().filename().string())] =
                read_file_bytes(entry.path().string());
        }
    }
    fs::remove_all(folder);
    return run;
}
