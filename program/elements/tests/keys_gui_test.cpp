// Keys as the user gives them, in a real window: Escape leaves every
// sub-screen and chooser exactly as its own way back does and does nothing in
// the presentation editor; Return on an empty elements list answers as the
// menu key does.
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/uiaction.h>

#include <functional>

#include "decks.h"
#include "editor_fixture.h"
#include "popup_menus.h"

namespace {

// English Metric Units, the length unit of raw shape XML; the picture's left edge at 5 * kInch is
// 4572000.
constexpr std::int64_t kInch = 914400;

// Encodes a blank 8 by 6 image in memory. SaveFile needs a registered PNG handler, so the handlers
// are set up first if none is there.
std::string png_bytes() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    wxImage image(8, 6);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

class Keys : public fixture::Editor {
protected:
    // One slide with a text box, a table, a chart and a picture.
    void SetUp() override {
        Editor::SetUp();
        {
            // The inner block ends the Presentation's life once it is saved; the steps after it
            // edit the saved file itself.
            pptx::Presentation prs;
            auto slide = prs.slides().add_slide(support::blank_layout(prs));
            // Removes what the layout brought along, leaving just the shapes added here. Their
            // names are what row_of looks up later.
            for (auto& ph : slide.placeholders()) ph.delete_shape();
            auto words = slide.shapes().add_textbox(pptx::Inches(1), pptx::Inches(1), pptx::Inches(2), pptx::Inches(1));
            words.set_name("Words");
            words.set_text("hello");
            slide.shapes().add_table(2, 2, pptx::Inches(4), pptx::Inches(1), pptx::Inches(2), pptx::Inches(1)).set_name("Grid");
            pptx::CategoryChartData data;
            data.add_category("Q1");
            data.add_series("Sales", std::vector<std::string>{"1"});
            slide.shapes()
                .add_chart(pptx::XL_CHART_TYPE::BAR_CLUSTERED, pptx::Inches(1), pptx::Inches(3), pptx::Inches(3),
                           pptx::Inches(3), data, {})
                .set_name("Chart");
            prs.save(deck.string());
        }
        decks::add_part(deck, "ppt/media/picture.png", "image/png", png_bytes());
        // The order matters: the relationship points at the part just added, and the id it returns
        // goes into the picture's r:embed. The deck is opened only when all of this is in the
        // file.
        const std::string rid = decks::add_rel(deck, 1, "image", "../media/picture.png");
        decks::add_shape(deck, 1, decks::pic(40, "Picture", "r:embed=\"" + rid + "\"", decks::box(5 * kInch, 4 * kInch, kInch, kInch)));
        open(deck);
    }

    // Looks at direct children only and compares the whole label, final full stop included; null
    // when no button matches.
    static wxButton* button_of(wxWindow* panel, const char* label) {
        for (wxWindow* child : panel->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label) return b;
        return nullptr;
    }

    // Index of the first shape with this name on the first slide, or -1. The tests pass it to
    // focus as the row.
    long row_of(const std::string& name) {
        auto shapes = pptx::list_shapes(g.prs->slides()[0]);
        for (std::size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].name() == name) return static_cast<long>(i);
        return -1;
    }

    // Without a window manager the keyboard follows the pointer, and the
    // window moves as each screen fits it.
    void point_at_window() {
        wxUIActionSimulator().MouseMove(win->GetScreenRect().GetPosition() + wxPoint(30, 30));
        guitest::pump_until([&] { return win->IsActive(); }, 2000);
    }
    // A key pressed on the keyboard.
    void key(int code) {
        // The simulated key goes through the windowing system to whatever has the keyboard, so the
        // window is made active first; the pump afterwards gives the event time to arrive and be
        // handled.
        point_at_window();
        wxUIActionSimulator().Char(code);
        guitest::pump(150);
    }

    // What a return leaves behind.
    struct Back {
        bool sub_screen, chart_screen, editor_shown, in_elements, in_slides, editor_keys;
        long element_row;
        // Memberwise equality lets a test compare two ways back in one check.
        bool operator==(const Back&) const = default;
    };
    Back back() {
        point_at_window();
        // Focus may settle late. If neither list gets it in time, both focus flags simply come out
        // false.
        guitest::pump_until([&] { return has_focus(win->slideinfo) || has_focus(win->slides); });
        const wxAcceleratorTable* keys = win->GetAcceleratorTable();
        // A made-up Ctrl+S is only looked up in the accelerator table and never sent, so nothing
        // is saved. Finding editor_ids[5] shows that the editor's own shortcuts are in force
        // again.
        wxKeyEvent ctrl_s(wxEVT_KEY_DOWN);
        ctrl_s.m_keyCode = 'S';
        ctrl_s.m_controlDown = true;
        // Positional, so the order must match the fields of Back. The last value is the focused
        // row, or -1 when there is none.
        return {win->panel2 != nullptr,
                win->panel3 != nullptr,
                win->panel->IsShown(),
                has_focus(win->slideinfo),
                has_focus(win->slides),
                keys && keys->GetCommand(ctrl_s) == win->editor_ids[5],
                win->slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED)};
    }
};

// Opens every screen twice from the same element, leaves it once by Escape and once by its button,
// and compares the two Back records.
TEST_F(Keys, EscapeOnEachScreenReturnsWhereItsWayBackDoes) {
    struct Screen {
        const char* name;
        const char* element;  // focused before it opens
        std::function<void()> open;
        const char* way_back;
        bool chart_screen;  // the button is on the chart information screen
    };
    wxCommandEvent none;
    const Screen screens[] = {
        {"slide-layout chooser", "Words", [&] { win->addslide(none); }, "Close.", false},
        {"shape-type chooser", "Words", [&] { win->addshape(); }, "Close.", false},
        {"new-chart screen", "Words", [&] { win->addchart(); }, "Close.", false},
        {"chart information of a new chart", "Words", [&] { win->addchart(); win->makechart(); },
         "Close without saving.", true},
        {"chart information of the slide's chart", "Chart", [&] { win->direct_edit("Chart."); },
         "Close without saving.", true},
        {"text editor", "Words", [&] { win->direct_edit("Text."); }, "Close.", false},
        {"reposition screen", "Grid", [&] { win->reposition_shape("Reposition Shape."); }, "Cancel.", false},
        {"image viewer", "Picture", [&] { win->show_image(); }, "Close.", false},
        {"table editor", "Grid", [&] { win->direct_edit("Table."); }, "Close.", false},
    };
    // Counted before any screen opens, so a chart or shape left behind by either way out shows up
    // as a different number.
    const std::size_t shapes = pptx::list_shapes(g.prs->slides()[0]).size();
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        auto open_screen = [&] {
            focus(0, row_of(s.element));
            s.open();
            guitest::pump(50);
        };
        open_screen();
        wxPanel* screen = s.chart_screen ? win->panel3 : win->panel2;
        // Without these two checks a screen that never opened would count as one that Escape had
        // closed.
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(button_of(screen, s.way_back), nullptr);
        key(WXK_ESCAPE);
        EXPECT_TRUE(guitest::pump_until([&] { return !win->panel2 && !win->panel3; }, 3000));
        const Back by_escape = back();

        open_screen();
        // Fetched again because the panel of the first opening is gone.
        screen = s.chart_screen ? win->panel3 : win->panel2;
        wxButton* button = button_of(screen, s.way_back);
        ASSERT_NE(button, nullptr);
        // The press is handed straight to the button's handlers, so it depends on neither pointer
        // nor focus; the event object is set as a real click would set it.
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        button->ProcessWindowEvent(press);
        guitest::pump(50);
        const Back by_button = back();

        EXPECT_EQ(by_escape, by_button);
        // Equality alone would also hold if both ways went equally wrong, so the expected state is
        // checked as well.
        EXPECT_FALSE(by_escape.sub_screen || by_escape.chart_screen);
        EXPECT_TRUE(by_escape.editor_shown);
        EXPECT_EQ(pptx::list_shapes(g.prs->slides()[0]).size(), shapes) << "Escape changed the slide";
    }
    EXPECT_TRUE(messages.shown.empty());

    // In the presentation editor itself Escape does nothing.
    focus(0, row_of("Grid"));
    win->slideinfo->SetFocus();
    guitest::pump(50);
    const Back before = back();
    key(WXK_ESCAPE);
    EXPECT_EQ(back(), before);
    EXPECT_TRUE(messages.shown.empty());
}

// The cases build on one another: the second clears the current row the first one set, and the
// last deletes all shapes, so it has to stay last.
TEST_F(Keys, ReturnWithoutACurrentElementSaysNoShapeWasSelected) {
    guitest::PopupAnswers popups(win);  // dismisses every menu
    struct Case {
        const char* what;
        std::function<void()> make;
        bool menu;
    } cases[] = {
        {"a current row", [&] { focus(0, 0); }, true},
        {"rows but none current", [&] { win->slideinfo->SetItemState(0, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED); },
         false},
        {"an empty list",
         [&] {
             for (auto& shape : pptx::list_shapes(g.prs->slides()[0])) shape.delete_shape();
             win->edit_slide();
             // A fatal check inside a lambda leaves only the lambda; the case itself would still
             // go on.
             ASSERT_EQ(win->slideinfo->GetItemCount(), 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the counts below belong to this Return alone.
        messages.shown.clear();
        popups.menus.clear();
        c.make();
        win->slideinfo->SetFocus();
        guitest::pump(50);
        key(WXK_RETURN);
        // Waits for either answer, a menu or a message; if neither comes, the checks below fail.
        guitest::pump_until([&] { return !messages.shown.empty() || !popups.menus.empty(); }, 3000);
        EXPECT_EQ(popups.menus.size(), c.menu ? 1u : 0u);
        if (c.menu) {
            EXPECT_TRUE(messages.shown.empty());
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "No shape was selected.");
        EXPECT_EQ(messages.shown[0].caption, "Oops.");
    }
}

}  // namespace
