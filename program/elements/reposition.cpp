// The reposition screen: a shape's place and size typed in inches.
#include <cmath>
#include <optional>

#include "appstate/appstate.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/a11y.h"
#include "shell/helpers.h"
#include "shell/mywin.h"

namespace {

void notice(const wxString& text, const wxString& caption) {
    wxMessageBox(text, caption, wxOK | wxICON_INFORMATION);
}

// A number of inches the document can hold as a length.
bool storable(double inches) {
    return std::isfinite(inches) &&
           std::fabs(inches) * static_cast<double>(pptx::EMU_PER_INCH) <= static_cast<double>(pptx::MAX_COORDINATE);
}

}  // namespace

void Mywin::reposition_shape(const wxString&) {
    const pptx::Shape shape = current_shape();
    // All four are read before the screen is built.
    const std::int64_t values[4] = {shape.left(), shape.top(), shape.width(), shape.height()};

    panel->Hide();
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel2, row);
    struct Field {
        const char* label;
        const char* name;
        wxTextCtrl*& field;
    } fields[] = {
        {"Left position.", "Left Position", left},
        {"Top position.", "Top Position", top},
        {"Width.", "Width.", width},
        {"Height.", "Height", height},
    };
    for (auto& f : fields) {
        add_to_row(row, new wxStaticText(p, wxID_ANY, f.label), 1);
        f.field = new wxTextCtrl(p, wxID_ANY);
        forget_on_destroy(f.field, f.field);
        a11y::set_name(f.field, f.name);
        add_to_row(row, f.field, 1);
    }
    auto* save = new wxButton(p, wxID_ANY, "Save.");
    save->Bind(wxEVT_BUTTON, &Mywin::save_position, this);
    add_to_row(row, save, 1);
    auto* cancel = new wxButton(p, wxID_ANY, "Cancel.");
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { cancel_reposition(&e); });
    add_to_row(row, cancel, 1);
    finish_screen(p, row);
    for (int i = 0; i < 4; ++i) fields[i].field->ChangeValue(float_text(pptx::Emu(values[i]).inches()));
    left->SetFocus();
    showpanel(p);
}

void Mywin::save_position(wxCommandEvent&) {
    if (!left || !top || !width || !height) return;
    std::optional<double> typed[4];
    wxTextCtrl* fields[4] = {left, top, width, height};
    for (int i = 0; i < 4; ++i) {
        typed[i] = parse_float(fields[i]->GetValue().utf8_string());
        if (!typed[i]) return;  // no number: the screen stays as it is, without a word
    }
    const double l = *typed[0], t = *typed[1], w = *typed[2], h = *typed[3];
    // A value the document cannot hold (infinite, undefined or too large) is as
    // invalid as one below its limit: all four are checked before any is written.
    const bool valid = l >= 0 && t >= 0 && w >= 1 && h >= 1 && storable(l) && storable(t) && storable(w) && storable(h);
    if (!valid) {
        notice("Invalid entries detected.", "Error!");
        return;
    }
    pptx::Shape shape = current_shape();
    const pptx::Length nl = pptx::Inches(l), nt = pptx::Inches(t), nw = pptx::Inches(w), nh = pptx::Inches(h);

    const pptx::Slide slide = g.prs->slides()[static_cast<std::size_t>(focused_slide())];
    for (const auto& other : pptx::list_shapes(slide)) {
        if (other == shape) continue;
        const std::int64_t ol = other.left(), ot = other.top();
        if (nl.emu() >= ol && nl.emu() <= ol + other.width() && nt.emu() >= ot && nt.emu() <= ot + other.height()) {
            notice("This shape may overflow with others.", "Warning!");
            break;
        }
    }
    try {
        shape.set_geometry(nl.emu(), nt.emu(), nw.emu(), nh.emu());
    } catch (const pptx::Error&) {
        // A group member whose group cannot take the place.
        notice("Invalid entries detected.", "Error!");
        return;
    }
    cancel_reposition();
}

void Mywin::cancel_reposition(wxCommandEvent*) { back_to_editor(true); }
