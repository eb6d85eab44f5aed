// The one shared-state object of the process, used by the launcher and the
// application module alike. It lives in its own shared library so that both
// see the same object.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#define APPSTATE_API __declspec(dllexport)
#else
#define APPSTATE_API __attribute__((visibility("default")))
#endif

namespace pptx { class Presentation; }
namespace errorreport { class ErrorLog; }
class Mywin;

struct AppState {
    std::string version;            // shown in the title, sent with reports
    std::string temppath;           // temp folder; every file in it goes at exit
    bool summary = false;           // elements list shows kinds instead of text
    std::atomic<double> volume{0.5};  // default playback volume, read by workers too
    // Label and preset-geometry name of each auto shape the chooser offers.
    std::vector<std::pair<std::string, std::string>> shapes;
    int portable = 0;
    errorreport::ErrorLog* log = nullptr;  // owned by the launcher
    Mywin* frame = nullptr;
    Mywin* cl = nullptr;
    std::shared_ptr<pptx::Presentation> prs;
    std::string path;

    AppState();
};

// The C name lets the launcher find the object after loading the module by hand.
extern "C" APPSTATE_API AppState vandrel_appstate;

// Everyone else spells it `g`.
inline AppState& g = vandrel_appstate;

// The program's own cache folder (created on demand by the caller), used as the
// default temp folder: ~/.cache/vandrel-presentation on Linux.
APPSTATE_API std::string default_temp_folder();

// Creates the folders above the default temp folder, which a first run may
// not find (~/.cache, %LOCALAPPDATA%\Vandrel Presentation), so that start-up
// can create the folder itself. Failures are ignored.
APPSTATE_API void make_default_temp_parents();
