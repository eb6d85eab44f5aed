#include "elements/extraction.h"

#include <wx/weakref.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "appstate.h"
#include "pptx/geometry.h"
#include "shell/a11y.h"
#include "shell/workers.h"

namespace embedded_audio {

std::string member_name(const std::string& target_ref) {
    const std::string joined = "ppt/slides/" + target_ref;
    std::vector<std::string> kept;
    std::string segment;
    auto flush = [&] {
        if (segment.empty() || segment == ".") {
        } else if (segment == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else {
            kept.push_back(segment);
        }
        segment.clear();
    };
    for (char c : joined) {
        if (c == '/' || c == '\\')
            flush();
        else
            segment += c;
    }
    flush();
    std::string out;
    for (const auto& s : kept) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

std::string file_name(const std::string& member) {
    auto slash = member.rfind('/');
    std::string name = slash == std::string::npos ? member : member.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return name;
}

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct MemberCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

void extract(const std::string& deck, const std::optional<std::string>& target_ref,
             const std::string& temp_folder, ExtractionState& state) {
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(deck.c_str(), ZIP_RDONLY, &err));
    if (!archive) return;
    if (!target_ref) return;
    const std::string member = member_name(*target_ref);

    std::unique_ptr<zip_file_t, MemberCloser> file(zip_fopen(archive.get(), member.c_str(), 0));
    if (!file) return;
    state.pro.store(20, std::memory_order_release);

    std::vector<char> bytes;
    char buffer[64 * 1024];
    for (;;) {
        zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) return;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    file.reset();
    archive.reset();
    state.pro.store(50, std::memory_order_release);

    // The name comes from the document: only its last component is used, so
    // the file lands in the temp folder and nowhere else.
    const std::string name = file_name(member);
    if (name.empty()) return;
    const auto target = std::filesystem::path(temp_folder) / name;
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) return;
    }
    // Named only once written in full: a failed write plays nothing stale.
    state.filename = name;
}

}  // namespace

void openfile(const std::string& deck, const std::optional<std::string>& target_ref,
              const std::string& temp_folder, const std::shared_ptr<ExtractionState>& state) {
    try {
        extract(deck, target_ref, temp_folder, *state);
    } catch (...) {
    }
    // Releases `filename` to the GUI thread, which reads it after seeing 101.
    state->pro.store(101, std::memory_order_release);
}

}  // namespace embedded_audio

namespace {

// The sound reference of the focused element, read on the GUI thread.
std::optional<std::string> current_audio_ref(Mywin& win) {
    try {
        if (!win.slideinfo || !g.prs) return std::nullopt;
        long element = win.slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        long slide = win.focused_slide();
        if (element < 0 || slide < 0) return std::nullopt;
        auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]);
        auto audio = shapes.at(static_cast<std::size_t>(element)).get_audio();
        if (audio.empty()) return std::nullopt;
        return audio.front().target_ref;
    } catch (...) {
        return std::nullopt;
    }
}

// Ticks only while its window lives: a main window closed during an
// extraction leaves no timer calling into it.
class ExtractionTimer : public wxTimer {
public:
    explicit ExtractionTimer(Mywin* owner) : wxTimer(owner), owner_(owner) {}
    void Notify() override {
        if (!owner_) {
            Stop();
            return;
        }
        wxTimer::Notify();
    }

private:
    wxWeakRef<Mywin> owner_;
};

}  // namespace

void Mywin::play_audio() {
    if (panel) panel->Hide();
    wxBoxSizer* row = nullptr;
    wxPanel* screen = make_screen_panel(panel2, row);
    add_to_row(row, new wxStaticText(screen, wxID_ANY, "Extracting sound."), 1);
    progress = new wxGauge(screen, wxID_ANY, 100);
    a11y::set_name(progress, "Extracting File.");
    progress->SetValue(0);
#ifdef __WXGTK__
    // A GTK progress bar takes no focus by itself: the keys (and the screen
    // reader) would stay with the hidden editor's list.
    gtk_widget_set_can_focus(progress->GetHandle(), TRUE);
#endif
    add_to_row(row, progress, 1);
    finish_screen(screen, row);
    progress->SetFocus();
    showpanel(screen);

    // A fresh state per request: nothing a finished request's worker could
    // still hold is shared with this one.
    extraction = std::make_shared<ExtractionState>();

    if (timer) {
        Unbind(wxEVT_TIMER, &Mywin::checkfile, this, timer->GetId());
        delete timer;  // stopped by the tick that ended its request
    }
    timer = new ExtractionTimer(this);
    Bind(wxEVT_TIMER, &Mywin::checkfile, this, timer->GetId());
    timer->Start(500);

    std::string deck = g.path;
    std::string temp = g.temppath;
    std::optional<std::string> ref = current_audio_ref(*this);
    auto state = extraction;
    workers::start([deck = std::move(deck), ref = std::move(ref), temp = std::move(temp), state] {
        embedded_audio::openfile(deck, ref, temp, state);
    });
}

void Mywin::checkfile(wxTimerEvent&) {
    auto state = extraction;
    const int pro = state->pro.load(std::memory_order_acquire);
    if (pro != 101) {
        if (progress) progress->SetValue(std::clamp(pro, 0, 100));
        return;
    }
    // Stopped first: the message box below runs a loop of its own.
    if (timer) timer->Stop();
    progress = nullptr;
    destroy_slot(panel2);
    if (panel) {
        showpanel(panel);
        install_editor_keys();
    }
    if (slideinfo) slideinfo->SetFocus();

    bool playing = false;
    if (state->filename) {
        try {
            const auto file = std::filesystem::path(g.temppath) / *state->filename;
            handle = audio::Stream::open(file.string());
            handle->set_volume(g.volume.load());
            handle->play();
            playing = true;
        } catch (...) {
        }
    }
    if (!playing)
        wxMessageBox("the file does not seem to be playable.", "Error!", wxOK | wxICON_INFORMATION,
                     this);
}
