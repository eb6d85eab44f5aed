// The element context menu: built from the current shape, carried out by the
// entry chosen.
#include "elements/element_menu.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "appstate.h"
#include "pptx/geometry.h"
#include "shell/helpers.h"
#include "shell/mywin.h"
#include "shell/open_link.h"

namespace element_menu {

namespace {

// Builds the menu for the focused shape and carries out the entry picked from it. edit_element
// reads the shape, turns it into entries, shows their labels and passes the chosen entry to pm,
// which starts a screen, follows a link or moves the slide focus. The link address travels inside
// the entry and goes through decide_link before anything is opened. The focused rows of the slide
// and element lists are the shared state: current_shape reads them afresh at each call.
const char* const kLinkPrefix = "External link to ";

Entry link_entry(const std::string& address) {
    return Entry{Action::link, make({std::string(kLinkPrefix), address}).data, address};
}

Entry plain(Action action, const char* label) { return Entry{action, label, {}}; }

// "http:", "mailto:" ...: a letter, then letters, digits, "+", "-" or "." up to
// a colon. A single letter is a Windows drive, not a scheme.
std::string scheme_of(const std::string& address) {
    const auto colon = address.find(':');
    // A colon at index 0 leaves no scheme, and one at index 1 is a drive as in "C:\a.txt";
    // "mailto:x" has its colon at 6 and goes on.
    if (colon == std::string::npos || colon < 2) return {};
    if (!std::isalpha(static_cast<unsigned char>(address[0]))) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        // A slash before the colon ends up here, so "notes/a:b" has no scheme and counts as a file
        // path.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

// Works on the text alone, because std::filesystem on other platforms takes "C:\a.txt" for a
// relative name. The size test guards the three indexed characters; "C:a.txt" without a separator
// does not match, while a leading double backslash (a network share) does.
bool windows_absolute(const std::string& address) {
    return (address.size() >= 3 && std::isalpha(static_cast<unsigned char>(address[0])) && address[1] == ':' &&
            (address[2] == '\\' || address[2] == '/')) ||
           address.rfind("\\\\", 0) == 0;
}

}  // namespace

std::vector<Entry> entries(const pptx::Shape& shape) {
    std::vector<Entry> out{plain(Action::delete_shape, "Delete Shape."),
                           plain(Action::reposition, "Reposition Shape.")};
    // Only a link that leads out of the deck is followed; running a program
    // or jumping inside the deck is not this entry's business.
    const pptx::ClickAction click = shape.click_action();
    const auto& link = click.hyperlink();
    // The address is optional, so it is tested before the dereference below.
    if ((click.action() == pptx::PP_ACTION::HYPERLINK || click.action() == pptx::PP_ACTION::OPEN_FILE) &&
        link.is_external() && link.address())
        out.push_back(link_entry(*link.address()));
    if (shape.has_text_frame()) {
        out.push_back(plain(Action::text, "Text."));
        for (const auto& paragraph : shape.text_frame().paragraphs()) {
            // Entries follow the order of the runs and are not merged: a link spread over two runs
            // is offered twice.
            for (auto run : paragraph.runs()) {
                pptx::ActionSetting setting(run.get_or_add_rPr(), shape);
                switch (setting.action()) {
                    case pptx::PP_ACTION::PREVIOUS_SLIDE:
                        out.push_back(plain(Action::jump_previous, "Jump to previous slide."));
                        break;
                    case pptx::PP_ACTION::NEXT_SLIDE: out.push_back(plain(Action::jump_next, "Jump to next slide.")); break;
                    case pptx::PP_ACTION::FIRST_SLIDE:
                        out.push_back(plain(Action::jump_first, "Jump to first slide."));
                        break;
                    case pptx::PP_ACTION::LAST_SLIDE: out.push_back(plain(Action::jump_last, "Jump to last slide.")); break;
                    case pptx::PP_ACTION::HYPERLINK:
                        // A run link without an address, or into the deck, gets no entry.
                        if (setting.hyperlink().address() && setting.hyperlink().is_external())
                            out.push_back(link_entry(*setting.hyperlink().address()));
                        break;
                    default: break;
                }
            }
        }
    }
    if (shape.image()) out.push_back(plain(Action::show_image, "Show Image."));
    if (shape.has_chart()) out.push_back(plain(Action::chart, "Chart."));
    if (shape.has_audio()) out.push_back(plain(Action::play_audio, "Play Audio."));
    if (shape.has_table()) out.push_back(plain(Action::table, "Table."));
    return out;
}


LinkDecision decide_link(const std::string& address, const std::string& deck_folder) {
    // Tested before anything else, so that no later branch can return an address starting with
    // "-".
    if (address.empty() || address[0] == '-') return {LinkDecision::refuse, {}};
    const std::string scheme = scheme_of(address);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return {LinkDecision::open, address};
    // Must come before the path handling below, which on a non-Windows system would join
    // "C:\a.txt" to the deck's folder.
    if (!scheme.empty() || windows_absolute(address)) return {LinkDecision::ask, address};
    namespace fs = std::filesystem;
    // The char8_t cast makes the path read the bytes as UTF-8 rather than in the platform's narrow
    // encoding.
    const fs::path given(reinterpret_cast<const char8_t*>(address.c_str()));
    if (given.is_absolute()) return {LinkDecision::ask, address};
    const fs::path folder(reinterpret_cast<const char8_t*>(deck_folder.c_str()));
    // Normalising is purely textual and needs no existing file: "../a/./b.pdf" against "/decks"
    // becomes "/a/b.pdf". With an empty folder the result stays relative.
    const auto resolved = (folder / given).lexically_normal().u8string();
    return {LinkDecision::ask, std::string(resolved.begin(), resolved.end())};
}

}  // namespace element_menu

// Throws when nothing is focused or no deck is loaded, so callers need a handler. The element's
// row number is used directly as an index into list_shapes, so both must keep the same order; a
// row past the end throws from at().
pptx::Shape Mywin::current_shape() {
    const long slide = focused_slide();
    const long element = slideinfo ? slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;
    if (slide < 0 || element < 0 || !g.prs) throw std::runtime_error("no element is focused");
    auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]);
    return shapes.at(static_cast<std::size_t>(element));
}

void Mywin::edit_element(wxEvent&) {
    const long element =
        slideinfo ? slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;
    if (element < 0) {
        wxMessageBox("No shape was selected.", "Oops.", wxOK | wxICON_INFORMATION, this);
        return;
    }
    std::vector<element_menu::Entry> offered;
    try {
        const pptx::Shape shape = current_shape();
        // Leaves before entries runs, so such a placeholder gets no menu and its text runs stay
        // untouched.
        if (shape.name().find("Slide Number Placeholder ") != std::string::npos) return;
        offered = element_menu::entries(shape);
    } catch (...) {
        return;
    }
    std::vector<wxString> labels;
    // Labels keep the order of the offered entries, since the index chosen below picks from that
    // list.
    for (const auto& entry : offered) labels.push_back(wxString::FromUTF8(entry.label));
    const int chosen = choose_from_menu(labels);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < offered.size()) pm(offered[static_cast<std::size_t>(chosen)]);
}

void Mywin::pm(const element_menu::Entry& entry) {
    using element_menu::Action;
    const wxString label = wxString::FromUTF8(entry.label);
    try {
        // Every action but the four jumps returns from inside the switch; only the jumps reach the
        // code after it.
        switch (entry.action) {
            case Action::delete_shape: delete_shape(label); return;
            case Action::show_image: show_image(); return;
            case Action::play_audio: play_audio(); return;
            case Action::link: follow_link(entry.address); return;
            case Action::reposition: reposition_shape(label); return;
            case Action::text:
            case Action::table:
            case Action::chart: direct_edit(label); return;
            case Action::jump_last:
            case Action::jump_first:
            case Action::jump_next:
            case Action::jump_previous: break;
        }
        if (!slides) return;
        const long count = slides->GetItemCount();
        long target = -1;
        // With 5 slides the last is row 4. Jumping to the next from there gives 5, which the range
        // test below turns away.
        if (entry.action == Action::jump_last) target = count - 1;
        else if (entry.action == Action::jump_first) target = 0;
        else if (entry.action == Action::jump_next) target = focused_slide() + 1;
        else target = focused_slide() - 1;
        // Past either end nothing changes.
        if (target < 0 || target >= count) return;
        focus_and_select_slide(target);
        Refresh();
    } catch (...) {
        // A failed action ends without a word; the editor stays as it was.
    }
}

void Mywin::follow_link(const std::string& address) {
    std::string folder;
    // If the deck's path cannot be resolved, the folder stays empty and the link is still decided.
    try {
        folder = std::filesystem::absolute(std::filesystem::path(reinterpret_cast<const char8_t*>(g.path.c_str())))
                     .parent_path()
                     .string();
    } catch (...) {
    }
    const auto decision = element_menu::decide_link(address, folder);
    if (decision.kind == element_menu::LinkDecision::refuse) return;
    if (decision.kind == element_menu::LinkDecision::ask) {
        const wxString question = wxString::FromUTF8("This link opens " + decision.target +
                                                     " outside the presentation. Do you want to open it?");
        // "No" is the default button, and any answer other than "Yes" leaves the link unopened.
        if (wxMessageBox(question, "Warning!", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES) return;
    }
    // Opens the decided target, the same text the question showed, not the raw address from the
    // deck.
    links::open(decision.target);
}
