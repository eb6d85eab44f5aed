// The presentation editor in a real window: lists, chooser, slide menu,
// new documents, open, save and close.
#include <unistd.h>
#include <zip.h>
#include <wx/uiaction.h>

#include <deque>
#include <regex>

#include "gui_fixture.h"
#include "sections.h"
#include "slides/describe.h"

using namespace vptest;

namespace {

// Drives the presentation editor through its window and compares what the lists, focus and dialogs
// show with the document in memory and, after a save, with the file on disk. A test makes or picks
// a deck, acts through a button, menu entry, list row or key command, and then reads both sides.
// Expected dialogs are queued in a Dialogs object before the action that raises them. The elements
// list belongs to the slide at the focused row, so tests that move, add or delete slides check it
// too. Editor, NewPresentation and Files are three names for one fixture.
const fs::path corpus = VANDREL_CORPUS;

// An empty string stands for a deck that is absent, and callers turn it into a skipped test.
std::string corpus_deck(const std::string& name) {
    const fs::path p = corpus / name;
    return fs::exists(p) ? p.string() : std::string();
}

// The elements list must show exactly what the descriptions say for the slide.
void expect_elements_match(Mywin* win, std::size_t index, bool summary) {
    // Expected rows come from the same function that fills in the descriptions, so this proves
    // that the list is in step with the slide, not that the wording is right. It reads the
    // document at the time of the call, after any edit.
    auto slide = g.prs->slides()[index];
    std::vector<std::string> expected;
    for (const auto& shape : pptx::list_shapes(slide))
        expected.push_back(slides::element_description(shape, summary));
    EXPECT_EQ(rows(win->slideinfo), expected) << "slide " << index << (summary ? " summary" : " full");
    if (!expected.empty()) {
        EXPECT_EQ(focused_row(win->slideinfo), 0);
        EXPECT_EQ(selected_rows(win->slideinfo), std::vector<long>{0});
    }
}

// Copies a deck without its slide layouts (and so without slides of them):
// the master keeps no layout list and no layout relationship.
void write_without_layouts(const std::string& src, const std::string& dst) {
    int err = 0;
    zip_t* in = zip_open(src.c_str(), ZIP_RDONLY, &err);
    // ASSERT macros need a void function and leave only this helper, so the caller goes on after a
    // failure and must check the result itself.
    ASSERT_NE(in, nullptr);
    zip_t* out = zip_open(dst.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(out, nullptr);
    std::deque<std::string> keep;  // buffers live until the archive is written
    for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0); ++i) {
        const std::string name = zip_get_name(in, i, 0);
        // The prefix also covers ppt/slideLayouts/_rels/, so the layouts go with their own
        // relationship files. The three edits below remove what still names them: the content
        // types, the master's relationships and its layout list. Leaving one would point to a part
        // that is no longer there.
        if (name.rfind("ppt/slideLayouts/", 0) == 0) continue;
        zip_stat_t st;
        zip_stat_index(in, i, 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(in, i, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (name == "[Content_Types].xml")
            data = std::regex_replace(data, std::regex("<Override PartName=\"/ppt/slideLayouts/[^>]*/>"), "");
        if (name.find("slideMasters/_rels/") != std::string::npos)
            data = std::regex_replace(data, std::regex("<Relationship [^>]*slideLayouts/[^>]*/>"), "");
        // The name test leaves out the relationship file, which has been dealt with above. In the
        // pattern, [\s\S] also matches line breaks, which a dot does not, and *? stops at the
        // first closing tag.
        if (name.find("slideMasters/slideMaster") != std::string::npos && name.find("_rels") == std::string::npos)
            data = std::regex_replace(data, std::regex("<p:sldLayoutIdLst>[\\s\\S]*?</p:sldLayoutIdLst>"), "");
        // The source is made with ownership flag 0, so libzip reads this memory as late as
        // zip_close. A deque does not move its elements when it grows at the end; in a vector,
        // growth could move short strings and leave earlier sources pointing at freed memory.
        keep.push_back(std::move(data));
        zip_source_t* source = zip_source_buffer(out, keep.back().data(), keep.back().size(), 0);
        zip_file_add(out, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    zip_discard(in);
    ASSERT_EQ(zip_close(out), 0);
}

}  // namespace

// ---- opening and the two lists ----

using Editor = Window;

TEST_F(Editor, CorpusDeckListsBothModes) {
    const std::string path = corpus_deck("shapecrawler-039.pptx");
    const std::string many = corpus_deck("pypptx-act-props.pptm");
    if (path.empty() || many.empty()) GTEST_SKIP() << "corpus not present";

    for (bool summary : {false, true}) {
        // The flag is set before the deck is opened and the same value goes to
        // expect_elements_match, so the list and the expected rows use one mode.
        g.summary = summary;
        open(many);
        ASSERT_NE(win->slides, nullptr);
        auto deck = g.prs->slides();
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < deck.size(); ++i) expected.push_back(slides::slide_row_text(deck[i], i));
        EXPECT_EQ(rows(win->slides), expected);
        EXPECT_EQ(column_title(win->slides), "Slides.");
        EXPECT_EQ(focused_row(win->slides), 0);
        for (std::size_t i = 0; i < deck.size(); ++i) {
            move_to(win->slides, static_cast<long>(i));
            expect_elements_match(win, i, summary);
            EXPECT_EQ(column_title(win->slideinfo), "Slide elements.");
        }
        if (!summary) {
            // Fixed texts pin the wording here, as the comparison above would pass if both sides
            // were wrong in the same way.
            move_to(win->slides, 0);
            EXPECT_EQ(rows(win->slideinfo), std::vector<std::string>{"TextBox 1: First"});
            move_to(win->slides, 3);
            EXPECT_EQ(rows(win->slideinfo), std::vector<std::string>{"TextBox 1: Next"});
        }

        // Groups are flattened: ten elements, no row for either group.
        open(path);
        expect_elements_match(win, 0, summary);
        const auto r = rows(win->slideinfo);
        ASSERT_EQ(r.size(), 10u);
        if (summary) {
            EXPECT_EQ(r[2], "TextBox 1: contains text");
            EXPECT_EQ(r[3], "Таблица 3: contains table");
            EXPECT_EQ(r[0], "Диаграмма 5: contains chart");
        } else {
            EXPECT_EQ(r[2], "TextBox 1: Test shape");
            EXPECT_EQ(r[3], "Таблица 3: contains table");
            EXPECT_EQ(r[4], "TextBox 6: test1");
            EXPECT_EQ(r[8], "Rectangle 12: 3 levels");
            EXPECT_EQ(r[9], "Rectangle 16: Shape with Text");
        }
    }
}

TEST_F(Editor, NamedAndUnnamedSlides) {
    const std::string path = make_deck({"Agenda", "", " "});
    open(path);
    EXPECT_EQ(rows(win->slides), (std::vector<std::string>{"Agenda", "Slide 2", " "}));
    EXPECT_EQ(focused_row(win->slides), 0);
    EXPECT_EQ(selected_rows(win->slides), std::vector<long>{0});
    EXPECT_EQ(g.path, path);
    EXPECT_EQ(rows(win->slideinfo).size(), pptx::list_shapes(g.prs->slides()[0]).size());
    // make_deck writes each slide's original number into its body. Names and positions change in
    // later tests, but this text does not, so it tells which slide the elements list shows.
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 1");
    // Focus arrives through the event loop, so the test pumps events until it is there instead of
    // reading it at once.
    EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->slides); }));
}

TEST_F(Editor, DeckWithoutSlides) {
    pptx::Presentation doc;
    const std::string path = (dir / "empty.pptx").string();
    doc.save(path);
    open(path);
    EXPECT_EQ(win->slides->GetItemCount(), 0);
    EXPECT_EQ(win->slideinfo->GetItemCount(), 0);
    EXPECT_EQ(column_title(win->slideinfo), "Elements of slide.");
    EXPECT_EQ(win->focused_slide(), -1);
    {
        Dialogs d;
        d.box("No slide was selected.", "Oops.");
        // The event is built by hand and names the list as its source. ProcessEvent returns only
        // after the handler, and so after the dialog, which is why the answer is queued before.
        wxContextMenuEvent ev(wxEVT_CONTEXT_MENU, win->slides->GetId());
        ev.SetEventObject(win->slides);
        win->slides->GetEventHandler()->ProcessEvent(ev);
    }
}

TEST_F(Editor, FileThatCannotBeOpenedLeadsToStartScreen) {
    const std::string good = make_deck({"Kept"});
    open(good);
    // Kept only to compare the address: a failed open must leave the earlier document and path in
    // place, although the window goes back to the start screen.
    auto* before = g.prs.get();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened. The three names cover a missing file, one that is not a zip and one whose name is
    // not valid UTF-8.
    std::ofstream(dir / "broken.pptx") << "not a zip";
    for (const std::string& bad : {(dir / "missing.pptx").string(), (dir / "broken.pptx").string(),
                                  std::string("\xff\xfe.pptx")}) {
        Dialogs d;
        d.box("the file could not be opened!", "Error!");
        win->edit_pres(bad);
        guitest::pump(20);
        EXPECT_EQ(g.prs.get(), before);
        EXPECT_EQ(g.path, good);
        EXPECT_NE(button(win->panel, "New Presentation."), nullptr);
        EXPECT_EQ(win->slides, nullptr);
    }
}

TEST_F(Editor, EditorKeysAfterBuildAndAfterReturns) {
    open(make_deck({"A", "B"}));
    // Asks the window's current accelerator table which command a key would send, without pressing
    // it. GetCommand needs just the key code and modifiers and returns -1 when nothing matches.
    auto command_of = [&](int modifiers, int key) {
        wxKeyEvent ev(wxEVT_KEY_DOWN);
        ev.m_keyCode = key;
        ev.m_controlDown = modifiers & wxMOD_CONTROL;
        ev.m_altDown = modifiers & wxMOD_ALT;
        return win->GetAcceleratorTable()->GetCommand(ev);
    };
    // Run after the build, after closing the layout chooser and after adding a shape, since each
    // return has to put the editor's own keys back in place of the general ones.
    auto expect_editor_table = [&] {
        EXPECT_EQ(command_of(wxMOD_CONTROL, 'S'), win->editor_ids[5]);
        EXPECT_EQ(command_of(wxMOD_CONTROL, 'A'), win->editor_ids[6]);
        EXPECT_EQ(command_of(wxMOD_ALT, 'P'), win->editor_ids[0]);
        EXPECT_EQ(command_of(wxMOD_CONTROL, 'M'), -1);
    };
    expect_editor_table();

    // Ctrl+A opens the chooser, as "Add Slide." does.
    wxCommandEvent add(wxEVT_MENU, win->editor_ids[6]);
    win->ProcessWindowEvent(add);
    ASSERT_NE(win->panel2, nullptr);
    EXPECT_EQ(command_of(wxMOD_CONTROL, 'S'), -1);  // the general table while the chooser is open
    press(button(win->panel2, "Close."));
    EXPECT_EQ(win->panel2, nullptr);
    expect_editor_table();

    // Ctrl+S saves, as "Save." does.
    {
        Dialogs d;
        d.box("Presentation Saved.", "Yay!");
        wxCommandEvent save(wxEVT_MENU, win->editor_ids[5]);
        win->ProcessWindowEvent(save);
    }

    win->addshape(nullptr);
    ASSERT_NE(win->types, nullptr);
    activate(win->types, 0);
    expect_editor_table();
}

// ---- rebuilding the slides list ----

TEST_F(Editor, RefreshKeepsRowPositionAndRefillsElements) {
    open(make_deck({"A", "B", "C"}));
    move_to(win->slides, 1);
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 2");

    // The row is selected already: the elements list must still follow it.
    g.prs->slides()[1].set_name("B2");
    // C goes to position 1, which makes A, C, B2. The focus stays on row 1, so the row is the same
    // but its slide is now C, whose body carries the number 3.
    g.prs->move_slide(g.prs->slides()[2], 1);
    win->refresh_slides();
    EXPECT_EQ(rows(win->slides), (std::vector<std::string>{"A", "C", "B2"}));
    EXPECT_EQ(focused_row(win->slides), 1);
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 3");

    // No row focused: row 0.
    win->slides->SetItemState(1, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    win->refresh_slides();
    EXPECT_EQ(focused_row(win->slides), 0);
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 1");
}

TEST_F(Editor, JumpOntoSelectedRowRefillsElements) {
    open(make_deck({"A", "B"}));
    // Elements list out of step with the selected row, as after an edit.
    win->slideinfo->DeleteAllItems();
    // Row 0 is selected already, so no change of selection can be counted on to refill the list;
    // the call has to do it itself.
    win->focus_and_select_slide(0);
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 1");
    win->focus_and_select_slide(1);
    EXPECT_EQ(focused_row(win->slides), 1);
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 2");
}

// ---- slide-layout chooser ----

TEST_F(Editor, LayoutChooserAddsSlideOfActivatedLayout) {
    open(make_deck({"A", "B", "C"}));
    move_to(win->slides, 1);
    press(button(win->panel, "Add Slide."));
    ASSERT_NE(win->panel2, nullptr);
    EXPECT_FALSE(win->panel->IsShown());
    auto layouts = g.prs->slide_layouts();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < layouts.size(); ++i) names.push_back(layouts[i].name());
    EXPECT_EQ(rows(win->types), names);
    EXPECT_EQ(column_title(win->types), "Slide Types.");
    EXPECT_EQ(focused_row(win->types), 0);
    auto texts = controls<wxStaticText>(win->panel2);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(u8(texts[0]->GetLabel()), "Slide types.");
    ASSERT_GE(names.size(), 3u);

    // The chooser's row is the index into slide_layouts(), so row 2 must give layouts[2]. The
    // slide goes to the end, unnamed and thus Slide 4, while the focus stays on row 1.
    activate(win->types, 2);
    EXPECT_EQ(win->panel2, nullptr);
    EXPECT_TRUE(win->panel->IsShown());
    ASSERT_EQ(g.prs->slides().size(), 4u);
    EXPECT_TRUE(g.prs->slides()[3].slide_layout() == layouts[2]);
    EXPECT_EQ(rows(win->slides), (std::vector<std::string>{"A", "B", "C", "Slide 4"}));
    EXPECT_EQ(focused_row(win->slides), 1);
    EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->slides); }));

    // "Close." adds nothing.
    press(button(win->panel, "Add Slide."));
    press(button(win->panel2, "Close."));
    EXPECT_EQ(win->panel2, nullptr);
    EXPECT_EQ(g.prs->slides().size(), 4u);
    EXPECT_EQ(rows(win->slides).size(), 4u);
    EXPECT_EQ(focused_row(win->slides), 1);
}

// A slide added to a deck without slides is focused and selected, so the
// elements list describes it: in a deck opened empty and in one emptied by
// "Delete Slide." (whose sections then take the new slide).
TEST_F(Editor, SlideAddedToAnEmptyDeckIsListedWithItsElements) {
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied" : "opened empty");
        const std::string path = make_deck(emptied ? std::vector<std::string>{"A"} : std::vector<std::string>{});
        // In this notation a bar separates sections, so A| is one section with A and a second one
        // that is empty. An underscore stands for a slide without a name: the result _| means that
        // the new slide went into the first section.
        if (emptied) decktest::write_sections(path, "A|");
        open(path);
        if (emptied) {
            move_to(win->slides, 0);
            choose("Delete Slide.");
        }
        ASSERT_EQ(win->slides->GetItemCount(), 0);
        press(button(win->panel, "Add Slide."));
        activate(win->types, 1);
        ASSERT_EQ(g.prs->slides().size(), 1u);
        EXPECT_EQ(rows(win->slides), std::vector<std::string>{"Slide 1"});
        EXPECT_EQ(focused_row(win->slides), 0);
        EXPECT_EQ(selected_rows(win->slides), std::vector<long>{0});
        ASSERT_FALSE(pptx::list_shapes(g.prs->slides()[0]).empty());
        expect_elements_match(win, 0, false);
        EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->slides); }, 3000));
        {
            Dialogs d;
            d.box("Presentation Saved.", "Yay!");
            press(button(win->panel, "Save."));
        }
        if (emptied) {
            EXPECT_EQ(decktest::sections(path), "_|");
        }
    }
}

// Slides moved, added and deleted from the editor keep the deck's sections
// listing every slide once, in slide order, in the saved file.
TEST_F(Editor, SectionsFollowTheSlideMenuAndTheChooser) {
    const std::string path = make_deck({"A", "B", "C", "D"});
    decktest::write_sections(path, "A B|C D");
    open(path);
    // row counts from 0 as the list does, place from 1 as the prompt does.
    auto move = [&](long row, const std::string& place) {
        move_to(win->slides, row);
        Dialogs d;
        d.prompt("Please enter which slide this should now become", place, wxID_OK, "");
        choose("Move Slide.");
    };
    // From A B|C D, this gives B|C A D: the slide joins the section of the place it lands in. The
    // next move gives D B|C A, the new slide goes to the end, and deleting row 1 takes B, which
    // leaves D|C A _.
    move(0, "3");  // the first section's first slide into the second
    move(3, "1");  // the last slide to the front
    press(button(win->panel, "Add Slide."));
    activate(win->types, 6);
    move_to(win->slides, 1);
    choose("Delete Slide.");
    EXPECT_EQ(rows(win->slides), (std::vector<std::string>{"D", "C", "A", "Slide 4"}));
    {
        Dialogs d;
        d.box("Presentation Saved.", "Yay!");
        press(button(win->panel, "Save."));
    }
    // Read from the saved file. Without the bars the sections give the same order as the slides,
    // so no slide is missing, doubled or out of place.
    EXPECT_EQ(decktest::sections(path), "D|C A _");
    EXPECT_EQ(decktest::slide_order(path), "D C A _");
}

TEST_F(Editor, LayoutChooserOfDeckWithoutLayouts) {
    pptx::Presentation doc;
    const std::string full = (dir / "full.pptx").string(), bare = (dir / "bare.pptx").string();
    // A new presentation has no slides, so dropping the layouts leaves no slide that refers to
    // one.
    doc.save(full);
    write_without_layouts(full, bare);
    open(bare);
    ASSERT_NE(win->slides, nullptr);
    ASSERT_EQ(g.prs->slide_layouts().size(), 0u);
    press(button(win->panel, "Add Slide."));
    ASSERT_NE(win->panel2, nullptr);
    EXPECT_EQ(win->types->GetItemCount(), 0);
    EXPECT_EQ(focused_row(win->types), -1);
    press(button(win->panel2, "Close."));
    EXPECT_EQ(win->panel2, nullptr);
    EXPECT_TRUE(win->panel->IsShown());
    EXPECT_EQ(g.prs->slides().size(), 0u);
}

// ---- shape-type chooser ----

TEST_F(Editor, ShapeChooserAddsShapeOfFocusedRow) {
    open(make_deck({"A", "B"}));
    move_to(win->slides, 1);
    choose("Add shape.");
    ASSERT_NE(win->panel2, nullptr);
    std::vector<std::string> labels;
    for (auto& e : g.shapes) labels.push_back(e.first);
    EXPECT_EQ(rows(win->types), labels);
    EXPECT_EQ(column_title(win->types), "Shape Types.");
    EXPECT_EQ(u8(win->types->GetName()), "Types of Shape.");
    EXPECT_EQ(u8(controls<wxStaticText>(win->panel2).at(0)->GetLabel()), "Shape types.");
    ASSERT_GE(labels.size(), 3u);

    auto slide = g.prs->slides()[1];
    const auto before = pptx::list_shapes(slide).size();
    // The free place is asked for before the shape is added, since the new shape would itself
    // count as occupied space afterwards.
    const auto place = pptx::occupied(slide, 1, 1);
    move_to(win->types, 2);
    activate(win->types, 2);
    EXPECT_EQ(win->panel2, nullptr);
    const auto after = pptx::list_shapes(slide);
    ASSERT_EQ(after.size(), before + 1);
    const auto& added = after.back();
    EXPECT_EQ(added.left(), place[0].emu());
    EXPECT_EQ(added.top(), place[1].emu());
    EXPECT_EQ(added.width(), pptx::EMU_PER_INCH);
    EXPECT_EQ(added.height(), 2 * pptx::EMU_PER_INCH);
    EXPECT_EQ(rows(win->slideinfo).size(), after.size());
    EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->slideinfo); }));
    // Both slides start with the same number of shapes, so a difference of one shows that only the
    // slide at row 1 has changed.
    EXPECT_EQ(g.prs->slides()[0].shapes().size(), g.prs->slides()[1].shapes().size() - 1);
}

// ---- the slide menu ----

TEST_F(Editor, SlideMenuEntries) {
    open(make_deck({"A"}));
    // The menu is attached to no window or menu bar, so the caller owns it and has to delete it.
    std::unique_ptr<wxMenu> menu(win->build_slide_menu());
    std::vector<std::string> labels;
    std::vector<int> ids;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        labels.push_back(u8(item->GetItemLabelText()));
        ids.push_back(item->GetId());
        EXPECT_FALSE(item->IsCheckable());
        EXPECT_FALSE(item->IsSeparator());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Add shape.", "Add table.", "Add text box.", "Add chart.",
                                                "View Slide Information.", "Rename Slide.", "Delete Slide.",
                                                "Move Slide.", "Audio Positioning."}));
    // The members are not numbered in menu order: the four adding entries hold yib6 to yib9, and
    // the other five yib1 to yib5.
    EXPECT_EQ(ids, (std::vector<int>{win->yib6, win->yib7, win->yib8, win->yib9, win->yib1, win->yib2,
                                     win->yib3, win->yib4, win->yib5}));
    // Each build hands out new ids, so an id kept from an earlier menu does not fit a later one.
    std::unique_ptr<wxMenu> again(win->build_slide_menu());
    EXPECT_NE(again->GetMenuItems()[0]->GetId(), ids[0]);
}

// The real popup menu, driven by the keyboard: the fifth entry is chosen.
TEST_F(Editor, PopupMenuChoiceReachesItsAction) {
    open(make_deck({"Agenda"}));
    win->Raise();
    win->slides->SetFocus();
    guitest::pump(100);
    auto slide = g.prs->slides()[0];
    const std::string text = "Slide name: Agenda, Layout: " + slide.slide_layout().name() +
                             ", Shapes: " + std::to_string(pptx::list_shapes(slide).size()) + ".";
    wxTimer keys;
    int step = 0;
    // The popup menu runs its own event loop inside ProcessEvent, and nothing after that call runs
    // until the menu closes. The timer still fires in that loop and sends the keys from there:
    // Down on ticks 1 to 4, Return on tick 5, 150 ms apart.
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        // The menu opens on its first entry: four Downs reach the fifth.
        if (step++ < 4) sim.Char(WXK_DOWN);
        else {
            sim.Char(WXK_RETURN);
            keys.Stop();
        }
    });
    keys.Start(150);
    Dialogs d;
    d.box(text, "Information.");
    wxContextMenuEvent ev(wxEVT_CONTEXT_MENU, win->slides->GetId());
    ev.SetEventObject(win->slides);
    win->slides->GetEventHandler()->ProcessEvent(ev);
    guitest::pump(100);
    keys.Stop();
}

TEST_F(Editor, AddTable) {
    struct Case {
        std::string columns, rows;
        bool added;
        std::size_t want_rows = 0, want_columns = 0;
    };
    // Either number must be a whole one from 1 to 100; blanks around it and a plus sign are
    // accepted. 101, a fraction and a number too large for an integer are refused. The typed order
    // is columns then rows, while the expected values are rows then columns: typed 3 and 2 means 2
    // rows of 3 columns.
    const Case cases[] = {
        {"3", "2", true, 2, 3},  {" 3 ", "+2", true, 2, 3}, {"1", "1", true, 1, 1},
        {"100", "1", true, 1, 100},
        {"0", "2", false},       {"-1", "2", false},         {"2.5", "2", false}, {"", "2", false},
        {"3", "", false},        {"three", "2", false},      {"3", "0", false},   {"101", "1", false},
        {"1", "101", false},     {"99999999999999999999", "1", false},
    };
    for (const Case& c : cases) {
        open(make_deck({"A", "B"}));
        move_to(win->slides, 1);
        auto slide = g.prs->slides()[1];
        const auto before = pptx::list_shapes(slide).size();
        {
            Dialogs d;
            d.prompt("Please enter how many columns your table has.", c.columns, wxID_OK, "");
            // The second prompt comes even when the first answer is already bad, so both are
            // queued in the refused cases too.
            d.prompt("Please enter how many rows you would like.", c.rows, wxID_OK, "");
            if (c.added) d.box("Your table has been added!", "Great!");
            else d.box("One of those was not valid.", "Error!");
            choose("Add table.");
        }
        const auto after = pptx::list_shapes(slide);
        SCOPED_TRACE(c.columns + " x " + c.rows);
        if (!c.added) {
            EXPECT_EQ(after.size(), before);
            continue;
        }
        ASSERT_EQ(after.size(), before + 1);
        const auto& table = after.back();
        ASSERT_TRUE(table.has_table());
        EXPECT_EQ(table.table().rows(), c.want_rows);
        EXPECT_EQ(table.table().columns(), c.want_columns);
        EXPECT_EQ(table.width(), static_cast<std::int64_t>(2 * c.want_columns) * pptx::EMU_PER_INCH);
        EXPECT_EQ(table.height(), static_cast<std::int64_t>(2 * c.want_rows) * pptx::EMU_PER_INCH);
        EXPECT_EQ(rows(win->slideinfo).size(), after.size());
        EXPECT_EQ(pptx::list_shapes(g.prs->slides()[0]).size(), before);
    }
}

TEST_F(Editor, AddTablePlacedByFreeSpace) {
    open(make_deck({"A"}));
    auto slide = g.prs->slides()[0];
    // Asks for 6 by 4 inches, the size of 3 columns and 2 rows at 2 inches each, before the table
    // takes up the space.
    const auto place = pptx::occupied(slide, 6, 4);
    {
        Dialogs d;
        d.prompt("Please enter how many columns your table has.", "3");
        d.prompt("Please enter how many rows you would like.", "2");
        d.box("Your table has been added!", "Great!");
        choose("Add table.");
    }
    const auto table = pptx::list_shapes(slide).back();
    EXPECT_EQ(table.left(), place[0].emu());
    EXPECT_EQ(table.top(), place[1].emu());
    // Cancelling the first prompt still asks the second.
    {
        Dialogs d;
        d.prompt("Please enter how many columns your table has.", "", wxID_CANCEL);
        d.prompt("Please enter how many rows you would like.", "2");
        d.box("One of those was not valid.", "Error!");
        choose("Add table.");
    }
}

TEST_F(Editor, AddTextBox) {
    open(make_deck({"A", "B"}));
    move_to(win->slides, 1);
    auto slide = g.prs->slides()[1];
    const auto place = pptx::occupied(slide, 2, 2);
    const auto before = pptx::list_shapes(slide).size();
    {
        Dialogs d;
        d.box("Your text box has been added.", "Great,!");
        choose("Add text box.");
    }
    const auto after = pptx::list_shapes(slide);
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().left(), place[0].emu());
    EXPECT_EQ(after.back().top(), place[1].emu());
    EXPECT_EQ(after.back().width(), 2 * pptx::EMU_PER_INCH);
    EXPECT_EQ(after.back().height(), 2 * pptx::EMU_PER_INCH);
    EXPECT_TRUE(after.back().has_text_frame());
    EXPECT_EQ(after.back().text(), "");
    EXPECT_EQ(rows(win->slideinfo).size(), after.size());
}

TEST_F(Editor, ViewSlideInformation) {
    open(make_deck({"Agenda", ""}));
    for (long row : {0L, 1L}) {
        move_to(win->slides, row);
        auto slide = g.prs->slides()[static_cast<std::size_t>(row)];
        // A slide without a name is reported as None set here, although its row in the list reads
        // Slide 2.
        const std::string name = row == 0 ? "Agenda" : "None set";
        const std::string text = "Slide name: " + name + ", Layout: " + slide.slide_layout().name() +
                                 ", Shapes: " + std::to_string(pptx::list_shapes(slide).size()) + ".";
        Dialogs d;
        d.box(text, "Information.");
        choose("View Slide Information.");
    }
}

TEST_F(Editor, ViewSlideInformationCountsGroupMembers) {
    const std::string path = corpus_deck("shapecrawler-039.pptx");
    if (path.empty()) GTEST_SKIP() << "corpus not present";
    open(path);
    auto slide = g.prs->slides()[0];
    std::string name = slide.name().empty() ? "None set" : slide.name();
    Dialogs d;
    // The count of 10 takes in the members of groups and leaves out the groups themselves, as the
    // elements list does.
    d.box("Slide name: " + name + ", Layout: " + slide.slide_layout().name() + ", Shapes: 10.", "Information.");
    choose("View Slide Information.");
}

TEST_F(Editor, RenameSlide) {
    struct Case {
        std::string answer;
        int button;
        bool type;
        std::string name, row;
    };
    // The name is whatever the field holds when the prompt closes, with either button: text typed
    // before Cancel is used, and an untouched Cancel puts Old back. Blanks around the text are
    // kept, and an empty answer returns the row to its number.
    const Case cases[] = {
        {"Results", wxID_OK, true, "Results", "Results"},
        {"", wxID_OK, true, "", "Slide 2"},
        {"  padded ", wxID_OK, true, "  padded ", "  padded "},
        {"typed then cancelled", wxID_CANCEL, true, "typed then cancelled", "typed then cancelled"},
        {"", wxID_CANCEL, false, "Old", "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        open(make_deck({"A", "Old", "C"}));
        move_to(win->slides, 1);
        {
            Dialogs d;
            const std::string title = "Please enter the new name of the slide. Leave blank to set as default.";
            if (c.type) d.prompt(title, c.answer, c.button, "Old");
            else d.prompt_untouched(title, c.button, "Old");
            choose("Rename Slide.");
        }
        EXPECT_EQ(g.prs->slides()[1].name(), c.name);
        EXPECT_EQ(rows(win->slides)[1], c.row);
        EXPECT_EQ(focused_row(win->slides), 1);
        EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 2");
    }
}

TEST_F(Editor, DeleteSlide) {
    open(make_deck({"A", "B", "C"}));
    // Deleting row 1 moves C up into it, so the focus keeps its row and the elements list changes
    // to the body of slide 3.
    move_to(win->slides, 1);
    choose("Delete Slide.");
    EXPECT_EQ(slide_names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(rows(win->slides), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(focused_row(win->slides), 1);
    EXPECT_EQ(selected_rows(win->slides), std::vector<long>{1});
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 3");

    // The focused last slide goes: the new last row takes over.
    choose("Delete Slide.");
    EXPECT_EQ(rows(win->slides), std::vector<std::string>{"A"});
    EXPECT_EQ(focused_row(win->slides), 0);
    EXPECT_EQ(selected_rows(win->slides), std::vector<long>{0});
    EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide 1");

    // The only slide goes: nothing is listed, and the menu no longer opens.
    choose("Delete Slide.");
    EXPECT_EQ(win->slides->GetItemCount(), 0);
    EXPECT_EQ(win->slideinfo->GetItemCount(), 0);
    EXPECT_EQ(g.prs->slides().size(), 0u);
    Dialogs d;
    d.box("No slide was selected.", "Oops.");
    // An activated row asks for the menu just as the context menu event does in DeckWithoutSlides,
    // and the same message answers it.
    wxListEvent ev(wxEVT_LIST_ITEM_ACTIVATED, win->slides->GetId());
    ev.SetEventObject(win->slides);
    win->slides->GetEventHandler()->ProcessEvent(ev);
}

TEST_F(Editor, MoveSlide) {
    struct Case {
        std::string answer;
        std::vector<std::string> order;
        bool refused;
    };
    // The slide at row 2, C, is moved, and answers count from 1. Answer 1 gives C A B D and 2
    // gives A C B D. Numbers beyond the end, even ones too large for an integer, mean the last
    // place. An empty answer does nothing without a message, while a single blank is refused like
    // a word.
    const Case cases[] = {
        {"", {"A", "B", "C", "D"}, false},
        {"0", {"A", "B", "C", "D"}, true},
        {"-1", {"A", "B", "C", "D"}, true},
        {"word", {"A", "B", "C", "D"}, true},
        {" ", {"A", "B", "C", "D"}, true},
        {"1", {"C", "A", "B", "D"}, false},
        {" +4 ", {"A", "B", "D", "C"}, false},
        {"2", {"A", "C", "B", "D"}, false},
        {"99", {"A", "B", "D", "C"}, false},
        {"99999999999999999999999", {"A", "B", "D", "C"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        open(make_deck({"A", "B", "C", "D"}));
        move_to(win->slides, 2);
        {
            Dialogs d;
            d.prompt("Please enter which slide this should now become", c.answer, wxID_OK, "");
            if (c.refused) d.box("Invalid entry for this prompt.", "Information.");
            choose("Move Slide.");
        }
        EXPECT_EQ(slide_names(), c.order);
        EXPECT_EQ(rows(win->slides), c.order);
        // The focus stays at its row and does not follow the moved slide.
        EXPECT_EQ(focused_row(win->slides), 2);
        // The elements list follows the slide now at the focused position.
        const std::string& now = c.order[2];
        // Slides were named A to D in their original order, so the letter gives the number in the
        // body. After answer 1 the order is C A B D, row 2 holds B, and the body must read slide
        // 2.
        const int number = now[0] - 'A' + 1;
        EXPECT_EQ(last_row(win->slideinfo), "Body: text of slide " + std::to_string(number));
    }
}

// ---- new presentation ----

using NewPresentation = Window;

TEST_F(NewPresentation, CreateCloseReopen) {
    win->openscreen();
    press(button(win->panel, "New Presentation."));
    ASSERT_NE(win->setsave, nullptr);
    EXPECT_EQ(u8(win->setsave->GetLabel()), "Set Save Location");
    EXPECT_EQ(win->FindFocus(), win->setsave);
    EXPECT_EQ(u8(win->t1->GetName()), "File Name.");
    // The chosen folder is held in the button's label, and Create reads it from there, so setting
    // the label stands in for the folder dialog.
    win->setsave->SetLabel(wxString::FromUTF8(dir.string()));
    win->t1->SetValue("My First Deck");
    press(button(win->panel, "Create."));

    // The name typed as My First Deck is lowered, its spaces become hyphens and the extension is
    // added.
    const fs::path file = dir / "my-first-deck.pptx";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(g.path, file.string());
    ASSERT_NE(win->slides, nullptr);
    EXPECT_EQ(rows(win->slides), std::vector<std::string>{"Slide 1"});

    press(button(win->panel, "Close."));
    EXPECT_NE(button(win->panel, "New Presentation."), nullptr);
    EXPECT_EQ(g.path, file.string());

    // What "Open Presentation." hands over once the file is picked.
    win->edit_pres(file.string());
    guitest::pump(20);
    ASSERT_NE(win->slideinfo, nullptr);
    const auto r = rows(win->slideinfo);
    // Compares only the end of a row, because the part before the colon is the element's name,
    // which this test does not fix.
    auto has = [&](const std::string& tail) {
        for (const auto& row : r)
            if (row.size() >= tail.size() && row.compare(row.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has(": First slide!")) << ::testing::PrintToString(r);
    EXPECT_TRUE(has(": This is a placeholder slide created by Vandrel Presentations!"))
        << ::testing::PrintToString(r);
    EXPECT_EQ(g.prs->slides().size(), 1u);
    EXPECT_EQ(g.prs->slides()[0].shapes()[0].text(), "First slide!");
    EXPECT_EQ(g.prs->slides()[0].placeholder(1).text(),
              "This is a placeholder slide created by Vandrel Presentations!");

    // "Save." writes to the created file.
    const auto before = fs::last_write_time(file);
    g.prs->slides()[0].set_name("Saved name");
    {
        Dialogs d;
        d.box("Presentation Saved.", "Yay!");
        press(button(win->panel, "Save."));
    }
    // File times can be coarse, so equal times are allowed; the proof of the save is the name read
    // back below.
    EXPECT_GE(fs::last_write_time(file), before);
    EXPECT_EQ(pptx::Presentation(file.string()).slides()[0].name(), "Saved name");
}

TEST_F(NewPresentation, ChecksFolderThenName) {
    wxCommandEvent none;
    win->newpres(none);
    struct Case {
        std::string folder, name, text;
    };
    // The folder is checked first: with both fields unusable the message is about the path. The
    // label's starting text and an empty label fail that check as a missing folder does, and only
    // a good folder lets the name be looked at.
    const Case cases[] = {
        {"Set Save Location", "", "The save path is not valid."},
        {"Set Save Location", "deck", "The save path is not valid."},
        {"/no/such/folder", "deck", "The save path is not valid."},
        {"", "deck", "The save path is not valid."},
        {dir.string(), "", "The file name is a required field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " / " + c.name);
        win->setsave->SetLabel(wxString::FromUTF8(c.folder));
        win->t1->SetValue(wxString::FromUTF8(c.name));
        wxPanel* screen = win->panel;
        Dialogs d;
        d.box(c.text, "Error!");
        press(button(win->panel, "Create."));
        // The same panel pointer shows that the screen was not rebuilt, so the typed text is kept
        // for another try.
        EXPECT_EQ(win->panel, screen);
        EXPECT_EQ(u8(win->t1->GetValue()), c.name);
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(NewPresentation, PunctuationNameGivesBareExtension) {
    wxCommandEvent none;
    win->newpres(none);
    win->setsave->SetLabel(wxString::FromUTF8(dir.string()));
    // Both characters are dropped from the file name, which leaves only the extension. The
    // required-field check does not stop this, since the field itself is not empty.
    win->t1->SetValue("?!");
    press(button(win->panel, "Create."));
    EXPECT_TRUE(fs::exists(dir / ".pptx"));
    EXPECT_EQ(g.path, (dir / ".pptx").string());
}

TEST_F(NewPresentation, ExistingFileIsReplacedOnlyOnYes) {
    const fs::path file = dir / "talk.pptx";
    // Talk becomes talk.pptx on creation, so it meets this existing deck.
    const std::string path = make_deck({"Old one", "Two"}, "talk.pptx");
    const std::string original = slurp(file);
    wxCommandEvent none;
    win->newpres(none);
    win->setsave->SetLabel(wxString::FromUTF8(dir.string()));
    win->t1->SetValue("Talk");
    wxPanel* screen = win->panel;
    {
        Dialogs d;
        d.question("The file " + file.string() + " already exists. Do you want to replace it?", "Warning!",
                   wxID_NO);
        press(button(win->panel, "Create."));
    }
    EXPECT_EQ(win->panel, screen);
    EXPECT_EQ(u8(win->setsave->GetLabel()), dir.string());
    EXPECT_EQ(u8(win->t1->GetValue()), "Talk");
    // Comparing all bytes shows that No leaves the file untouched; after Yes, the one row Slide 1
    // instead of two shows that a new deck took its place.
    EXPECT_EQ(slurp(file), original);
    {
        Dialogs d;
        d.question("The file " + file.string() + " already exists. Do you want to replace it?", "Warning!",
                   wxID_YES);
        press(button(win->panel, "Create."));
    }
    ASSERT_NE(win->slides, nullptr);
    EXPECT_EQ(rows(win->slides), std::vector<std::string>{"Slide 1"});
    EXPECT_EQ(g.path, path);
}

TEST_F(NewPresentation, CreationFailureAsksErrorReport) {
    // A folder entry that is a file: it exists, but nothing can be made in it.
    std::ofstream(dir / "plain") << "x";
    wxCommandEvent none;
    win->newpres(none);
    win->setsave->SetLabel(wxString::FromUTF8((dir / "plain").string()));
    win->t1->SetValue("deck");
    wxPanel* screen = win->panel;
    // The document held before must stay the same object, or stay null, when creation fails.
    auto* before = g.prs.get();
    {
        Dialogs d;
        // Answered with No, so the test sends no mail.
        d.question(
            "I've managed to catch an error during program execution. I can email this to the developer for you "
            "if you'd like, but please be aware, for data protection reasons, we may see the path on which you ran "
            "the program. Are you sure you want to email the error to the developer?",
            "Oops.", wxID_NO);
        press(button(win->panel, "Create."));
    }
    EXPECT_EQ(win->panel, screen);
    EXPECT_EQ(u8(win->t1->GetValue()), "deck");
    EXPECT_EQ(g.prs.get(), before);
}

TEST_F(NewPresentation, FolderDialogCancelKeepsLabel) {
    wxCommandEvent none;
    win->newpres(none);
    win->setsave->SetLabel(wxString::FromUTF8(dir.string()));
    {
        Dialogs d;
        d.folder_dialog(wxID_CANCEL);
        press(win->setsave);
    }
    EXPECT_EQ(u8(win->setsave->GetLabel()), dir.string());
}

TEST_F(NewPresentation, BackAndSecondFolderChoice) {
    win->openscreen();
    press(button(win->panel, "New Presentation."));
    win->setsave->SetLabel("first");
    press(button(win->panel, "Back."));
    EXPECT_NE(button(win->panel, "New Presentation."), nullptr);
    press(button(win->panel, "New Presentation."));
    // The screen is built anew each time, so a folder chosen before Back is forgotten.
    EXPECT_EQ(u8(win->setsave->GetLabel()), "Set Save Location");
}

// ---- open, save, close ----

using Files = Window;

TEST_F(Files, OpenCancelChangesNothing) {
    win->openscreen();
    wxPanel* screen = win->panel;
    {
        Dialogs d;
        d.open_dialog(wxID_CANCEL);
        press(button(win->panel, "Open Presentation."));
    }
    EXPECT_EQ(win->panel, screen);
    EXPECT_EQ(g.prs, nullptr);
}

TEST_F(Files, SaveTwiceThenFailedSavesLeaveFileAsItWas) {
    const std::string path = make_deck({"A", "B"});
    open(path);
    // The second save has to replace the file that the first one wrote, as well as the one first
    // opened.
    for (int i = 0; i < 2; ++i) {
        Dialogs d;
        d.box("Presentation Saved.", "Yay!");
        press(button(win->panel, "Save."));
    }
    g.prs->slides()[0].set_name("Changed");
    const std::string on_disk = slurp(path);

    // Targets a save cannot write even as root: a folder in the file's place,
    // a folder that is gone, an immutable file (where the file system allows).
    const fs::path as_dir = dir / "taken";
    fs::create_directories(as_dir / "inside");
    const std::vector<std::string> bad = {as_dir.string(), (dir / "gone" / "deck.pptx").string()};
    for (const auto& target : bad) {
        g.path = target;
        Dialogs d;
        d.box("Presentation Not Saved.", "Uh Oh!");
        press(button(win->panel, "Save."));
        EXPECT_TRUE(win->slides != nullptr);
    }
    // A failed save must neither clear the folder in its way nor create the one that is missing.
    EXPECT_TRUE(fs::is_directory(as_dir / "inside"));
    EXPECT_FALSE(fs::exists(dir / "gone"));

    g.path = path;
    // chattr works only with enough rights and a file system that knows the flag, so this part
    // runs only when the command succeeds. The flag must be cleared again before the last save and
    // before the folder can be removed.
    const bool immutable = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
    if (immutable) {
        Dialogs d;
        d.box("Presentation Not Saved.", "Uh Oh!");
        press(button(win->panel, "Save."));
        std::system(("chattr -i '" + path + "'").c_str());
        EXPECT_EQ(slurp(path), on_disk);
    }
    // Writable again: the same document saves.
    {
        Dialogs d;
        d.box("Presentation Saved.", "Yay!");
        press(button(win->panel, "Save."));
    }
    EXPECT_EQ(pptx::Presentation(path).slides()[0].name(), "Changed");
    EXPECT_EQ(rows(win->slides)[0], "A");  // the editor stays as it was
}

TEST_F(Files, NonAsciiPathOpensAndSavesToTheSameFile) {
    const std::string path = make_deck({"A"}, "Pr\xc3\xa4sentation \xe6\x97\xa5.pptx");
    open(path);
    ASSERT_NE(win->slides, nullptr);
    EXPECT_EQ(g.path, path);
    g.prs->slides()[0].set_name("Saved");
    {
        Dialogs d;
        d.box("Presentation Saved.", "Yay!");
        press(button(win->panel, "Save."));
    }
    EXPECT_EQ(pptx::Presentation(path).slides()[0].name(), "Saved");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The only entry in the folder must have the original name byte for byte, so a save under a
    // converted name or a leftover helper file would fail here.
    EXPECT_EQ(names, std::vector<std::string>{"Pr\xc3\xa4sentation \xe6\x97\xa5.pptx"});
}

TEST_F(Files, CloseAsksAboutChangesNotYetSavedAndEachAnswerDoesWhatItSays) {
    const std::string path = make_deck({"A"});
    const std::string saved = slurp(path);
    // Why a save to a folder that is gone fails, in the document layer's words.
    const std::string gone = (dir / "gone" / "deck.pptx").string();
    std::string why;
    try {
        // The failure is provoked once directly to learn the message, so the dialog can be
        // compared in full without fixing the wording here.
        pptx::Presentation(path).save(gone);
    } catch (const pptx::Error& e) {
        why = e.what();
    }
    ASSERT_FALSE(why.empty());
    struct Case {
        const char* what;
        bool change;
        int answer;      // 0: no question
        bool bad_path;   // the save cannot write
        bool stays;      // the editor stays open
        const char* name_on_disk;
    } cases[] = {
        {"unchanged, the elements listed", false, 0, false, false, "A"},
        {"Cancel", true, wxID_CANCEL, false, true, "A"},
        {"No", true, wxID_NO, false, false, "A"},
        {"Yes, the save fails", true, wxID_YES, true, true, "A"},
        {"Yes", true, wxID_YES, false, false, "Changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the first bytes back, since a case may have saved its change over them.
        std::ofstream(path, std::ios::binary) << saved;
        open(path);
        ASSERT_NE(win->slides, nullptr);
        if (c.change) g.prs->slides()[0].set_name("Changed");
        // Moving the path after opening makes just the save fail; the file at the first path keeps
        // the name A.
        if (c.bad_path) g.path = gone;
        {
            Dialogs d;
            // Listing the elements can add run properties to the document, which must not count as
            // a change: the first case expects no question though its rows were described.
            if (c.answer) d.save_question(c.answer);
            if (c.bad_path) d.box("Presentation Not Saved. " + why, "Uh Oh!");
            press(button(win->panel, "Close."));
        }
        EXPECT_EQ(win->slides != nullptr, c.stays);
        EXPECT_EQ(button(win->panel, "New Presentation.") != nullptr, !c.stays);
        EXPECT_EQ(pptx::Presentation(path).slides()[0].name(), c.name_on_disk);
        if (c.stays) {
            // Still there to save: a second Close. asks again, and No leaves.
            Dialogs d;
            d.save_question(wxID_NO);
            press(button(win->panel, "Close."));
            EXPECT_EQ(win->slides, nullptr);
        }
        g.path = path;
    }
}
