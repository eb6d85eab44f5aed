// Stand-ins for the application module, one behaviour per build (FAKE_KIND).
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "appstate/appstate.h"
#include "errorreport/errorreport.h"

#define ENTRY extern "C" __attribute__((visibility("default"))) void vandrel_program_main()

#if FAKE_KIND == 1
// Start-up fails, as when the audio output cannot be opened.
ENTRY { throw std::runtime_error("The audio output could not be opened."); }
#elif FAKE_KIND == 2
ENTRY { throw 7; }
#elif FAKE_KIND == 3
// A normal run: notes what the launcher had prepared before calling.
ENTRY {
    if (const char* mark = std::getenv("VANDREL_FAKE_MARK")) {
        if (FILE* f = std::fopen(mark, "w")) {
            std::fprintf(f, "log=%s\nversion=%s\n", g.log ? g.log->endpoint().c_str() : "(none)",
                         g.version.c_str());
            std::fclose(f);
        }
    }
}
#elif FAKE_KIND == 5
// Like the real module: the toolkit was started and cleaned up again before
// the failure left main, so the launcher must start it afresh.
#include <wx/app.h>
#include <wx/init.h>
ENTRY {
    static char name[] = "fake";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp);
    if (wxEntryStart(argc, argv)) wxEntryCleanup();
    throw std::runtime_error("The main window could not be created.");
}
#elif FAKE_KIND == 4
// No entry at all.
extern "C" __attribute__((visibility("default"))) int vandrel_something_else() { return 0; }
#endif
