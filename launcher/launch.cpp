#include "launcher/launch.h"

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/init.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "appstate/appstate.h"
#include "errorreport/errorreport.h"
#include "errorreport/report_question.h"
#include "launcher/throw_trace.h"
#include "shell/entry.h"

namespace launcher {
namespace {

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void* load(const std::filesystem::path& path) {
    // An absolute path: the loader searches nothing, whatever the environment says.
    void* h = dlopen(std::filesystem::absolute(path).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        const char* why = dlerror();
        throw LoadError(why ? why : (path.string() + ": cannot be loaded"));
    }
    return h;
}

void* symbol(void* handle, const char* name, const std::filesystem::path& from) {
    dlerror();
    void* s = dlsym(handle, name);
    if (!s) {
        const char* why = dlerror();
        throw LoadError(why ? why : (from.string() + ": " + name + " not found"));
    }
    return s;
}

// The question needs an application object; main may have made one already.
// Returns whether the toolkit can show a box; `created` tells the caller to
// clean up the one made here.
bool ensure_gui(int argc, char** argv, bool& created) {
    created = false;
    if (wxTheApp) return true;
    try {
        static char name[] = "vandrel-presentation";
        static char* fallback[] = {name, nullptr};
        int n = argc > 0 && argv ? argc : 1;
        char** args = argc > 0 && argv ? argv : fallback;
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(n, args)) return false;  // it has cleaned up after itself
        created = true;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

LaunchPaths paths_beside_executable() {
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return {dir / "libappstate.so", dir / "libprogram.so"};
}

int launch(int argc, char** argv, const std::optional<LaunchPaths>& given) {
    errorreport::set_throw_site_source(&throw_site_frames);
    errorreport::ErrorLog* log = nullptr;
    std::string message, detail;
    try {
        LaunchPaths paths = given ? *given : paths_beside_executable();
        void* state_lib = load(paths.appstate);
        auto* state = static_cast<AppState*>(symbol(state_lib, "vandrel_appstate", paths.appstate));
        // Lives until the process ends: the module reaches it through the
        // shared state for as long as it runs.
        log = new errorreport::ErrorLog(errorreport::configured_endpoint(), "Vandrel Presentation",
                                        state->version);
        state->log = log;
        void* program_lib = load(paths.program);
        auto entry = reinterpret_cast<void (*)()>(symbol(program_lib, VANDREL_PROGRAM_ENTRY, paths.program));
        entry();
        return 0;
    } catch (...) {
        message = errorreport::current_exception_message();
        detail = errorreport::describe_current_exception();
    }

    std::cout << message << std::endl;
    bool created = false;
    if (ensure_gui(argc, argv, created)) {
        errorreport::ask_error_report(log, detail);
        if (created) wxEntryCleanup();
    } else {
        // No display: the failure is still recorded for a later report.
        errorreport::record_failure(detail);
    }
    return 1;
}

}  // namespace launcher
