// The element menu in a real editor: its entries, the slide jumps and the
// refusals, with the popup menu answered through GTK.
#include <gtk/gtk.h>
#include <wx/menu.h>

#include "elements/element_menu.h"
#include "editor_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string run_xml(const char* jump, const char* text) {
    std::string r = "<a:r>";
    if (jump)
        r += std::string("<a:rPr lang=\"en-US\"><a:hlinkClick r:id=\"\" "
                         "action=\"ppaction://hlinkshowjump?jump=") +
             jump + "\"/></a:rPr>";
    return r + "<a:t>" + text + "</a:t></a:r>";
}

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
            for (auto& ph : s.placeholders()) ph.delete_shape();
        }
        prs.slides()[2].shapes().add_shape("rect", pptx::Inches(1), pptx::Inches(1),
                                           pptx::Inches(1), pptx::Inches(1));
        prs.save(path.string());
    }
    const std::string slide = "ppt/slides/slide1.xml";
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

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

class ElementMenu : public fixture::Editor {
protected:
    // Labels of every menu that popped up, and the label to choose in it.
    std::vector<std::vector<std::string>> menus;
    std::string choose;

    void SetUp() override {
        fixture::Editor::SetUp();
        make_deck(deck);
    }

    void open_deck() {
        open(deck);
        win->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
            wxMenu* menu = e.GetMenu();
            if (!menu) return;
            std::vector<std::string> labels;
            GtkWidget* chosen = nullptr;
            for (auto* item : menu->GetMenuItems()) {
                labels.push_back(item->GetItemLabel().utf8_string());
                if (labels.back() == choose && !chosen) chosen = item->GetMenuItem();
            }
            menus.push_back(labels);
            // Choose (or dismiss) once GTK has finished showing it.
            GtkWidget* shell = menu->m_menu;
            g_idle_add(
                +[](gpointer data) -> gboolean {
                    auto* pair = static_cast<std::pair<GtkWidget*, GtkWidget*>*>(data);
                    if (pair->second)
                        gtk_menu_shell_activate_item(GTK_MENU_SHELL(pair->first), pair->second, TRUE);
                    else
                        gtk_menu_shell_deactivate(GTK_MENU_SHELL(pair->first));
                    delete pair;
                    return G_SOURCE_REMOVE;
                },
                new std::pair<GtkWidget*, GtkWidget*>(shell, chosen));
        });
    }

    void context_menu() {
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, win->slideinfo->GetId());
        win->edit_element(e);
        guitest::pump(50);
    }
};

TEST_F(ElementMenu, EntriesComeFromTheRunsAndTheSound) {
    pptx::Presentation prs(deck.string());
    auto shapes = pptx::list_shapes(prs.slides()[0]);
    ASSERT_EQ(shapes[0].name(), "Jumps");
    EXPECT_EQ(element_menu::entries(shapes[0]),
              (std::vector<std::string>{"Jump to next slide.", "Jump to last slide.",
                                        "Jump to previous slide.", "Jump to first slide."}));
    EXPECT_TRUE(element_menu::entries(pptx::list_shapes(prs.slides()[2])[0]).empty());
    // Reading the runs gave the plain run a properties element.
    auto saved = dir.path / "saved.pptx";
    prs.save(saved.string());
    EXPECT_EQ(count(support::read_member(deck, "ppt/slides/slide1.xml"), "<a:rPr"), 4u);
    EXPECT_EQ(count(support::read_member(saved, "ppt/slides/slide1.xml"), "<a:rPr"), 5u);

    auto audio_deck = support::corpus("poi-EmbeddedAudio.pptx");
    if (audio_deck.empty()) return;
    pptx::Presentation with_audio(audio_deck.string());
    EXPECT_EQ(element_menu::entries(pptx::list_shapes(with_audio.slides()[0])[0]),
              (std::vector<std::string>{"Play Audio."}));
}

TEST_F(ElementMenu, NoFocusedElementSaysSo) {
    open_deck();
    focus(0, 0);
    win->slideinfo->SetItemState(0, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    context_menu();
    win->focus_and_select_slide(1);  // an empty slide
    guitest::pump(30);
    ASSERT_EQ(win->slideinfo->GetItemCount(), 0);
    context_menu();
    ASSERT_EQ(messages.shown.size(), 2u);
    for (auto& m : messages.shown) {
        EXPECT_EQ(m.text, "No shape was selected.");
        EXPECT_EQ(m.caption, "Oops.");
        EXPECT_TRUE(m.style & wxICON_INFORMATION);
    }
    EXPECT_TRUE(menus.empty());
}

TEST_F(ElementMenu, ASlideNumberPlaceholderGetsNoMenu) {
    open_deck();
    focus(0, 1);
    context_menu();
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(messages.shown.empty());
    focus(0, 2);  // "Just Placeholder": no blank after the word
    context_menu();
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(ElementMenu, ChosenJumpsMoveTheSlidesList) {
    open_deck();
    struct {
        long from;
        const char* label;
        long to;
    } table[] = {
        {0, "Jump to last slide.", 2},     {2, "Jump to first slide.", 0},
        {0, "Jump to next slide.", 1},     {1, "Jump to previous slide.", 0},
        {2, "Jump to next slide.", 2},     {0, "Jump to previous slide.", 0},
    };
    for (auto& row : table) {
        SCOPED_TRACE(std::string(row.label) + " from " + std::to_string(row.from));
        if (row.from == 0) {
            focus(0, 0);
        } else {
            win->focus_and_select_slide(row.from);
            guitest::pump(30);
        }
        const auto rows_before = win->slideinfo->GetItemCount();
        if (row.from == 0) {
            // Through the menu: pm carries out the chosen item's label.
            choose = row.label;
            context_menu();
            ASSERT_FALSE(menus.empty());
            EXPECT_EQ(menus.back(),
                      (std::vector<std::string>{"Jump to next slide.", "Jump to last slide.",
                                                "Jump to previous slide.", "Jump to first slide."}));
        } else {
            win->element_action(row.label);
        }
        guitest::pump(30);
        EXPECT_EQ(win->focused_slide(), row.to);
        EXPECT_TRUE(win->slides->GetItemState(row.to, wxLIST_STATE_SELECTED));
        const auto expected =
            static_cast<int>(pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(row.to)]).size());
        EXPECT_EQ(win->slideinfo->GetItemCount(), expected);
        if (row.to == row.from) EXPECT_EQ(win->slideinfo->GetItemCount(), rows_before);
    }
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
