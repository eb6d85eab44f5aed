#include "shell/open_link.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <initializer_list>
#include <vector>

#ifdef __WXGTK__
#include <glib.h>
#endif

namespace links {

namespace {

Opener& current() {
    static Opener opener;
    return opener;
}

#ifdef __WXGTK__
// The child is reaped by GLib and its output goes nowhere; the call does not
// wait for the handler.
bool spawn(std::initializer_list<const char*> args) {
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    const bool started = g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return started;
}
#endif

}  // namespace

bool open_with_desktop(const std::string& target) {
#ifdef __WXGTK__
    return spawn({"xdg-open", target.c_str()}) || spawn({"gio", "open", target.c_str()});
#else
    // The toolkit's own error box would say more than the program does.
    wxLogNull quiet;
    const wxString t = wxString::FromUTF8(target);
    return t.Find("://") != wxNOT_FOUND || t.StartsWith("mailto:") ? wxLaunchDefaultBrowser(t)
                                                                   : wxLaunchDefaultApplication(t);
#endif
}

void set_opener(Opener opener) { current() = std::move(opener); }

bool open(const std::string& target) {
    if (current()) return current()(target);
    return open_with_desktop(target);
}

}  // namespace links
