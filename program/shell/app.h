// The GUI application object of the module.
#pragma once

#include <wx/app.h>

class VandrelApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // Every event handler runs through here, in modal loops too: a failing
    // handler ends without a message and the program goes on.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                          wxEvent& event) const override;
    // Deferred calls (CallAfter) do not pass through CallEventHandler: a
    // failing one ends quietly and the rest still run.
    void ProcessPendingEvents() override;
    // A failure that escapes dispatch elsewhere ends quietly too.
    bool OnExceptionInMainLoop() override { return true; }
};
