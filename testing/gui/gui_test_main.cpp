// main() for GUI test binaries: the binary owns the wx application object.
#include "gui_test.h"

#include <gtest/gtest.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

namespace guitest {

// The body runs before the clock is checked, so even pump(0) makes one full pass.
void pump(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
        wxYield();
        wxMilliSleep(5);
    } while (std::chrono::steady_clock::now() < until);
}

bool pump_until(const std::function<bool()>& done, int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        // Asked once more at the deadline, so a condition met since the loop's own check still
        // counts.
        if (std::chrono::steady_clock::now() >= until) return done();
        pump(10);
    }
    return true;
}

}  // namespace guitest

namespace {
class TestApp : public wxApp {
public:
    // Skips wxApp::OnInit, which would parse the command line and reject options it does not know.
    bool OnInit() override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Set before wxEntryStart, which uses this instance; wxEntryCleanup deletes it.
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) return 2;
    wxTheApp->CallOnInit();
    // A loop object lets Yield/Pending work outside MainLoop.
    wxEventLoopBase* loop = wxTheApp->GetTraits()->CreateEventLoop();
    wxEventLoopBase::SetActive(loop);
    int rc = RUN_ALL_TESTS();
    // Cleared before the delete, so wx never holds a dangling active loop.
    wxEventLoopBase::SetActive(nullptr);
    delete loop;
    wxEntryCleanup();
    return rc;
}
