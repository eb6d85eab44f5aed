// The element menu in a real editor: the popup and what it shows, the slide
// jumps, the links and the refusals, with the popup answered through GTK.
#include <memory>

#include "decks.h"
#include "editor_fixture.h"
#include "elements/element_menu.h"
#include "popup_menus.h"
#include "shell/open_link.h"

namespace {

namespace fs = std::filesystem;

// Writes small decks with hand-made slide XML, opens them in the editor and checks the labels of
// the element menu and what its entries do. run_xml() and text_shape() supply the markup that
// make_deck() adds to a saved deck; SetUp() makes that deck for each test and diverts opened links
// into a list. open_deck() loads it and starts answering popups, so a test that changes the file
// does so before that call. Entries are then chosen through context_menu(), with the answer preset
// in popups->choice, or handed straight to win->pm().
std::string run_xml(const char* jump, const char* text) {
    std::string r = "<a:r>";
    if (jump)
        r += std::string("<a:rPr lang=\"en-US\"><a:hlinkClick r:id=\"\" "
                         "action=\"ppaction://hlinkshowjump?jump=") +
             jump + "\"/></a:rPr>";
    return r + "<a:t>" + text + "</a:t></a:r>";
}

// The name and the paragraphs go into the markup unescaped, so they must already be valid XML. The
// box is one inch square, one inch from the left and top edges (914400 units to the inch).
std::string text_shape(unsigned id, const std::string& name, const std::string& paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"914400\" "
           "y=\"914400\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm><a:prstGeom "
           "prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>" +
           paragraphs + "</p:txBody></p:sp>";
}

// Three blank slides; the first holds, in this order: a text box whose runs
// jump (next, none, last / previous, first), a slide-number placeholder and a
// shape whose name ends in "Placeholder".
void make_deck(const fs::path& path) {
    {
        pptx::Presentation prs;
        for (int i = 0; i < 3; ++i) {
            auto s = prs.slides().add_slide(support::blank_layout(prs));
            // With the layout's placeholders gone, a slide holds only what is added here: the
            // second stays empty.
            for (auto& ph : s.placeholders()) ph.delete_shape();
        }
        // Gives the third slide one shape. The slides then list three, no and one rows, so a jump
        // to the wrong slide shows in the row count.
        prs.slides()[2].shapes().add_shape("rect", pptx::Inches(1), pptx::Inches(1),
                                           pptx::Inches(1), pptx::Inches(1));
        prs.save(path.string());
    }
    const std::string slide = "ppt/slides/slide1.xml";
    // Each call puts its shape in front of those already there, so they are added in reverse: the
    // last one, "Jumps", becomes row 0.
    support::prepend_shape_xml(path, slide, text_shape(72, "Just Placeholder", "<a:p/>"));
    support::prepend_shape_xml(path, slide,
                               text_shape(71, "Slide Number Placeholder 3", "<a:p/>"));
    support::prepend_shape_xml(
        path, slide,
        text_shape(70, "Jumps",
                   "<a:p>" + run_xml("nextslide", "next") + run_xml(nullptr, "plain") +
                       run_xml("lastslide", "last") + "</a:p><a:p>" +
                       run_xml("previousslide", "prev") + run_xml("firstslide", "first") +
                       "</a:p>"));
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

class ElementMenu : public fixture::Editor {
protected:
    // Every popup menu shown is answered; their labels are in popups->menus.
    std::unique_ptr<guitest::PopupAnswers> popups;
    // What links were handed to the desktop.
    std::vector<std::string> opened;

    // The fixture's own SetUp() runs first, then the deck is written to the path in deck.
    void SetUp() override {
        fixture::Editor::SetUp();
        make_deck(deck);
        // The opener records the address instead of launching anything, and returns true to report
        // success. It captures this fixture, so TearDown() has to remove it before the fixture is
        // destroyed.
        links::set_opener([this](const std::string& t) {
            opened.push_back(t);
            return true;
        });
    }
    void TearDown() override {
        links::set_opener(nullptr);
        fixture::Editor::TearDown();
    }

    void open_deck() {
        open(deck);
        // Created after open() because it takes win, and anew each time, so menus starts empty.
        popups = std::make_unique<guitest::PopupAnswers>(win);
    }

    // Hands the event directly to the handler instead of posting it, then runs the event loop
    // briefly so that pending work is done before the test looks.
    void context_menu() {
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, win->slideinfo->GetId());
        win->edit_element(e);
        guitest::pump(50);
    }
};

// The jumps follow the order of the runs across both paragraphs: next, last, previous, first. The
// "plain" run has no link and adds no entry.
const std::vector<std::string> kJumpsMenu = {"Delete Shape.", "Reposition Shape.", "Text.",
                                             "Jump to next slide.", "Jump to last slide.",
                                             "Jump to previous slide.", "Jump to first slide."};

TEST_F(ElementMenu, ReadingTheRunsGivesThemProperties) {
    pptx::Presentation prs(deck.string());
    auto shapes = pptx::list_shapes(prs.slides()[0]);
    ASSERT_EQ(shapes[0].name(), "Jumps");
    std::vector<std::string> labels;
    // Collecting the entries touches every run of the shape, and that is what gives the plain run
    // its properties.
    for (const auto& entry : element_menu::entries(shapes[0])) labels.push_back(entry.label);
    EXPECT_EQ(labels, kJumpsMenu);
    auto saved = dir / "saved.pptx";
    prs.save(saved.string());
    // Four of the five runs are written with properties. The file on disk still has those four,
    // while the presentation saved after reading has a fifth, on the plain run.
    EXPECT_EQ(count(support::read_member(deck, "ppt/slides/slide1.xml"), "<a:rPr"), 4u);
    EXPECT_EQ(count(support::read_member(saved, "ppt/slides/slide1.xml"), "<a:rPr"), 5u);
}

TEST_F(ElementMenu, ThePopupShowsLinksAsTheyAreAndOpensTheOneChosen) {
    // The two addresses differ only in "&" against "&&". Menu labels treat "&" as a shortcut
    // marker and "&&" as an escaped one, so without proper escaping the labels would not show the
    // addresses as they are.
    const std::string first = "https://example.org/?a=1&b=2", second = "https://example.org/?a=1&&b=2";
    // The slide number counts from 1 here, while focus(2, 1) below counts from 0; both mean the
    // third slide. Its row 0 is the rectangle from make_deck(), row 1 the new shape. The ids must
    // exist first, as the shape's markup refers to them.
    const std::string r1 = decks::add_rel(deck, 3, "hyperlink", first, true);
    const std::string r2 = decks::add_rel(deck, 3, "hyperlink", second, true);
    decks::add_shape(deck, 3,
                     decks::sp(40, "Two links",
                               decks::body(decks::paragraph(decks::run("x", "<a:hlinkClick r:id=\"" + r1 + "\"/>") +
                                                            decks::run("y", "<a:hlinkClick r:id=\"" + r2 + "\"/>")))));
    open_deck();
    focus(2, 1);
    // Choosing the second link shows that the entry picked is opened, not just the first link
    // found.
    popups->choice = "External link to " + second;
    context_menu();
    ASSERT_EQ(popups->menus.size(), 1u);
    EXPECT_EQ(popups->menus[0], (std::vector<std::string>{"Delete Shape.", "Reposition Shape.", "Text.",
                                                          "External link to " + first,
                                                          "External link to " + second}));
    EXPECT_EQ(opened, std::vector<std::string>{second});
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ElementMenu, LinksOpenAtOnceAfterAYesOrNotAtAll) {
    open_deck();
    focus(0, 0);
    auto link = [](const std::string& address) {
        return element_menu::Entry{element_menu::Action::link, "External link to " + address, address};
    };
    const std::string folder = deck.parent_path().string();
    // answer is the reply preset for a yes/no question, asked tells whether one is expected, and
    // opened is what must reach the opener.
    struct Case {
        std::string address;
        int answer;
        bool asked;
        std::vector<std::string> opened;
    } cases[] = {
        {"https://example.org/", wxID_NO, false, {"https://example.org/"}},
        {"mailto:a@example.org", wxID_NO, false, {"mailto:a@example.org"}},
        {"notes.pdf", wxID_NO, true, {}},
        {"notes.pdf", wxID_YES, true, {folder + "/notes.pdf"}},
        {"ftp://example.org/x", wxID_YES, true, {"ftp://example.org/x"}},
        {"", wxID_YES, false, {}},
        {"-x", wxID_YES, false, {}},
    };
    // Web and mail addresses open without a question, even with No preset. A relative path is
    // asked about and resolved against the deck's folder; the ftp address is asked about too. An
    // empty address and one that starts with "-" are dropped silently.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        opened.clear();
        messages.shown.clear();
        messages.yes_no = c.answer;
        win->pm(link(c.address));
        EXPECT_EQ(opened, c.opened);
        ASSERT_EQ(messages.shown.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(messages.shown[0].caption, "Warning!");
            EXPECT_TRUE(messages.shown[0].style & wxYES_NO);
            // The question must name the full target. After a No nothing was opened to compare
            // with, so the text is checked for notes.pdf in the deck's folder, the only address
            // answered that way when asked.
            const std::string target = c.opened.empty() ? folder + "/notes.pdf" : c.opened[0];
            EXPECT_NE(messages.shown[0].text.find(target), std::string::npos) << messages.shown[0].text;
        }
    }
}

TEST_F(ElementMenu, NoFocusedElementSaysSo) {
    open_deck();
    focus(0, 0);
    // A state of 0 under this mask clears both focus and selection, so the list has rows but none
    // is focused.
    win->slideinfo->SetItemState(0, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    context_menu();
    win->focus_and_select_slide(1);  // an empty slide
    // Lets the selection event refill the element list before its rows are counted.
    guitest::pump(30);
    ASSERT_EQ(win->slideinfo->GetItemCount(), 0);
    context_menu();
    // One message for each case: rows without a focused one, and no rows at all.
    ASSERT_EQ(messages.shown.size(), 2u);
    for (auto& m : messages.shown) {
        EXPECT_EQ(m.text, "No shape was selected.");
        EXPECT_EQ(m.caption, "Oops.");
        EXPECT_TRUE(m.style & wxICON_INFORMATION);
    }
    EXPECT_TRUE(popups->menus.empty());
}

TEST_F(ElementMenu, ASlideNumberPlaceholderGetsNoMenu) {
    open_deck();
    focus(0, 1);
    context_menu();
    // Refused without a message, unlike the case where no element is focused.
    EXPECT_TRUE(popups->menus.empty());
    EXPECT_TRUE(messages.shown.empty());
    focus(0, 2);  // "Just Placeholder": no blank after the word
    context_menu();
    EXPECT_EQ(popups->menus.size(), 1u);
}

TEST_F(ElementMenu, ChosenJumpsMoveTheSlidesList) {
    open_deck();
    using element_menu::Action;
    // Builds an entry with an empty address, which the jumps have no use for.
    auto jump = [](Action a, const char* label) { return element_menu::Entry{a, label, {}}; };
    // Rows that start on slide 0 leave entry empty, because "Jumps" exists only there and its real
    // menu can be used. From the other slides the entry goes straight to pm(). Next from the last
    // slide and previous from the first stay where they are.
    struct {
        long from;
        const char* label;
        long to;
        element_menu::Entry entry;
    } table[] = {
        {0, "Jump to last slide.", 2, {}},
        {2, "Jump to first slide.", 0, jump(Action::jump_first, "Jump to first slide.")},
        {0, "Jump to next slide.", 1, {}},
        {1, "Jump to previous slide.", 0, jump(Action::jump_previous, "Jump to previous slide.")},
        {2, "Jump to next slide.", 2, jump(Action::jump_next, "Jump to next slide.")},
        {0, "Jump to previous slide.", 0, {}},
        {2, "Jump to last slide.", 2, jump(Action::jump_last, "Jump to last slide.")},
        {1, "Jump to first slide.", 0, jump(Action::jump_first, "Jump to first slide.")},
    };
    for (auto& row : table) {
        SCOPED_TRACE(std::string(row.label) + " from " + std::to_string(row.from));
        if (row.from == 0) {
            focus(0, 0);
        } else {
            win->focus_and_select_slide(row.from);
            guitest::pump(30);
        }
        // Taken before the jump for the rows that stay on their slide: the list must not grow by
        // being filled a second time.
        const auto rows_before = win->slideinfo->GetItemCount();
        if (row.from == 0) {
            // Through the menu: the entry chosen is carried out.
            popups->choice = row.label;
            context_menu();
            ASSERT_FALSE(popups->menus.empty());
            // menus collects every popup over the whole loop, so only the last one belongs to this
            // row.
            EXPECT_EQ(popups->menus.back(), kJumpsMenu);
        } else {
            win->pm(row.entry);
        }
        guitest::pump(30);
        EXPECT_EQ(win->focused_slide(), row.to);
        EXPECT_TRUE(win->slides->GetItemState(row.to, wxLIST_STATE_SELECTED));
        // The expected row count comes from the document itself, which shows that the element list
        // was refilled for the slide reached.
        const auto expected =
            static_cast<int>(pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(row.to)]).size());
        EXPECT_EQ(win->slideinfo->GetItemCount(), expected);
        if (row.to == row.from) {
            EXPECT_EQ(win->slideinfo->GetItemCount(), rows_before);
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
