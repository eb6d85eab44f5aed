// Start-up of the application module and its C entry for the launcher.
#include <wx/wx.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "appstate/appstate.h"
#include "audio/audio.h"
#include "elements/positioning.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/mywin.h"
#include "shell/startup.h"
#include "shell/workers.h"

void VandrelApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                                  wxEvent& event) const {
    try {
        wxApp::CallEventHandler(handler, functor, event);
    } catch (...) {
    }
}

void VandrelApp::ProcessPendingEvents() {
    for (;;) {
        try {
            wxApp::ProcessPendingEvents();
            return;
        } catch (...) {
            // the failing event is gone; go on with the others
        }
    }
}

namespace {

// The process's own arguments; the module is called without them.
std::vector<std::string> process_args() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (args.empty()) args.push_back("vandrel-presentation");
    return args;
}

// The path to open. The toolkit decodes its argument copies by the locale,
// which garbles a UTF-8 file name under the C locale; the process's own bytes
// are the file's name, so they are used unless the toolkit took options out.
std::string first_argument(const std::vector<std::string>& raw) {
    if (static_cast<size_t>(wxTheApp->argc) == raw.size() && raw.size() > 1) return raw[1];
    return wxTheApp->argv[1].utf8_string();
}

}  // namespace

namespace program {

void main() {
    const std::vector<std::string> args = process_args();
    // The deck to show opens while the toolkit and the window start.
    if (args.size() > 1) startup::open_ahead(args[1]);

    startup::choose_temp_folder();
    startup::make_temp_folder(g.temppath);
    startup::read_settings(startup::settings_path());

    std::optional<audio::Output> output;
    output.emplace();

    std::vector<std::string> copies = args;  // the toolkit may rearrange its copy
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());

    wxApp::SetInstance(new VandrelApp);
    if (!wxEntryStart(argc, argv.data())) {
        // wxEntryStart has cleaned up after itself
        throw std::runtime_error("Unable to initialise the GUI toolkit");
    }
    try {
        if (!wxTheApp->CallOnInit()) throw std::runtime_error("The GUI application did not start");
        std::string title = "Vandrel Presentation Version " + g.version + ". By Brannoc.";
        g.cl = new Mywin(nullptr, wxString::FromUTF8(title));
        if (wxTheApp->argc <= 1)
            g.cl->openscreen();
        else
            g.cl->edit_pres(first_argument(args));
        wxTheApp->OnRun();
    } catch (...) {
        // The launcher asks its question with an application object of its own.
        if (g.cl && wxTopLevelWindows.Find(g.cl)) delete g.cl;
        g.cl = g.frame = nullptr;
        positioning::stop_running();
        workers::wait_all();
        output.reset();
        wxEntryCleanup();
        throw;
    }
    g.cl = g.frame = nullptr;
    // Workers may still play sound: the output stays open until they end.
    // The positioning sounds stop at their next step (endit has asked them
    // already when the window closed).
    positioning::stop_running();
    workers::wait_all();
    output.reset();
    wxTheApp->OnExit();
    wxEntryCleanup();
}

}  // namespace program

extern "C" void vandrel_program_main() { program::main(); }
