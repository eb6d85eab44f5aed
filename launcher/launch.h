// The launcher's work, callable in-process: loads the shared state and the
// application module by hand, prepares the error reporter, calls the module's
// entry, and on any failure asks whether to send an error report.
#pragma once

#include <filesystem>
#include <optional>

namespace launcher {

struct LaunchPaths {
    std::filesystem::path appstate;  // libappstate.so
    std::filesystem::path program;   // libprogram.so
};

// The two libraries beside the running executable, found through
// /proc/self/exe so that no environment variable changes what gets loaded.
LaunchPaths paths_beside_executable();

// Returns 0 when the module's entry returned, else 1 after the failure path.
// Without `paths` they are found beside the executable (inside the guard).
// argc/argv only reach the GUI toolkit when the failure path must start it.
int launch(int argc, char** argv, const std::optional<LaunchPaths>& paths = std::nullopt);

}  // namespace launcher
