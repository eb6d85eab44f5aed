// The element actions in a real editor: deleting, the reposition screen, the
// text editor and the image viewer, on decks written to disk and read back.
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/statbmp.h>

#include <pugixml.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

#include "decks.h"
#include "editor_fixture.h"
#include "elements/element_menu.h"
#include "shell/helpers.h"

namespace {

namespace fs = std::filesystem;
// Lengths in the document are whole EMU, 914400 to the inch. Halves and thirds of an inch stay
// exact integers, so expected values can be compared without a tolerance.
constexpr std::int64_t kInch = 914400;

// Shared ground for the suites below. The helpers drive the window through its own methods and
// events, and the tests then look at three things: the controls on screen, the message boxes
// recorded in `messages`, and the presentation itself, in memory or read back from a saved file.
class Actions : public fixture::Editor {
protected:
    // The control of that class whose label (or name) is `text`, on `panel`.
    template <class T>
    T* control(wxWindow* panel, const wxString& text) {
        // A screen that did not open gives no control, so press() reports a missing button instead
        // of crashing.
        if (!panel) return nullptr;
        // Only direct children are searched and the first match wins. The class matters as well as
        // the text: a label and a text field may both answer to "Shape Content.", and T picks the
        // one meant.
        for (wxWindow* child : panel->GetChildren())
            if (auto* c = dynamic_cast<T*>(child); c && (c->GetLabel() == text || c->GetName() == text)) return c;
        return nullptr;
    }
    void press(wxWindow* panel, const wxString& label) {
        auto* b = control<wxButton>(panel, label);
        ASSERT_NE(b, nullptr) << "no button " << label;
        // The event is handed to the button itself, so the handler bound to it runs before this
        // call returns. The pump afterwards lets follow-up events, such as focus changes, arrive.
        // A failed ASSERT leaves only this helper, not the calling test.
        wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
        ev.SetEventObject(b);
        b->ProcessWindowEvent(ev);
        guitest::pump(20);
    }
    pptx::Shape shape_named(long slide, const std::string& name) {
        // list_shapes() puts a group's members in the place of the group, so a member is found by
        // its own name. The result is a handle on the open document: calling set_geometry() on it
        // changes the slide.
        for (auto& s : pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]))
            if (s.name() == name) return s;
        throw std::runtime_error("no shape " + name);
    }
    long row_of(long slide, const std::string& name) {
        // The index in list_shapes() serves as the row number, which holds as long as the elements
        // list shows the shapes in that same order. A missing name gives -1.
        auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]);
        for (std::size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].name() == name) return static_cast<long>(i);
        return -1;
    }
    void focus_on(long slide, const std::string& name) {
        win->focus_and_select_slide(slide);
        // Events raised by changing the slide are handled first, so the row is focused in the list
        // that belongs to the new slide.
        guitest::pump(20);
        focus(slide, row_of(slide, name));
    }
    int command_of(int modifiers, int key) {
        // Asks the window's accelerator table which command a key would trigger, without sending
        // the key. Only Ctrl is carried over from `modifiers`; other modifier bits are ignored.
        wxKeyEvent ev(wxEVT_KEY_DOWN);
        ev.m_keyCode = key;
        ev.m_controlDown = modifiers & wxMOD_CONTROL;
        return win->GetAcceleratorTable()->GetCommand(ev);
    }
    // What every return leaves: the editor with its own keys, the elements
    // list focused on the row given, no sub-screen.
    void expect_back_in_editor(long row = 0) {
        EXPECT_EQ(win->panel2, nullptr);
        EXPECT_TRUE(win->panel->IsShown());
        // Focus may arrive with a later event, so it is polled for rather than read once.
        EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->slideinfo); }));
        // A negative row leaves out the check of the focused row.
        if (row >= 0) {
            EXPECT_EQ(win->slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), row);
        }
        // Ctrl+S reaching the editor's own command shows that install_editor_keys() ran on the way
        // back.
        EXPECT_EQ(command_of(wxMOD_CONTROL, 'S'), win->editor_ids[5]);
    }
    void pm(element_menu::Action action, const char* label) { win->pm(element_menu::Entry{action, label, {}}); }
};

// ---- deleting ----

TEST_F(Actions, DeleteAsksFirstWithNoAsTheDefault) {
    decks::blank(deck, 1);
    decks::add_shape(deck, 1, decks::sp(10, "Keep me"));
    // The empty name takes the other wording of the question, which names no shape.
    decks::add_shape(deck, 1, decks::sp(11, ""));
    open(deck);
    // The order matters, since all cases share one deck: the two refusals come first and must
    // leave both shapes, then the one consent brings the count from 2 to 1.
    struct Case {
        long row;
        int answer;
        const char* question;
        long left;  // elements afterwards
    } cases[] = {
        {0, wxID_NO, "Do you want to delete the shape Keep me?", 2},
        {1, wxID_NO, "Do you want to delete this shape?", 2},
        {0, wxID_YES, "Do you want to delete the shape Keep me?", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        messages.shown.clear();
        messages.yes_no = c.answer;
        focus(0, c.row);
        pm(element_menu::Action::delete_shape, "Delete Shape.");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.question);
        EXPECT_EQ(messages.shown[0].caption, "Warning!");
        // Masking the style leaves the icon out of the comparison while still requiring both
        // flags, so a second Return answers No.
        EXPECT_EQ(messages.shown[0].style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
        EXPECT_EQ(win->slideinfo->GetItemCount(), c.left);
        // The list on screen and the document are counted separately: a delete that refreshed only
        // one of them would fail here.
        EXPECT_EQ(static_cast<long>(pptx::list_shapes(g.prs->slides()[0]).size()), c.left);
    }
    // The nameless shape has moved up to row 0, and nothing stands before the colon in its row.
    EXPECT_EQ(win->slideinfo->GetItemText(0).BeforeFirst(':'), "");
}

TEST_F(Actions, DeleteRefillsTheListAndASaveKeepsNoAnimationOfIt) {
    const auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP() << "no corpus";
    fs::copy_file(source, deck);
    // A second shape gives the refilled list something to show and the saved file something to
    // keep.
    decks::add_shape(deck, 1, decks::sp(90, "Kept"));
    g.summary = false;
    open(deck);
    focus_on(0, "sample-3s.mp3");
    messages.yes_no = wxID_YES;
    pm(element_menu::Action::delete_shape, "Delete Shape.");
    ASSERT_EQ(win->slideinfo->GetItemCount(), 1);
    EXPECT_EQ(win->slideinfo->GetItemText(0), "Kept: ");
    expect_back_in_editor(0);
    ASSERT_EQ(messages.shown.size(), 1u);  // the question only
    wxCommandEvent save;
    win->saveslide(save);
    // The question is still recorded, so the save notice is the second message.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "Presentation Saved.");
    // Opened from disk, so this checks what was written and not what the window holds in memory.
    pptx::Presentation back(deck.string());
    auto shapes = pptx::list_shapes(back.slides()[0]);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].name(), "Kept");
    const std::string xml = support::read_member(deck, "ppt/slides/slide1.xml");
    // Animations refer to a shape by its id. Searching the raw XML also finds a reference that the
    // shape list would not show.
    EXPECT_EQ(xml.find("spid=\"4\""), std::string::npos) << "an animation still names the deleted shape";
}

TEST_F(Actions, DeleteTakesOneGroupMemberAndTheLastElementLeavesAnEmptyList) {
    decks::blank(deck, 1);
    // The members are listed on their own rows, so the first delete takes "First" out of the group
    // and leaves the group with "Second" in it.
    decks::add_shape(deck, 1, support::group_xml(20, "Group", {"First", "Second"}));
    open(deck);
    focus_on(0, "First");
    messages.yes_no = wxID_YES;
    pm(element_menu::Action::delete_shape, "Delete Shape.");
    ASSERT_EQ(win->slideinfo->GetItemCount(), 1);
    EXPECT_EQ(win->slideinfo->GetItemText(0).BeforeFirst(':'), "Second");
    focus(0, 0);
    pm(element_menu::Action::delete_shape, "Delete Shape.");
    EXPECT_EQ(win->slideinfo->GetItemCount(), 0);
    // shapes() counts top-level shapes, unlike list_shapes(), so 0 proves that the group itself is
    // gone and not merely empty.
    EXPECT_EQ(g.prs->slides()[0].shapes().size(), 0u);  // the emptied group went too
    // Both delete questions were recorded; clearing them leaves only what the context menu causes.
    messages.shown.clear();
    wxContextMenuEvent e(wxEVT_CONTEXT_MENU, win->slideinfo->GetId());
    win->edit_element(e);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No shape was selected.");
}

// ---- reposition screen ----

class Reposition : public Actions {
protected:
    // Slide 1 holds shapes whose places are easy to work out by hand, and slide 2 the one that
    // cannot be read. They are kept apart because save_position() reads the places of the other
    // shapes on the slide, and an unreadable one would throw in the middle of unrelated tests.
    void SetUp() override {
        Actions::SetUp();
        decks::blank(deck, 2);
        decks::add_shape(deck, 1, decks::sp(10, "Target", "", decks::box(kInch, kInch * 3 / 2, 2 * kInch, kInch)));
        decks::add_shape(deck, 1, decks::sp(11, "Other", "", decks::box(5 * kInch, kInch, kInch, kInch)));
        // Shares the top left corner of "Other" at half its size, so a single point can lie inside
        // both.
        decks::add_shape(deck, 1, decks::sp(14, "Small", "", decks::box(5 * kInch, kInch, kInch / 2, kInch / 2)));
        // 1000000 and 1 are no round fractions of an inch. They make the fields show long decimals
        // and an exponent.
        decks::add_shape(deck, 1, decks::sp(12, "Odd", "", decks::box(1000000, 1, kInch, kInch / 2)));
        // On the slide at (3, 3) inches, 1 inch square: a group that doubles its member.
        decks::add_shape(deck, 1,
                         "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"20\" name=\"Doubling\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                         "<p:grpSpPr><a:xfrm><a:off x=\"" + std::to_string(2 * kInch) + "\" y=\"" + std::to_string(3 * kInch) +
                             "\"/><a:ext cx=\"" + std::to_string(2 * kInch) + "\" cy=\"" + std::to_string(2 * kInch) +
                             "\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"" + std::to_string(kInch) + "\" cy=\"" +
                             std::to_string(kInch) + "\"/></a:xfrm></p:grpSpPr>" +
                             decks::sp(21, "Member", "", decks::box(kInch / 2, 0, kInch / 2, kInch / 2)) + "</p:grpSp>");
        // At (7, 4) inches, about 1 inch square: three groups deep, a ninth of
        // its own size on the slide, at an own place no slide place maps to.
        auto grp = [](unsigned id, const std::string& xfrm, const std::string& members) {
            return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"G" + std::to_string(id) +
                   "\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>" + xfrm + "</p:grpSpPr>" + members + "</p:grpSp>";
        };
        // Child and outer extents are square, so a group scales by ext / chext in both directions.
        // A point maps to (point - child offset) * scale + offset.
        auto gx = [](std::int64_t x, std::int64_t y, std::int64_t ext, std::int64_t chx, std::int64_t chy, std::int64_t chext) {
            auto n = [](std::int64_t v) { return std::to_string(v); };
            return "<a:xfrm><a:off x=\"" + n(x) + "\" y=\"" + n(y) + "\"/><a:ext cx=\"" + n(ext) + "\" cy=\"" + n(ext) +
                   "\"/><a:chOff x=\"" + n(chx) + "\" y=\"" + n(chy) + "\"/><a:chExt cx=\"" + n(chext) + "\" cy=\"" + n(chext) +
                   "\"/></a:xfrm>";
        };
        // The scales are 1/3, 1/2 and 2/3 from the outside in, 1/9 together, so 9 inches come out
        // as 1. The left edge maps from 13 to about 22.3, then 1012.2, then 337 EMU past 7 inches.
        // The small odd offsets keep the steps from dividing evenly.
        decks::add_shape(deck, 1,
                         grp(30, gx(7 * kInch, 4 * kInch, kInch, 0, 0, 3 * kInch),
                             grp(31, gx(1001, 999, 3 * kInch, 0, 0, 6 * kInch),
                                 grp(32, gx(17, 23, 6 * kInch, 5, 7, 9 * kInch),
                                     decks::sp(33, "Deep", "", decks::box(13, 29, 9 * kInch + 7, 9 * kInch + 13))))));
        // An offset that is no number makes reading the place throw.
        decks::add_shape(deck, 2, decks::sp(13, "Unreadable", "",
                                            "<a:xfrm><a:off x=\"left\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></a:xfrm>"));
        open(deck);
    }
    std::vector<std::string> fields() {
        std::vector<std::string> out;
        // A field whose screen is gone is null. The placeholder turns that into a readable
        // mismatch.
        for (wxTextCtrl* f : {win->left, win->top, win->width, win->height})
            out.push_back(f ? f->GetValue().utf8_string() : "<none>");
        return out;
    }
    void type(const std::vector<std::string>& texts) {
        wxTextCtrl* f[] = {win->left, win->top, win->width, win->height};
        // ChangeValue() sets the text without sending a text event. The screen has to be open and
        // four texts given.
        for (int i = 0; i < 4; ++i) f[i]->ChangeValue(wxString::FromUTF8(texts[static_cast<std::size_t>(i)]));
    }
    std::array<std::int64_t, 4> geometry(const std::string& name) {
        // Reads the open document, with group members in slide coordinates, so no save is needed
        // between cases.
        auto s = shape_named(0, name);
        return {s.left(), s.top(), s.width(), s.height()};
    }
    void open_on(const std::string& name) {
        focus_on(0, name);
        win->reposition_shape("Reposition Shape.");
        ASSERT_NE(win->panel2, nullptr);
    }
};

TEST_F(Reposition, OpensWithTheShapesInchesAndItsNamedFields) {
    open_on("Target");
    EXPECT_FALSE(win->panel->IsShown());
    // The fields show inches with at least one decimal: 1371600 EMU for the top become 1.5.
    EXPECT_EQ(fields(), (std::vector<std::string>{"1.0", "1.5", "2.0", "1.0"}));
    EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->left); }));
    EXPECT_EQ(win->left->GetName(), "Left Position");
    EXPECT_EQ(win->top->GetName(), "Top Position");
    EXPECT_EQ(win->width->GetName(), "Width.");
    EXPECT_EQ(win->height->GetName(), "Height");
    for (const char* label : {"Left position.", "Top position.", "Width.", "Height."})
        EXPECT_NE(control<wxStaticText>(win->panel2, label), nullptr) << label;
    press(win->panel2, "Cancel.");
    expect_back_in_editor(0);
    EXPECT_EQ(win->left, nullptr);  // the dead screen's fields are forgotten

    open_on("Odd");
    // 1000000 / 914400 is 1.0936132983377078, and a single EMU is a millionth of that.
    EXPECT_EQ(fields(), (std::vector<std::string>{"1.0936132983377078", "1.0936132983377078e-06", "1.0", "0.5"}));
    press(win->panel2, "Cancel.");
    // A group member in slide coordinates, not its group's.
    open_on("Member");
    // The group doubles its content and starts at (2, 3) inches: 2 + 0.5 * 2 = 3 across, 3 + 0 * 2
    // = 3 down, and half an inch becomes 1.
    EXPECT_EQ(fields(), (std::vector<std::string>{"3.0", "3.0", "1.0", "1.0"}));
    type({"4", "3.5", "1.5", "2"});
    press(win->panel2, "Save.");
    // The typed inches have to come back unchanged after passing through the group's doubling and
    // out again.
    EXPECT_EQ(geometry("Member"), (std::array<std::int64_t, 4>{4 * kInch, 7 * kInch / 2, 3 * kInch / 2, 2 * kInch}));
}

// Nested scaling rounds to whole EMU at several levels, so a place could drift a little with each
// save. The test compares the whole slide's XML before and after, which also catches a change to
// one of the groups around the member.
TEST_F(Reposition, ATypedPlaceThreeGroupsDeepReadsBackAsTypedAndSavingItAgainMovesNothing) {
    // The slide as saved, read and written again: the same whether its
    // part was copied as it was or written anew.
    auto slide_xml = [&](const char* name) {
        g.prs->save((dir / name).string());
        const std::string xml = support::read_member(dir / name, "ppt/slides/slide1.xml");
        pugi::xml_document doc;
        doc.load_buffer(xml.data(), xml.size());
        // Only the root element is printed, without indentation, so differences in the XML
        // declaration or the layout do not count.
        std::ostringstream out;
        doc.document_element().print(out, "", pugi::format_raw);
        return out.str();
    };
    // The starting point is saved through the same path as the later files, so any difference
    // comes from the reposition screen.
    const std::string as_opened = slide_xml("opened.pptx");
    open_on("Deep");
    const auto shown = fields();
    press(win->panel2, "Save.");
    expect_back_in_editor(0);
    EXPECT_EQ(slide_xml("unchanged.pptx"), as_opened) << "saving the place as it was moved the member";

    open_on("Deep");
    // Only the left place changes. The other three go back exactly as displayed and must still
    // read the same afterwards.
    type({"2", shown[1], shown[2], shown[3]});
    press(win->panel2, "Save.");
    // At (2, 4) inches the corner touches no other shape on the slide, so an overlap warning would
    // be wrong here.
    EXPECT_TRUE(messages.shown.empty());
    expect_back_in_editor(0);
    open_on("Deep");
    EXPECT_EQ(fields(), (std::vector<std::string>{"2.0", shown[1], shown[2], shown[3]}));
    const std::string typed = slide_xml("typed.pptx");
    press(win->panel2, "Save.");
    // The second save starts from the rounded numbers the first one left, and has to reproduce
    // them exactly.
    EXPECT_EQ(slide_xml("again.pptx"), typed) << "a second save moved the member";
    EXPECT_EQ(geometry("Deep")[0], 2 * kInch);
}

TEST_F(Reposition, AShapeThatCannotBeReadOpensNoScreen) {
    focus_on(1, "Unreadable");
    // reposition_shape() reads all four values before it hides the editor, so the exception leaves
    // the editor on screen and no half-built one behind.
    EXPECT_ANY_THROW(win->reposition_shape("Reposition Shape."));
    EXPECT_EQ(win->panel2, nullptr);
    EXPECT_TRUE(win->panel->IsShown());
}

TEST_F(Reposition, TypedValuesAreReadCheckedAndWrittenAllOrNone) {
    const auto before = geometry("Target");
    // Three ways a save can end: written and closed; a number out of range, with a message; text
    // that is no number, with neither message nor change. The last two leave the screen open.
    enum Outcome { saved, invalid, silent };
    // The first silent row also holds a -1: since all fields are parsed before any limit is
    // checked, the bad text decides. "1_0" is read as 10 while "1__0" is no number. 29826161
    // inches are 27273041618400 EMU and still fit; one inch more does not, which pins the upper
    // limit to within an inch.
    struct Case {
        std::vector<std::string> typed;
        Outcome outcome;
        std::array<std::int64_t, 4> written;
    } cases[] = {
        {{" 2 ", "1.5", "2", "1"}, saved, {2 * kInch, 3 * kInch / 2, 2 * kInch, kInch}},
        {{"2.5", "0", "1", "1"}, saved, {2286000, 0, kInch, kInch}},
        {{"0", "0", "1", "1"}, saved, {0, 0, kInch, kInch}},
        {{".5", "5.", "1_0", "+1e0"}, saved, {kInch / 2, 5 * kInch, 10 * kInch, kInch}},
        {{"29826161", "0", "1", "1"}, saved, {29826161 * kInch, 0, kInch, kInch}},
        {{"2 x", "-1", "2", "0.5"}, silent, {}},
        {{"1", "1", "1", "1__0"}, silent, {}},
        {{"1", "1", "", "1"}, silent, {}},
        {{"-0.01", "0", "1", "1"}, invalid, {}},
        {{"0", "-0.01", "1", "1"}, invalid, {}},
        {{"0", "0", "0.99", "1"}, invalid, {}},
        {{"0", "0", "1", "0.99"}, invalid, {}},
        {{"-INF", "0", "1", "1"}, invalid, {}},
        {{"0", "Infinity", "1", "1"}, invalid, {}},
        {{"0", "0", "nan", "1"}, invalid, {}},
        {{"0", "0", "1", "1e300"}, invalid, {}},
        {{"29826162", "0", "1", "1"}, invalid, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed[0] + " " + c.typed[1] + " " + c.typed[2] + " " + c.typed[3]);
        // An earlier case may have moved the shape, so its first place is restored and `before`
        // stays the right comparison.
        shape_named(0, "Target").set_geometry(before[0], before[1], before[2], before[3]);
        messages.shown.clear();
        open_on("Target");
        type(c.typed);
        press(win->panel2, "Save.");
        if (c.outcome == saved) {
            EXPECT_EQ(geometry("Target"), c.written);
            // The places saved here lie on none of the other shapes, so not even the overlap
            // warning may appear.
            EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
            expect_back_in_editor(0);
            continue;
        }
        // All four numbers are compared, because a single bad field must keep the valid ones from
        // being written too.
        EXPECT_EQ(geometry("Target"), before);
        EXPECT_NE(win->panel2, nullptr) << "the screen closed";
        // The typed text stays in the fields, so the user can correct it instead of starting over.
        EXPECT_EQ(fields(), c.typed);
        if (c.outcome == invalid) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, "Invalid entries detected.");
            EXPECT_EQ(messages.shown[0].caption, "Error!");
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        // The screen is still open after a rejected save and has to be closed before the next case
        // opens its own.
        press(win->panel2, "Cancel.");
        expect_back_in_editor(0);
    }
}

TEST_F(Reposition, OneWarningWhenTheNewCornerLiesOnAnotherShape) {
    // "Other" covers 5..6 inches across and 1..2 inches down, "Small" 5..5.5 and 1..1.5.
    const std::string beyond_right = float_text(static_cast<double>(6 * kInch + 1) / kInch);
    // (1828800 + 1) / 914400 is about 2.0000011. The text must keep enough digits to come back as
    // that same single EMU beyond the edge.
    const std::string beyond_bottom = float_text(static_cast<double>(2 * kInch + 1) / kInch);
    // Only the new top left corner counts, and the edges belong to the other shape. That is why
    // (6, 1.5) warns, while a shape at (4, 0.5) that covers "Other" completely does not.
    struct Case {
        std::vector<std::string> typed;
        bool warns;
    } cases[] = {
        {{"6", "1.5", "1", "1"}, true},              // on the right edge
        {{beyond_right, "1.5", "1", "1"}, false},    // one EMU beyond it
        {{"5.5", "2", "1", "1"}, true},              // on the bottom edge
        {{"5.5", beyond_bottom, "1", "1"}, false},
        {{"6.5", "1.5", "1", "1"}, false},
        {{"5.2", "1.2", "1", "1"}, true},            // inside two shapes: one warning
        {{"4", "0.5", "3", "3"}, false},             // covers it, the corner outside
        {{"1", "1.5", "2", "1"}, false},             // where it is: never about itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed[0] + " " + c.typed[1]);
        messages.shown.clear();
        std::array<std::int64_t, 4> during{};
        // The hook runs while a message box is up and records where the shape is then, which shows
        // that the warning comes before the write.
        messages.while_shown = [&] { during = geometry("Target"); };
        open_on("Target");
        // Cases are not reset, so each starts where the one before left the shape. All four fields
        // are typed anew, so that start does not affect the result.
        const auto before = geometry("Target");
        type(c.typed);
        press(win->panel2, "Save.");
        ASSERT_EQ(messages.shown.size(), c.warns ? 1u : 0u) << messages.shown[0].text;
        if (c.warns) {
            EXPECT_EQ(messages.shown[0].text, "This shape may overflow with others.");
            EXPECT_EQ(messages.shown[0].caption, "Warning!");
            EXPECT_EQ(during, before) << "written before the warning";
        }
        // The expected place goes through the same parsing and rounding as the save, so the values
        // one EMU beyond an edge compare exactly. A warning does not prevent the write.
        EXPECT_EQ(geometry("Target")[0], pptx::Inches(*parse_float(c.typed[0])).emu());
        expect_back_in_editor(0);
    }
    // The hook refers to a variable of the finished loop and must not run again.
    messages.while_shown = nullptr;
}

// ---- text editor ----

class TextEditor : public Actions {
protected:
    void SetUp() override {
        Actions::SetUp();
        decks::blank(deck, 1);
        // The relationship has to exist first, because its id is what the linked run in "ABC"
        // points to.
        const std::string link = decks::add_rel(deck, 1, "hyperlink", "https://example.org/", true);
        using decks::body, decks::paragraph, decks::run;
        decks::add_shape(deck, 1,
                         decks::sp(10, "ABC",
                                   body(paragraph(run("A", "<a:hlinkClick r:id=\"" + link + "\"/>")) +
                                        paragraph("<a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t>B</a:t></a:r>") +
                                        paragraph(run("C")))));
        // The paragraph kinds differ on purpose: a linked, a bold and a plain one in "ABC", an
        // empty last one here, a line break inside one in "Broken", a shape given no body in
        // "Bare", and a single empty paragraph in "Empty".
        decks::add_shape(deck, 1, decks::sp(11, "Trailing", body(paragraph(run("x")) + "<a:p/>")));
        decks::add_shape(deck, 1, decks::sp(12, "Broken", body(paragraph(run("a") + "<a:br/>" + run("b")))));
        decks::add_shape(deck, 1, decks::sp(13, "Bare"));
        decks::add_shape(deck, 1, decks::sp(14, "Empty", body("<a:p/>")));
        open(deck);
    }
    void open_on(const std::string& name) {
        focus_on(0, name);
        win->edit_text();
        ASSERT_NE(win->panel2, nullptr);
        ASSERT_NE(win->t1, nullptr);
    }
    std::string text_of(const fs::path& file, const std::string& name) {
        pptx::Presentation p(file.string());
        for (auto& s : pptx::list_shapes(p.slides()[0]))
            if (s.name() == name) return s.text();
        // Tells a shape that is gone from one whose text is empty.
        return "<missing>";
    }
};

TEST_F(TextEditor, OpensWithOneLinePerParagraph) {
    // A paragraph end shows as a newline and a line break within a paragraph as a vertical tab,
    // which keeps the two apart when the text is saved. An empty last paragraph leaves a trailing
    // newline.
    struct Case {
        const char* name;
        const char* field;
    } cases[] = {{"ABC", "A\nB\nC"}, {"Trailing", "x\n"}, {"Broken", "a\vb"}, {"Bare", ""}, {"Empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_on(c.name);
        EXPECT_EQ(win->t1->GetValue().utf8_string(), c.field);
        EXPECT_EQ(win->t1->GetInsertionPoint(), 0);
        EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->t1); }));
        EXPECT_EQ(win->t1->GetName(), "Shape Content.");
        EXPECT_NE(control<wxStaticText>(win->panel2, "Shape Content."), nullptr);
        EXPECT_FALSE(win->panel->IsShown());
        press(win->panel2, "Close.");
        expect_back_in_editor(0);
        EXPECT_EQ(win->t1, nullptr);
    }
}

TEST_F(TextEditor, SavedLinesComeBackAsParagraphs) {
    // "Broken" gains a second paragraph while its vertical tab stays a line break inside the
    // first. For "Empty" a lone backslash is expected to read back as no text.
    struct Case {
        const char* name;
        std::string typed, read_back;
    } cases[] = {
        {"ABC", "one\ntwo\nthree", "one\ntwo\nthree"},
        {"Trailing", "last line empty\n", "last line empty\n"},
        {"Broken", "a\vb\nc", "a\vb\nc"},
        {"Bare", "now with text", "now with text"},
        {"Empty", "\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_on(c.name);
        win->t1->ChangeValue(wxString::FromUTF8(c.typed));
        press(win->panel2, "Save.");
        expect_back_in_editor(0);
    }
    // "Close." after an edit writes nothing.
    open_on("ABC");
    win->t1->ChangeValue("thrown away");
    press(win->panel2, "Close.");

    // One file takes all five edits. "ABC" must still read "one two three" on its three lines, so
    // this also shows that closing discarded the later change.
    g.prs->save((dir / "saved.pptx").string());
    for (const auto& c : cases) EXPECT_EQ(text_of(dir / "saved.pptx", c.name), c.read_back) << c.name;
    // Text typed over a linked run takes its look, not its link.
    pptx::Presentation back((dir / "saved.pptx").string());
    // "ABC" was added to the slide first and so comes first in the list.
    auto abc = pptx::list_shapes(back.slides()[0])[0];
    for (auto& para : abc.text_frame().paragraphs())
        for (auto& r : para.runs()) {
            EXPECT_FALSE(r.hyperlink().address()) << r.text();
            // get_or_add_rPr() may add an element, but only to this copy in memory, which is not
            // saved.
            pptx::ActionSetting a(r.get_or_add_rPr(), abc);
            EXPECT_EQ(a.action(), pptx::PP_ACTION::NONE);
        }
    EXPECT_NE(support::read_member(dir / "saved.pptx", "ppt/slides/slide1.xml").find("<a:t>three</a:t>"),
              std::string::npos);
}

TEST_F(TextEditor, SavingUnchangedTextWritesNothing) {
    for (const char* name : {"ABC", "Broken", "Bare"}) {
        SCOPED_TRACE(name);
        open_on(name);
        // Saved while the text screen is already open, so pressing "Save." is the only step
        // between the two files.
        g.prs->save((dir / "before.pptx").string());
        press(win->panel2, "Save.");
        expect_back_in_editor(0);
        g.prs->save((dir / "after.pptx").string());
        EXPECT_EQ(support::read_member(dir / "after.pptx", "ppt/slides/slide1.xml"),
                  support::read_member(dir / "before.pptx", "ppt/slides/slide1.xml"));
    }
}

// Real decks edited through the screen: the edited line keeps its
// paragraph's properties and its runs' looks, every other paragraph its XML,
// the shape its links.
class TextEdits : public Actions {
protected:
    // The XML of each paragraph of shape `name` in slide part `member` of a deck.
    static std::vector<std::string> paragraphs(const fs::path& file, const std::string& member, const std::string& name) {
        pugi::xml_document doc;
        const std::string xml = support::read_member(file, member);
        // Text made of blanks only is kept; otherwise a run holding a single space could vanish
        // without the comparison noticing.
        EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata));
        std::vector<std::string> out;
        auto shape = doc.find_node([&](pugi::xml_node n) {
            return std::string_view(n.name()) == "p:cNvPr" && n.attribute("name").value() == name;
        });
        // Two steps up lead from the name element through the non-visual properties to the shape,
        // whose text body holds the paragraphs.
        for (auto p : shape.parent().parent().child("p:txBody").children("a:p")) {
            std::ostringstream o;
            p.print(o, "", pugi::format_raw);
            out.push_back(o.str());
        }
        return out;
    }
    static std::string ppr(const std::string& paragraph) {
        const auto at = paragraph.find("<a:pPr");
        if (at == std::string::npos) return {};
        // The closing tag is looked for first, since a "/>" may belong to a child. With a closing
        // tag the cut ends 8 characters after its start, the length of "</a:pPr>"; a self-closing
        // element ends after its "/>". A paragraph without properties gives an empty string.
        const auto end = paragraph.find("</a:pPr>", at);
        return paragraph.substr(at, end == std::string::npos ? paragraph.find("/>", at) + 2 - at : end + 8 - at);
    }
    static std::vector<std::string> links(const fs::path& file, long slide, const std::string& name) {
        pptx::Presentation p(file.string());
        std::vector<std::string> out;
        for (auto& s : pptx::list_shapes(p.slides()[static_cast<std::size_t>(slide)]))
            if (s.name() == name)
                for (auto& para : s.text_frame().paragraphs())
                    for (auto& r : para.runs())
                        if (auto a = r.hyperlink().address()) out.push_back(r.text() + " -> " + *a);
        return out;
    }
    // Line `line` of "Rectangle 3" on slide `slide` of a corpus deck, edited in
    // the field from `from` to `to` and saved.
    void edit_line(const char* deck, long slide, const std::string& member, std::size_t line, const std::string& from,
                   const std::string& to) {
        const auto source = support::corpus(deck);
        if (source.empty()) GTEST_SKIP() << "no corpus";
        const std::string name = "Rectangle 3";
        open(source);
        focus_on(slide, name);
        win->edit_text();
        ASSERT_NE(win->t1, nullptr);
        std::string text = win->t1->GetValue().utf8_string();
        std::size_t start = 0;
        for (std::size_t k = 0; k < line; ++k) start = text.find('\n', start) + 1;
        const auto at = text.find(from, start);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
        win->t1->ChangeValue(wxString::FromUTF8(text));
        press(win->panel2, "Save.");
        expect_back_in_editor(0);
        g.prs->save((dir / "saved.pptx").string());

        const auto before = paragraphs(source, member, name), after = paragraphs(dir / "saved.pptx", member, name);
        // An equal count makes it valid to compare paragraphs by index; the field's line number is
        // then the paragraph's index as well.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (i == line) {
                EXPECT_EQ(ppr(after[i]), ppr(before[i]));
                EXPECT_NE(after[i].find(to), std::string::npos) << after[i];
            } else {
                // Compared as raw XML, so a rewritten but equal-looking paragraph fails too.
                EXPECT_EQ(after[i], before[i]) << "paragraph " << i;
            }
        }
        EXPECT_EQ(links(dir / "saved.pptx", slide, name), links(source, slide, name));
    }
};

TEST_F(TextEdits, AWordAppendedToAListOfThreeLevelsLeavesTheRestAsItWas) {
    edit_line("poi-2411-Performance_Up.pptx", 32, "ppt/slides/slide33.xml", 8, "my.cnf", "my.cnf now");
}

TEST_F(TextEdits, ACharacterPutIntoATextBoxWithLinksKeepsThemAll) {
    // Three linked runs, line breaks and scripts beyond the first plane.
    edit_line("poi-with_japanese.pptx", 0, "ppt/slides/slide1.xml", 1, "Footnote", "Footnotes");
}

// ---- image viewer ----

std::string encoded(wxBitmapType type, int w, int h) {
    wxImage image(w, h);
    // At 40 by 30 the highest values are 39 * 5 = 195 and 29 * 7 = 203, so the gradient stays
    // within a byte.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) image.SetRGB(x, y, static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 7), 90);
    wxMemoryOutputStream out;
    // An encoder that fails gives an empty string, which SetUp() reports by the picture's name.
    if (!image.SaveFile(out, type)) return {};
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A GIF of 128 greys written without compression: a clear code before every
// 126 pixels keeps each code one byte wide.
std::string gif_bytes(int w, int h) {
    std::string b = "GIF89a";
    // Low byte first, as GIF stores its sizes: 300 becomes 2C 01.
    auto u16 = [&](int v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    u16(w);
    u16(h);
    b += '\xF6';  // a global table of 128 colours
    b += std::string(2, '\0');
    // 128 entries of three equal bytes, 384 in all, which matches the size that the flag byte F6
    // announces.
    for (int i = 0; i < 128; ++i) b += std::string(3, static_cast<char>(i * 2));
    b += ',';
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    b += '\0';
    b += '\x07';  // codes of 8 bits: clear is 128, end 129
    std::string codes;
    for (int i = 0; i < w * h; ++i) {
        // After a clear code the decoder's table grows from entry 130 with every code but the
        // first. 126 pixels fill it up to 254, short of the 256 at which codes would widen to 9
        // bits.
        if (i % 126 == 0) codes += '\x80';
        codes += static_cast<char>(i % 128);
    }
    codes += '\x81';
    // Data blocks hold at most 255 bytes. At 40 by 30 there are 1200 pixels, 10 clear codes and
    // one end code, 1211 bytes in five blocks.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::string block = codes.substr(at, 255);
        b += static_cast<char>(block.size());
        b += block;
    }
    // The empty block ends the image data.
    b += '\0';
    b += ';';
    return b;
}

// Puts pictures of several formats on one slide, each as its own media part and shape, named after
// the case it stands for. The tests find the row by that name.
class ImageViewer : public Actions {
protected:
    struct Picture {
        const char* name;
        const char* content_type;
        const char* ext;  // of the file in the temp folder
        std::string bytes;
    };
    std::vector<Picture> pictures;

    void SetUp() override {
        Actions::SetUp();
        // Handlers are registered once per process, and a second test in the same run finds them
        // already there.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
        // The lengths are given because the strings contain zero bytes. The header declares
        // 0x4E20, or 20000, pixels each way: 400000000 in all, four times picture::max_pixels.
        // What follows is mere filler, so the size has to be judged from the header.
        std::string png_header = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string("\0\0\x4e\x20\0\0\x4e\x20", 8) +
                                 std::string(200, '\x55');
        // The content type and the bytes disagree on purpose in "jpeg said png": the file is named
        // after the type, yet the picture still has to show. "unknown type" has no extension at
        // all.
        pictures = {
            {"png", "image/png", "png", encoded(wxBITMAP_TYPE_PNG, 40, 30)},
            {"jpeg", "image/jpeg", "jpeg", encoded(wxBITMAP_TYPE_JPEG, 40, 30)},
            {"gif", "image/gif", "gif", gif_bytes(40, 30)},
            {"bmp", "image/bmp", "bmp", encoded(wxBITMAP_TYPE_BMP, 40, 30)},
            {"tiff", "image/tiff", "tiff", encoded(wxBITMAP_TYPE_TIFF, 40, 30)},
            {"jpeg said png", "image/png", "png", encoded(wxBITMAP_TYPE_JPEG, 40, 30)},
            {"unknown type", "application/octet-stream", "", encoded(wxBITMAP_TYPE_PNG, 40, 30)},
            {"emf", "image/x-emf", "emf", std::string("\x01\0\0\0\x6c\0\0\0", 8) + std::string(100, '\0')},
            {"oversized", "image/png", "png", png_header},
        };
        decks::blank(deck, 1);
        unsigned id = 10;
        for (const auto& p : pictures) {
            ASSERT_FALSE(p.bytes.empty()) << p.name;
            const std::string part = "ppt/media/pic" + std::to_string(id) + ".bin";
            // The parts all end in .bin, so the part name gives no hint of the format.
            decks::add_part(deck, part, p.content_type, p.bytes);
            const std::string rid = decks::add_rel(deck, 1, "image", "../media/pic" + std::to_string(id) + ".bin");
            decks::add_shape(deck, 1, decks::pic(id++, p.name, "r:embed=\"" + rid + "\""));
        }
        const std::string link = decks::add_rel(deck, 1, "image", "https://example.org/far.png", true);
        // Refers to an outside file by r:link instead of an embedded part, so the deck holds no
        // bytes for it. After the loop `id` is the next free number.
        decks::add_shape(deck, 1, decks::pic(id, "linked", "r:link=\"" + link + "\""));
        open(deck);
    }
};

TEST_F(ImageViewer, ShowsEachCommonTypeAtItsOwnSizeAndCleansUp) {
    for (const auto& p : pictures) {
        // These two belong to the test of pictures that cannot be shown.
        if (std::string(p.name) == "emf" || std::string(p.name) == "oversized") continue;
        SCOPED_TRACE(p.name);
        focus_on(0, p.name);
        const long row = row_of(0, p.name);
        win->show_image();
        ASSERT_NE(win->panel2, nullptr);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(win->panel->IsShown());
        // The extension is joined without a dot, so a PNG lands in "imagepng" and the unknown type
        // in "image".
        const fs::path file = temp / (std::string("image") + p.ext);
        EXPECT_EQ(win->img_file, file.string());
        ASSERT_TRUE(fs::exists(file));
        std::ifstream in(file, std::ios::binary);
        // The file must hold the picture's bytes as stored in the deck, not a converted copy.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), p.bytes);
        wxStaticBitmap* shown = nullptr;
        for (wxWindow* c : win->panel2->GetChildren())
            if (auto* b = dynamic_cast<wxStaticBitmap*>(c)) shown = b;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetBitmap().GetSize(), wxSize(40, 30));
        EXPECT_EQ(shown->GetMinSize(), wxSize(40, 30));  // the row may stretch it, never below that
        ASSERT_NE(win->nosavebutton, nullptr);
        EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->nosavebutton); }));
        const int rows = win->slideinfo->GetItemCount();
        press(win->panel2, "Close.");
        expect_back_in_editor(row);  // the list keeps its row: it was not refilled
        EXPECT_EQ(win->slideinfo->GetItemCount(), rows);
        // Closing the viewer removes the file, so the next picture of the same type can reuse its
        // name.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(win->nosavebutton, nullptr);
    }
}

TEST_F(ImageViewer, APictureThatCannotBeShownSaysSoAndLeavesTheEditor) {
    // Three different reasons lead to the same message: bytes that match no signature sniff()
    // knows, a declared size over the limit, and a picture that is not in the deck.
    for (const char* name : {"emf", "oversized", "linked"}) {
        SCOPED_TRACE(name);
        messages.shown.clear();
        focus_on(0, name);
        win->show_image();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "This picture cannot be shown.");
        EXPECT_EQ(messages.shown[0].caption, "Error!");
        EXPECT_EQ(win->panel2, nullptr);
        EXPECT_TRUE(win->panel->IsShown());
        EXPECT_TRUE(fs::is_empty(temp)) << "a picture file was left";
    }
}

}  // namespace
