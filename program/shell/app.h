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
};
