// The document layer through its public interface, on real files written and read back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "sections.h"
#include "support.h"

using namespace testsupport;
using pptx::Inches;

namespace {

// Returns the bytes held for the slide's part without first writing out a parsed tree, so it suits
// a deck that was just opened and not yet edited.
std::string slide_xml(pptx::Presentation& p, std::size_t i) {
    auto* part = p.slides()[i].part_->part;
    return part->bytes;
}

TEST(NewDocument, TemplateHasTheUsualLayoutsAndATitleSlide) {
    pptx::Presentation p;
    EXPECT_EQ(p.slides().size(), 0u);
    // Sizes are in EMU, 914400 to the inch: the slide is 13.333 by 7.5 inches.
    EXPECT_EQ(p.slide_width(), 12192000);
    EXPECT_EQ(p.slide_height(), 6858000);
    std::vector<std::string> want{"Title Slide", "Title and Content", "Section Header", "Two Content", "Comparison", "Title Only",
                                  "Blank", "Content with Caption", "Picture with Caption", "Title and Vertical Text",
                                  "Vertical Title and Text"};
    ASSERT_EQ(p.slide_layouts().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(p.slide_layouts()[i].name(), want[i]);

    TempDir tmp;
    {
        auto s = p.slides().add_slide(p.slide_layouts()[0]);
        EXPECT_EQ(s.slide_layout(), p.slide_layouts()[0]);
        s.shapes()[0].set_text("First slide!");
        s.placeholder(1).set_text("This is a placeholder slide created by Vandrel Presentations!");
        EXPECT_EQ(s.placeholders().size(), 2u);
        // Placeholders take their place from the layout.
        EXPECT_EQ(s.shapes()[0].left(), 1524000);
        EXPECT_EQ(s.shapes()[0].width(), 9144000);
        p.save(tmp / "new.pptx");
    }
    pptx::Presentation q(tmp / "new.pptx");
    ASSERT_EQ(q.slides().size(), 1u);
    auto s = q.slides()[0];
    EXPECT_EQ(s.slide_layout().name(), "Title Slide");
    EXPECT_EQ(s.shapes()[0].text(), "First slide!");
    EXPECT_EQ(s.placeholder(1).text(), "This is a placeholder slide created by Vandrel Presentations!");
    // The file format lets slide ids start at 256, so a smaller one would make the deck invalid.
    EXPECT_GE(s.slide_id(), 256u);
    // This layout gives no placeholder with index 7, and asking for one throws instead of
    // returning an empty shape.
    EXPECT_THROW(s.placeholder(7), pptx::Error);
    // Every layout gives a slide, and content types name every part.
    for (std::size_t i = 0; i < q.slide_layouts().size(); ++i) q.slides().add_slide(q.slide_layouts()[i]);
    q.save(tmp / "all.pptx");
    auto m = zip_members(tmp / "all.pptx");
    const std::string& ct = m["[Content_Types].xml"];
    for (auto& [name, data] : m) {
        // Relationship parts end in .rels and so fall outside this check, and the content types
        // part does not list itself. The length test keeps the subtraction from wrapping on short
        // names.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0 && name != "[Content_Types].xml") {
            EXPECT_NE(ct.find("PartName=\"/" + name + "\""), std::string::npos) << name;
        }
    }
    // One slide from the first save plus one for each of the 11 layouts makes 12.
    EXPECT_EQ(pptx::Presentation(tmp / "all.pptx").slides().size(), 12u);
}

// Collects the slide ids in deck order, so that two decks can be compared for both identity and
// order.
std::vector<std::uint32_t> ids(pptx::Presentation& p) {
    std::vector<std::uint32_t> v;
    for (std::size_t i = 0; i < p.slides().size(); ++i) v.push_back(p.slides()[i].slide_id());
    return v;
}

// Collects the slide names in deck order; the tests name slides by letters and read the order off
// this list.
std::vector<std::string> names(pptx::Presentation& p) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < p.slides().size(); ++i) v.push_back(p.slides()[i].name());
    return v;
}

TEST(Slides, OrderAfterDeleteAndMoveSurvivesASave) {
    TempDir tmp;
    pptx::Presentation p;
    for (const char* n : {"a", "b", "c", "d"}) p.slides().add_slide(p.slide_layouts()[1]).set_name(n);
    // The target index counts places after the slide has been taken out: moving a from 0 to 2 in a
    // b c d gives b c a d.
    p.move_slide(p.slides()[0], 2);
    EXPECT_EQ(names(p), (std::vector<std::string>{"b", "c", "a", "d"}));
    p.move_slide(p.slides()[3], 0);
    EXPECT_EQ(names(p), (std::vector<std::string>{"d", "b", "c", "a"}));
    p.move_slide(p.slides()[1], 99);  // past the end: last
    EXPECT_EQ(names(p), (std::vector<std::string>{"d", "c", "a", "b"}));
    p.delete_slide(p.slides()[1]);
    EXPECT_EQ(names(p), (std::vector<std::string>{"d", "a", "b"}));
    auto added = p.slides().add_slide(p.slide_layouts()[6]);
    added.set_name("e");
    auto all_ids = ids(p);
    // The set folds repeated ids together, so a size of 4 for four slides shows that the slide
    // added after a deletion shares its id with no other.
    std::set<std::uint32_t> unique(all_ids.begin(), all_ids.end());
    EXPECT_EQ(unique.size(), 4u);
    // An empty name is a legal value and has to come back empty after the save, not replaced by a
    // default.
    p.slides()[0].set_name("");
    EXPECT_EQ(p.slides()[0].name(), "");
    p.save(tmp / "order.pptx");
    pptx::Presentation q(tmp / "order.pptx");
    EXPECT_EQ(names(q), (std::vector<std::string>{"", "a", "b", "e"}));
    EXPECT_EQ(ids(q), ids(p));
    while (q.slides().size()) q.delete_slide(q.slides()[0]);
    // A deck with no slides must still save and open, and neither slide parts nor their content
    // type entries may remain in it.
    q.save(tmp / "empty.pptx");
    EXPECT_EQ(pptx::Presentation(tmp / "empty.pptx").slides().size(), 0u);
    auto m = zip_members(tmp / "empty.pptx");
    for (auto& [name, data] : m) EXPECT_EQ(name.find("ppt/slides/"), std::string::npos) << name << " left behind";
    EXPECT_EQ(m["[Content_Types].xml"].find("/ppt/slides/"), std::string::npos);
}

// A deck with a notes slide, shared and unshared media, sections, a custom show and a link between slides.
struct LinkedDeck {
    // Members are initialised in the order they are declared, so tmp has to stand before path,
    // which is built from it. The tests also write their results into this folder, so it must live
    // as long as the deck.
    TempDir tmp;
    std::string path = tmp / "linked.pptx";
    // Builds the deck in memory and saves it to path; the tests then open that file afresh, so
    // they work on what was stored and not on this object.
    LinkedDeck() {
        pptx::Presentation p;
        for (const char* n : {"one", "two", "three"}) p.slides().add_slide(p.slide_layouts()[6]).set_name(n);
        auto& pkg = p.package();
        // These part pointers are used again after more parts have been added, so the fixture
        // relies on parts keeping their addresses.
        auto* s1 = p.slides()[0].part_->part;
        auto* s2 = p.slides()[1].part_->part;
        auto* s3 = p.slides()[2].part_->part;
        const std::string rt = pptx::detail::RT;
        auto* notes = pkg.add_part("ppt/notesSlides/notesSlide1.xml",
                                   "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml",
                                   "<p:notes xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree/></p:cSld></p:notes>");
        pkg.add_rel(s2, rt + "notesSlide", "../notesSlides/notesSlide1.xml");
        // Cutting 11 characters removes "ppt/slides/", leaving a bare file name to which the
        // relative folder is added. With the relationship above, slide two and its notes now point
        // at each other.
        pkg.add_rel(notes, rt + "slide", "../slides/" + s2->name.substr(11));
        pkg.add_part("ppt/media/only2.png", "image/png", "PNGDATA2");
        pkg.add_part("ppt/media/shared.png", "image/png", "PNGSHARED");
        pkg.add_rel(s2, rt + "image", "../media/only2.png");
        pkg.add_rel(s2, rt + "image", "../media/shared.png");
        // The second user of shared.png: when slide two goes, this relationship is the reason the
        // picture has to stay.
        pkg.add_rel(s3, rt + "image", "../media/shared.png");
        // Slide one links to slide two.
        std::string rid = pkg.add_rel(s1, rt + "slide", "../slides/" + s2->name.substr(11));
        // The blank layout brings no shapes of its own, so this text box is the first shape on the
        // slide, and the deletion test finds it at index 0.
        auto tb = p.slides()[0].shapes().add_textbox(Inches(1), Inches(1), Inches(2), Inches(1));
        tb.set_text("go");
        auto r = tb.text_frame().paragraphs()[0].runs()[0];
        // The link sits in the run's properties and names its target through the relationship id
        // made above, so both have to go when the target slide is deleted.
        pptx::detail::insert_fragment(r.get_or_add_rPr().node()->x, {},
                                      "<a:hlinkClick r:id=\"" + rid + "\" action=\"ppaction://hlinksldjump\"/>");
        // Sections and a custom show in the presentation part.
        auto root = pkg.xml(pkg.pres).document_element();
        std::string sec = "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst "
                          "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\">";
        // Sections refer to slides by slide id, while the custom show below uses the presentation
        // part's relationship ids. A deletion therefore has to clean up two kinds of reference.
        auto id = [&](int i) { return std::to_string(p.slides()[i].slide_id()); };
        sec += "<p14:section name=\"First\" id=\"{1}\"><p14:sldIdLst><p14:sldId id=\"" + id(0) + "\"/><p14:sldId id=\"" + id(1) +
               "\"/></p14:sldIdLst></p14:section><p14:section name=\"Second\" id=\"{2}\"><p14:sldIdLst><p14:sldId id=\"" + id(2) +
               "\"/></p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>";
        std::string show_rid;
        // Finds the relationship by the part it leads to, since its id was chosen when the slide
        // was added and is not known here.
        for (auto& rel : pkg.rels(pkg.pres).list)
            if (pkg.target(pkg.pres, rel) == s2) show_rid = rel.id;
        pptx::detail::insert_fragment(root, {}, "<p:custShowLst><p:custShow name=\"s\" id=\"0\"><p:sldLst><p:sld r:id=\"" +
                                                    show_rid + "\"/></p:sldLst></p:custShow></p:custShowLst>");
        // The schema places the extension list last in the presentation element, so the sections
        // go in after the custom show.
        pptx::detail::insert_fragment(root, {}, sec);
        // The fragments went straight into the XML trees, past the public methods, so both changed
        // parts are marked by hand before the save.
        pkg.mark_dirty(pkg.pres);
        pkg.mark_dirty(s1);
        p.save(path);
    }
};

// Slide two is still referred to by slide one's link, its notes, a section and the custom show.
// Deleting it has to drop all of these and also the parts that no remaining slide uses.
TEST(Slides, DeletingASlideTakesWhatOnlyItUsed) {
    LinkedDeck deck;
    pptx::Presentation p(deck.path);
    // The id is read before the deletion, because afterwards the slide can no longer be asked for
    // it.
    auto gone_id = p.slides()[1].slide_id();
    p.delete_slide(p.slides()[1]);
    p.save(deck.tmp / "deleted.pptx");
    auto m = zip_members(deck.tmp / "deleted.pptx");
    EXPECT_FALSE(m.count("ppt/notesSlides/notesSlide1.xml"));
    EXPECT_FALSE(m.count("ppt/notesSlides/_rels/notesSlide1.xml.rels"));
    EXPECT_FALSE(m.count("ppt/media/only2.png"));
    EXPECT_TRUE(m.count("ppt/media/shared.png"));
    // A content type entry for a part that is gone would leave the package inconsistent, so the
    // entry must disappear along with the notes.
    EXPECT_EQ(m["[Content_Types].xml"].find("notesSlide1"), std::string::npos);
    const std::string& pres = m["ppt/presentation.xml"];
    EXPECT_EQ(pres.find("id=\"" + std::to_string(gone_id) + "\""), std::string::npos) << pres;
    // The custom show loses its entry for the slide, as its relationship id would otherwise lead
    // nowhere.
    EXPECT_EQ(pres.find("<p:sld r:id"), std::string::npos);
    // The first section still holds slide one, so it has to outlive the loss of its other slide.
    EXPECT_NE(pres.find("p14:section name=\"First\""), std::string::npos);
    // The link to the deleted slide is gone with its relationship, the text stays.
    pptx::Presentation q(deck.tmp / "deleted.pptx");
    ASSERT_EQ(q.slides().size(), 2u);
    auto tb = q.slides()[0].shapes()[0];
    EXPECT_EQ(tb.text(), "go");
    auto r = tb.text_frame().paragraphs()[0].runs()[0];
    EXPECT_EQ(pptx::ActionSetting(r.get_or_add_rPr(), tb).action(), pptx::PP_ACTION::NONE);
    for (auto& [name, data] : m) {
        if (name.find(".rels") != std::string::npos) {
            // The closing quote ties the match to the end of a target, and names such as
            // slideLayout2.xml do not contain the text. Any hit is a relationship still aimed at
            // the deleted slide.
            EXPECT_EQ(data.find("slide2.xml\""), std::string::npos) << name;
        }
    }
}

// The slides go from one, two, three to two, three, one. Slide one now follows slide three, so its
// id has to be listed after the start of the second section.
TEST(Slides, MovingKeepsSectionsInSlideOrder) {
    LinkedDeck deck;
    pptx::Presentation p(deck.path);
    auto first = p.slides()[0].slide_id();
    p.move_slide(p.slides()[0], 2);  // into the second section, after slide three
    p.save(deck.tmp / "moved.pptx");
    std::string pres = zip_members(deck.tmp / "moved.pptx")["ppt/presentation.xml"];
    auto second = pres.find("name=\"Second\"");
    ASSERT_NE(second, std::string::npos);
    EXPECT_GT(pres.find("p14:sldId id=\"" + std::to_string(first) + "\""), second);
}

// Every change leaves the sections listing each slide once, in slide order.
TEST(Slides, SectionsFollowAddMoveAndDelete) {
    using Op = std::function<void(pptx::Presentation&)>;
    auto add = [](pptx::Presentation& p) { p.slides().add_slide(p.slide_layouts()[6]).set_name("new"); };
    // Returns an operation that looks the slide up by name when it runs, since earlier operations
    // shift positions and the deck is opened only later. The name and place are captured by value
    // because the operation outlives this call.
    auto move = [](const std::string& name, std::size_t to) {
        return [name, to](pptx::Presentation& p) {
            for (std::size_t i = 0; i < p.slides().size(); ++i)
                if (p.slides()[i].name() == name) return p.move_slide(p.slides()[i], to);
            FAIL() << "no slide " << name;
        };
    };
    auto del = [](const std::string& name) {
        return [name](pptx::Presentation& p) {
            for (std::size_t i = 0; i < p.slides().size(); ++i)
                if (p.slides()[i].name() == name) return p.delete_slide(p.slides()[i]);
            FAIL() << "no slide " << name;
        };
    };
    // In before and after, a bar divides sections and a space divides slides: "a|b new|" is three
    // sections, the last one empty. An x stands for an id that no slide has.
    struct Case {
        const char* what;
        std::vector<std::string> slides;
        std::string before;
        std::vector<Op> ops;
        std::string after;
    };
    const std::vector<std::string> abcd{"a", "b", "c", "d"};
    // In the expected results a placed slide joins the section of the slide before it: a moved to
    // place 2 in "a b|c d" lands after c and gives "b|c a d". At the front it joins the section of
    // the slide that follows, and in an otherwise empty deck the first section. When mending, an
    // unlisted slide goes by the same rule, strays are dropped and a repeated slide keeps its
    // first listing.
    const Case cases[] = {
        {"add at the end", abcd, "a b|c d", {add}, "a b|c d new"},
        {"add after a middle section", {"a", "b"}, "a|b|", {add}, "a|b new|"},
        {"add to a deck without slides", {}, "|", {add}, "new|"},
        {"add after every slide was deleted", {"a", "b"}, "a|b", {del("a"), del("b"), add}, "new|"},
        {"move to the front", abcd, "a b|c d", {move("d", 0)}, "d a b|c"},
        {"move into another section", abcd, "a b|c d", {move("a", 2)}, "b|c a d"},
        {"move the only slide of the first section to place 3", abcd, "a|b c d", {move("a", 2)}, "|b c a d"},
        {"move a leading slide back to the front", abcd, "a|b c d", {move("c", 0)}, "c a|b d"},
        {"move past the end", abcd, "a b|c d", {move("a", 99)}, "b|c d a"},
        {"move within a section", abcd, "a b c|d", {move("c", 0)}, "c a b|d"},
        {"delete", abcd, "a b|c d", {del("c")}, "a b|d"},
        {"delete the only slide of a section", abcd, "a|b c d", {del("a")}, "|b c d"},
        // Lists that did not match the slides are mended by the next change.
        {"a slide missing, one out of order, a stray id", abcd, "a x|d c", {add}, "a b|c d new"},
        {"a slide listed twice", abcd, "a b c|c d", {add}, "a b c|d new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string path = tmp / "sections.pptx";
        {
            // The inner block ends this presentation before the file is edited on disk, so the
            // sections are added to a finished deck.
            pptx::Presentation p;
            for (const auto& n : c.slides) p.slides().add_slide(p.slide_layouts()[6]).set_name(n);
            p.save(path);
        }
        // Sections are written into the saved file directly, which also allows lists that do not
        // match the slides.
        decktest::write_sections(path, c.before);
        std::string stored = c.before;
        // A stray id has no slide name to show, so it is read back as its number. Checking the
        // stored text first proves that the starting state is the intended one before any
        // operation runs.
        if (auto x = stored.find('x'); x != std::string::npos) stored.replace(x, 1, "#99999");
        ASSERT_EQ(decktest::sections(path), stored);
        {
            pptx::Presentation p(path);
            // All operations of a case run on the same open deck and are saved once, so each one
            // sees the sections as the last one left them.
            for (const Op& op : c.ops) op(p);
            p.save(path);
        }
        EXPECT_EQ(decktest::sections(path), c.after);
        // Compares the flattened expectation with the deck's own slide list, so correct sections
        // over a wrongly ordered deck would also fail.
        EXPECT_EQ(decktest::flat(c.after), decktest::slide_order(path));
    }
}

TEST(Text, ParagraphsRunsAndBreaks) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    auto tb = s.shapes().add_textbox(Inches(1), Inches(1), Inches(2), Inches(2));
    EXPECT_TRUE(tb.has_text_frame());
    EXPECT_EQ(tb.shape_type(), pptx::ShapeType::TEXT_BOX);
    EXPECT_EQ(tb.text(), "");
    // A newline starts a new paragraph and a vertical tab a line break inside one. This text gives
    // three paragraphs, the middle one with two runs around its break and the last holding just
    // two spaces.
    tb.set_text("Grüße\nzweite\vZeile\n  ");
    auto tf = tb.text_frame();
    ASSERT_EQ(tf.paragraphs().size(), 3u);
    EXPECT_EQ(tf.paragraphs()[1].text(), "zweite\vZeile");
    EXPECT_EQ(tf.paragraphs()[1].runs().size(), 2u);
    // A new run starts empty and goes after the existing ones, so its text, outer spaces included,
    // is joined to what the paragraph already says.
    auto r = tf.paragraphs()[0].add_run();
    EXPECT_EQ(r.text(), "");
    r.set_text(" 日本 ");
    EXPECT_EQ(tf.paragraphs()[0].text(), "Grüße 日本 ");
    tf.add_paragraph().set_text("last");
    EXPECT_EQ(tb.text(), "Grüße 日本 \nzweite\vZeile\n  \nlast");
    // A lone 0xFF byte is not valid UTF-8 and is refused. The reopened deck below still shows the
    // earlier text, so the failed call must not have changed it.
    EXPECT_THROW(tb.set_text("bad \xff"), pptx::Error);
    // Equality is about the paragraph referred to: two separate lookups of the same one compare
    // equal.
    EXPECT_TRUE(tf.paragraphs()[0] == tf.paragraphs()[0]);
    EXPECT_FALSE(tf.paragraphs()[0] == tf.paragraphs()[1]);
    p.save(tmp / "t.pptx");
    pptx::Presentation q(tmp / "t.pptx");
    auto back = q.slides()[0].shapes()[0];
    EXPECT_EQ(back.text(), "Grüße 日本 \nzweite\vZeile\n  \nlast");  // whitespace-only runs survive
    back.text_frame().clear();
    // Clearing leaves one empty paragraph, not none, because a text body needs at least one.
    EXPECT_EQ(back.text_frame().paragraphs().size(), 1u);
    EXPECT_EQ(back.text(), "");
    // A table keeps its text in its cells and has no text frame of its own, so reading or setting
    // text on the frame throws.
    auto pic = q.slides()[0].shapes().add_table(1, 1, Inches(1), Inches(1), Inches(1), Inches(1));
    EXPECT_FALSE(pic.has_text_frame());
    EXPECT_THROW(pic.text(), pptx::Error);
    EXPECT_THROW(pic.set_text("x"), pptx::Error);
}

TEST(Text, ListingRunActionsAddsEmptyRunPropertiesThatASaveKeeps) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    auto tb = s.shapes().add_textbox(Inches(1), Inches(1), Inches(2), Inches(2));
    // Runs without properties (new text would take the paragraph end's).
    auto tf = tb.text_frame();
    tf.paragraphs()[0].add_run().set_text("one");
    tf.add_paragraph().add_run().set_text("two");
    p.save(tmp / "a.pptx");
    pptx::Presentation q(tmp / "a.pptx");
    // Taken before any run is asked for its action, to prove that the empty properties found later
    // come from the listing and not from the first save.
    std::string before = slide_xml(q, 0);
    EXPECT_EQ(before.find("<a:rPr"), std::string::npos);
    auto shape = q.slides()[0].shapes()[0];
    // Looking up an action goes through get_or_add_rPr, so merely listing the actions inserts an
    // empty properties element into a run that had none.
    for (auto& para : shape.text_frame().paragraphs())
        for (auto& run : para.runs()) EXPECT_EQ(pptx::ActionSetting(run.get_or_add_rPr(), shape).action(), pptx::PP_ACTION::NONE);
    q.save(tmp / "b.pptx");
    // No part is marked as changed by hand here, so finding the new elements in the file shows
    // that the lookup alone makes the save write the slide again.
    std::string after = zip_members(tmp / "b.pptx")[q.slides()[0].part_->part->name];
    EXPECT_NE(after.find("<a:r><a:rPr/><a:t>one</a:t></a:r>"), std::string::npos) << after;
    EXPECT_NE(after.find("<a:r><a:rPr/><a:t>two</a:t></a:r>"), std::string::npos) << after;
}

TEST(Actions, ShapeAndRunClickActions) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    auto& pkg = p.package();
    auto* part = s.part_->part;
    std::string url = pkg.add_rel(part, std::string(pptx::detail::RT) + "hyperlink", "https://example.org/a?b=1", true);
    std::string runs;
    // One run to build and what it should report; has_address is set for the single case whose
    // relationship leads to a real address.
    struct C {
        const char* attrs;
        pptx::PP_ACTION want;
        bool has_address;
    };
    std::vector<C> cases{{"action=\"ppaction://hlinkshowjump?jump=nextslide\"", pptx::PP_ACTION::NEXT_SLIDE, false},
                         {"action=\"ppaction://hlinkshowjump?jump=previousslide\"", pptx::PP_ACTION::PREVIOUS_SLIDE, false},
                         {"action=\"ppaction://hlinkshowjump?jump=firstslide\"", pptx::PP_ACTION::FIRST_SLIDE, false},
                         {"action=\"ppaction://hlinkshowjump?jump=lastslide\"", pptx::PP_ACTION::LAST_SLIDE, false},
                         {"action=\"ppaction://hlinkshowjump?jump=endshow\"", pptx::PP_ACTION::END_SHOW, false},
                         {"action=\"ppaction://macro?name=Go\"", pptx::PP_ACTION::RUN_MACRO, false},
                         {"action=\"ppaction://noaction\"", pptx::PP_ACTION::NONE, false},
                         {"", pptx::PP_ACTION::HYPERLINK, true},
                         {"r:id=\"rId999\"", pptx::PP_ACTION::NONE, false}};
    // Each run's link gets a relationship id: the real one where an address is expected, an empty
    // one for the built-in actions. The last case keeps its own id, which matches no relationship
    // and must read as no action.
    for (auto& c : cases) {
        std::string a = c.attrs;
        if (c.has_address) a += " r:id=\"" + url + "\"";
        else if (a.find("r:id") == std::string::npos) a += " r:id=\"\"";
        runs += "<a:r><a:rPr><a:hlinkClick " + a + "/></a:rPr><a:t>x</a:t></a:r>";
    }
    std::string xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"50\" name=\"linked\"><a:hlinkClick r:id=\"" + url +
                      "\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p>" + runs +
                      "<a:r><a:t>plain</a:t></a:r></a:p></p:txBody></p:sp>";
    // The shape goes into the slide tree as raw XML so that the test controls each attribute,
    // including combinations that the public methods need not offer.
    pptx::detail::insert_fragment(s.shapes().node_->x, {}, xml);
    pkg.mark_dirty(part);
    p.save(tmp / "links.pptx");
    pptx::Presentation q(tmp / "links.pptx");
    auto shape = q.slides()[0].shapes()[0];
    // The shape's own link is stored with its name and id, apart from the links of the runs inside
    // it, so the two levels are checked separately.
    EXPECT_EQ(shape.click_action().hyperlink().address(), std::optional<std::string>("https://example.org/a?b=1"));
    EXPECT_EQ(shape.click_action().action(), pptx::PP_ACTION::HYPERLINK);
    auto rs = shape.text_frame().paragraphs()[0].runs();
    // One run for each case plus the plain run at the end, which has no properties at all.
    ASSERT_EQ(rs.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        pptx::ActionSetting a(rs[i].get_or_add_rPr(), shape);
        EXPECT_EQ(a.action(), cases[i].want) << cases[i].attrs;
        EXPECT_EQ(rs[i].hyperlink().address().has_value(), cases[i].has_address) << cases[i].attrs;
    }
    // Index 7 is the case with empty attributes, the one run that was given the address.
    EXPECT_EQ(rs[7].hyperlink().address(), std::optional<std::string>("https://example.org/a?b=1"));
    // The lookup gives the plain run empty properties, and without a link in them the action is
    // NONE.
    EXPECT_EQ(pptx::ActionSetting(rs.back().get_or_add_rPr(), shape).action(), pptx::PP_ACTION::NONE);
    EXPECT_FALSE(rs.back().hyperlink().address());
    auto plain = q.slides()[0].shapes().add_textbox(Inches(1), Inches(1), Inches(1), Inches(1));
    EXPECT_FALSE(plain.click_action().hyperlink().address());
}

TEST(Pictures, ImageAudioAndAlternateText) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    auto& pkg = p.package();
    auto* part = s.part_->part;
    const std::string rt = pptx::detail::RT;
    // The eight-byte PNG signature is enough, because the test compares the size of the blob and
    // does not decode an image.
    pkg.add_part("ppt/media/image7.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8));
    pkg.add_part("ppt/media/media1.m4a", "audio/mp4", "AUDIO");
    pkg.add_part("ppt/media/media2.mp4", "video/mp4", "VIDEO");
    std::string img = pkg.add_rel(part, rt + "image", "../media/image7.png");
    // A sound is tied to its slide by two relationships to the same part, an audio one and a newer
    // media one, and the shape below refers to both.
    std::string aud = pkg.add_rel(part, rt + "audio", "../media/media1.m4a");
    std::string med = pkg.add_rel(part, "http://schemas.microsoft.com/office/2007/relationships/media", "../media/media1.m4a");
    std::string vid = pkg.add_rel(part, "http://schemas.microsoft.com/office/2007/relationships/media", "../media/media2.mp4");
    // Builds a picture shape from its media markup and image relationship id. The place and size
    // are 1, 2, 3 and 4, so a mix-up between any two of them would show.
    auto pic = [&](int id, const std::string& name, const std::string& nvpr, const std::string& blip) {
        return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
               "\" descr=\"A red square, \"/><p:cNvPicPr/><p:nvPr>" + nvpr + "</p:nvPr></p:nvPicPr><p:blipFill><a:blip r:embed=\"" + blip +
               "\"/></p:blipFill><p:spPr><a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm></p:spPr></p:pic>";
    };
    auto tree = s.shapes().node_->x;
    pptx::detail::insert_fragment(tree, {}, pic(10, "plain", "", img));
    pptx::detail::insert_fragment(tree, {}, pic(11, "sound", "<a:audioFile r:link=\"" + aud + "\"/><p:extLst><p:ext uri=\"x\"><p14:media xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" r:embed=\"" + med + "\"/></p:ext></p:extLst>", img));
    // The movie carries the same kind of media element as the sound, so that element alone must
    // not count as audio.
    pptx::detail::insert_fragment(tree, {}, pic(12, "movie", "<a:videoFile r:link=\"" + vid + "\"/><p:extLst><p:ext uri=\"x\"><p14:media xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" r:embed=\"" + vid + "\"/></p:ext></p:extLst>", img));
    // No relationship has this id, which makes a picture shape whose image cannot be found.
    pptx::detail::insert_fragment(tree, {}, pic(13, "broken", "", "rId404"));
    pkg.mark_dirty(part);
    p.save(tmp / "pics.pptx");
    pptx::Presentation q(tmp / "pics.pptx");
    auto shapes = q.slides()[0].shapes().all();
    // The new shapes are expected in the order they were inserted, so the indexes below follow the
    // calls above.
    ASSERT_EQ(shapes.size(), 4u);
    auto im = shapes[0].image();
    ASSERT_TRUE(im);
    EXPECT_EQ(im->filename, "image7.png");
    EXPECT_EQ(im->ext, "png");
    EXPECT_EQ(im->content_type, "image/png");
    EXPECT_EQ(im->blob.size(), 8u);
    EXPECT_EQ(shapes[0].image_description(), "A red square, ");
    EXPECT_FALSE(shapes[0].has_audio());
    EXPECT_EQ(shapes[0].left(), 1);
    EXPECT_EQ(shapes[0].height(), 4);
    EXPECT_TRUE(shapes[1].has_audio());
    ASSERT_FALSE(shapes[1].get_audio().empty());
    // The target comes back as the relationship spells it, relative to the slide's folder, and not
    // as a full part name.
    EXPECT_EQ(shapes[1].get_audio()[0].target_ref, "../media/media1.m4a");
    EXPECT_FALSE(shapes[2].has_audio());
    EXPECT_FALSE(shapes[3].image());  // its picture part is missing: no crash, no picture
    EXPECT_FALSE(q.slides()[0].shapes().add_textbox(Inches(1), Inches(1), Inches(1), Inches(1)).image());
}

TEST(Tables, CellsRowsAndColumnsStayConsistent) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    auto frame = s.shapes().add_table(2, 3, Inches(1), Inches(1), Inches(6), Inches(4));
    EXPECT_TRUE(frame.has_table());
    EXPECT_EQ(frame.shape_type(), pptx::ShapeType::TABLE);
    EXPECT_EQ(frame.width(), Inches(6).emu());
    auto t = frame.table();
    EXPECT_EQ(t.rows(), 2u);
    EXPECT_EQ(t.columns(), 3u);
    // Each cell is labelled with its row and column, so "10" still tells where a cell came from
    // after rows and columns have shifted.
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c) t.cell(r, c).set_text(std::to_string(r) + std::to_string(c));
    // The first index past each end is refused, which pins the valid ranges to 0 to 1 for rows and
    // 0 to 2 for columns.
    EXPECT_THROW(t.cell(2, 0), pptx::Error);
    EXPECT_THROW(t.cell(0, 3), pptx::Error);
    // Inserts a blank row between the two and a blank column at each end; by then there are four
    // columns, so index 4 means appending. The cell "10" moves from (1, 0) to (2, 1).
    t.add_row(1);
    t.add_column(0);
    t.add_column(4);
    EXPECT_EQ(t.rows(), 3u);
    EXPECT_EQ(t.columns(), 5u);
    EXPECT_EQ(t.cell(1, 1).text(), "");
    EXPECT_EQ(t.cell(2, 1).text(), "10");
    EXPECT_EQ(t.cell(0, 0).text(), "");
    // Removing the first row and the blank first column shifts each remaining cell up and left by
    // one, which takes "10" from (2, 1) to (1, 0).
    t.remove_row(0);
    t.remove_column(0);
    EXPECT_EQ(t.cell(1, 0).text(), "10");
    // The table has two rows here, so an insert at 9 is refused and not quietly turned into an
    // append.
    EXPECT_THROW(t.add_row(9), pptx::Error);
    EXPECT_THROW(t.remove_column(9), pptx::Error);
    p.save(tmp / "tbl.pptx");
    pptx::Presentation q(tmp / "tbl.pptx");
    auto f2 = q.slides()[0].shapes()[0];
    auto t2 = f2.table();
    ASSERT_EQ(t2.rows(), 2u);
    ASSERT_EQ(t2.columns(), 4u);
    std::int64_t sum = 0;
    // The column widths must add up to the frame's width after all the inserts and removals, or
    // the table and its frame would disagree about the size.
    for (auto g : pptx::detail::children(pptx::detail::child(t2.node_->x, "tblGrid"), "gridCol")) sum += g.attribute("w").as_llong();
    EXPECT_EQ(sum, f2.width());
    // Counts the stored cells in each row, since a row with too few or too many would no longer
    // match the four grid columns.
    for (auto tr : pptx::detail::children(t2.node_->x, "tr")) EXPECT_EQ(pptx::detail::children(tr, "tc").size(), 4u);
    EXPECT_EQ(t2.cell(0, 0).text(), "");
    EXPECT_EQ(t2.cell(1, 2).text(), "12");
    EXPECT_THROW(s.shapes().add_table(0, 1, Inches(1), Inches(1), Inches(1), Inches(1)), pptx::Error);
    // This would be ten billion cells, so the size has to be refused before anything is built.
    EXPECT_THROW(s.shapes().add_table(100000, 100000, Inches(1), Inches(1), Inches(1), Inches(1)), pptx::Error);
}

TEST(Shapes, PresetsIdsGeometryAndDelete) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = p.slides().add_slide(p.slide_layouts()[1]);
    // Each of these preset names must be accepted and reported back as an ordinary auto shape.
    for (const char* prst : {"rect", "roundRect", "ellipse", "triangle", "rtTriangle", "diamond", "pentagon", "hexagon", "rightArrow",
                             "leftArrow", "upArrow", "downArrow", "star5", "heart", "smileyFace", "cloud"})
        EXPECT_EQ(s.shapes().add_shape(prst, Inches(1), Inches(2), Inches(3), Inches(4)).shape_type(), pptx::ShapeType::AUTO_SHAPE)
            << prst;
    EXPECT_THROW(s.shapes().add_shape("noSuchShape", Inches(1), Inches(1), Inches(1), Inches(1)), pptx::Error);
    // A negative width is refused, although positions and sizes share the same kind of value.
    EXPECT_THROW(s.shapes().add_shape("rect", Inches(1), Inches(1), pptx::Emu(-5), Inches(1)), pptx::Error);
    std::set<std::uint32_t> seen;
    // The insertion fails on a repeated id, so this covers the layout's placeholders and the new
    // shapes together.
    for (auto& sh : s.shapes().all()) EXPECT_TRUE(seen.insert(sh.shape_id()).second) << sh.name();
    auto last = s.shapes()[s.shapes().size() - 1];
    // The number in a default name is one less than the shape's id: a cloud with id 19 would be
    // called "Cloud 18".
    EXPECT_EQ(last.name(), "Cloud " + std::to_string(last.shape_id() - 1));
    last.set_left(Inches(5).emu());
    last.set_top(0);
    last.set_width(Inches(0.5).emu());
    last.set_height(1);
    last.set_name("Wolke");
    // A placeholder without its own place gets one when moved, keeping its size.
    auto title = s.shapes()[0];
    // The width still comes from the layout at this point. Storing a position of its own must
    // store the size along with it, or the title would lose its extent.
    std::int64_t w = title.width();
    title.set_left(12345);
    EXPECT_EQ(title.width(), w);
    EXPECT_EQ(title.left(), 12345);
    std::size_t before = s.shapes().size();
    // Removes one of the layout's placeholders, so the shapes after it move down by one index.
    s.shapes()[1].delete_shape();
    EXPECT_EQ(s.shapes().size(), before - 1);
    p.save(tmp / "shapes.pptx");
    pptx::Presentation q(tmp / "shapes.pptx");
    auto back = q.slides()[0].shapes()[q.slides()[0].shapes().size() - 1];
    EXPECT_EQ(back.name(), "Wolke");
    EXPECT_EQ(back.left(), Inches(5).emu());
    // Zero is a real position here and must be kept, not taken for a missing value.
    EXPECT_EQ(back.top(), 0);
    // Half an inch is 914400 / 2 = 457200 EMU.
    EXPECT_EQ(back.width(), 457200);
    EXPECT_EQ(back.height(), 1);
    EXPECT_EQ(q.slides()[0].shapes()[0].left(), 12345);
    EXPECT_EQ(q.slides()[0].shapes().size(), before - 1);
    EXPECT_TRUE(q.slides()[0].shapes()[0] == q.slides()[0].shapes()[0]);
    EXPECT_FALSE(q.slides()[0].shapes()[0] == q.slides()[0].shapes()[1]);
}

TEST(Saving, NonAsciiPathsAndSavingOverTheOpenedFile) {
    TempDir tmp;
    // The name mixes accented letters, a space and Japanese characters, so the path has to reach
    // the file system unharmed both when saving and when opening.
    std::string path = tmp / "Präsentation ü 日本.pptx";
    {
        pptx::Presentation p;
        p.slides().add_slide(p.slide_layouts()[0]).shapes()[0].set_text("x");
        p.save(path);
    }
    pptx::Presentation q(path);
    q.slides().add_slide(q.slide_layouts()[1]);
    q.save(path);  // the source is the target
    q.slides()[0].set_name("again");
    // The file this deck was opened from has been replaced by the save before, so this second save
    // shows that the open deck can still supply all its parts.
    q.save(path);
    pptx::Presentation r(path);
    EXPECT_EQ(r.slides().size(), 2u);
    EXPECT_EQ(r.slides()[0].name(), "again");
    EXPECT_EQ(r.slides()[0].shapes()[0].text(), "x");
    std::size_t files = 0;
    // Counts the regular files in the folder: exactly one means that neither save left a temp file
    // beside the deck.
    for (auto& e : fs::directory_iterator(tmp.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "temp files left behind";
}

TEST(Saving, AFailedSaveLeavesTheTargetAsItWas) {
    TempDir tmp;
    pptx::Presentation p;
    p.slides().add_slide(p.slide_layouts()[0]);
    std::string good = tmp / "good.pptx";
    p.save(good);
    std::string original = read_file(good);
    // The open deck now differs from the saved file, so any write that strayed into good.pptx
    // would change its bytes.
    p.slides().add_slide(p.slide_layouts()[1]);

    EXPECT_THROW(p.save(tmp / "no-such-folder/x.pptx"), pptx::Error);
    // The target is a folder with something in it, which a file cannot replace. The save has to
    // fail and leave the folder and its contents in place.
    fs::create_directories(tmp.path / "folder.pptx" / "inside");
    EXPECT_THROW(p.save(tmp / "folder.pptx"), pptx::Error);
    EXPECT_TRUE(fs::is_directory(tmp.path / "folder.pptx" / "inside"));

    EXPECT_EQ(read_file(good), original);
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(tmp.path)) files += e.is_regular_file();
    // Only good.pptx may remain at the top level, so the failed saves must have removed whatever
    // temp files they made.
    EXPECT_EQ(files, 1u);
}

// Saves killed with SIGKILL at several moments leave the target as it was;
// the next save takes their temp files away, and only those. `p` has been
// saved to `target` in `tmp`, its only file.
void killed_saves_leave_the_target(pptx::Presentation& p, const TempDir& tmp, const std::string& target) {
    // One more than now, for the slide added further down; the count is checked on the very last
    // save.
    const std::size_t slides = p.slides().size() + 1;
    std::string as_it_was = read_file(target);
    // A large part that does not compress keeps each save busy long enough to be caught.
    std::string noise(24u << 20, '\0');
    // The fixed seed gives the same noise on each run. The length, 24 MiB, is a multiple of 8, so
    // the loop fills all of it.
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(&noise[i], &v, 8);
    }
    p.package().add_part("ppt/media/noise.bin", "application/octet-stream", std::move(noise));
    p.slides().add_slide(p.slide_layouts()[1]);

    const std::string prefix = ".deck.pptx.saving-";
    // Lists whatever starts with the target's temp prefix, folders included. Of the look-alikes
    // below, three files and the folder match, so they form a baseline and are not counted as
    // leftovers.
    auto temps = [&] {
        std::set<std::string> v;
        for (auto& e : fs::directory_iterator(tmp.path))
            if (e.path().filename().string().rfind(prefix, 0) == 0) v.insert(e.path().filename().string());
        return v;
    };
    // Others that look alike stay: another target's, other lengths, no dot, a folder.
    const std::vector<std::string> decoys{".other.pptx.saving-AbC123", ".deck.pptx.saving-AbC12",
                                          ".deck.pptx.saving-AbC1234", "deck.pptx.saving-AbC123",
                                          ".deck.pptx.saving-Ab_123"};
    for (const auto& d : decoys) write_file(tmp.path / d, "x");
    fs::create_directory(tmp.path / ".deck.pptx.saving-Dir123");
    // Taken before the first killed save, so later lists can be compared with the look-alikes
    // alone.
    const auto decoy_temps = temps();

    // at_once kills without waiting, temp_made waits until a new temp file appears, and
    // temp_written until that file has some content.
    enum Moment { at_once, temp_made, temp_written };
    int left_behind = 0;
    for (Moment moment : {at_once, temp_made, temp_written}) {
        bool killed = false;
        // A save may finish before the signal reaches it, so each moment gets up to five tries and
        // stops at the first real kill.
        for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
            SCOPED_TRACE("moment " + std::to_string(moment) + ", attempt " + std::to_string(attempt));
            // Leftovers of earlier kills are in this list too, so a name missing from it belongs
            // to the current child.
            const auto before = temps();
            // The child saves its own copy of the deck, so killing it leaves the parent's p intact
            // for the next round.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Whatever the save does, the child leaves through _exit: it must not go on with
                // the tests or run destructors for things the parent still uses.
                try {
                    p.save(target);
                } catch (...) {
                }
                ::_exit(0);
            }
            std::string own;  // the child's temp file
            // The limit keeps a child that hangs from blocking the whole test run; the monotonic
            // clock is not disturbed by changes to the system time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (moment != at_once && std::chrono::steady_clock::now() < deadline) {
                for (const auto& t : temps())
                    if (!before.count(t)) own = t;
                // The file can vanish between the listing and this look, and with ec the size call
                // then returns its largest value instead of throwing, which also ends the wait.
                std::error_code ec;
                if (!own.empty() && (moment == temp_made || fs::file_size(tmp.path / own, ec) > 0)) break;
                if (::waitpid(child, nullptr, WNOHANG) == child) break;  // the save ended first
            }
            ::kill(child, SIGKILL);
            // If the loop above already collected the child, this stays 0, which reads as a normal
            // exit, so the attempt does not count as killed.
            int status = 0;
            ::waitpid(child, &status, 0);
            killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            // Looks once more after the child is gone, because the temp file may have appeared
            // after the last look, and at_once did not look at all.
            for (const auto& t : temps())
                if (!before.count(t)) own = t;
            const bool debris = !own.empty() && fs::exists(tmp.path / own);
            // A temp file that is still there was not yet renamed over the target, so the target
            // must hold its old bytes exactly.
            if (debris) {
                ++left_behind;
                EXPECT_EQ(read_file(target), as_it_was) << "a temp file stayed, yet the target changed";
            }
            EXPECT_NO_THROW(pptx::Presentation{target}) << "the target must always open";
            as_it_was = read_file(target);  // a save that got through to its rename replaced it whole
        }
        EXPECT_TRUE(killed) << "moment " << moment << " was never caught";
    }
    // Without a single leftover the cleanup check below would pass with nothing to clean, so the
    // test stops here.
    ASSERT_GE(left_behind, 1) << "no killed save left a temp file: nothing was tested";
    // Each save that left debris should account for one extra name on top of the look-alikes.
    EXPECT_EQ(temps().size(), decoy_temps.size() + static_cast<std::size_t>(left_behind));

    // This save runs in the parent and to its end; it should take away the leftovers of the killed
    // ones.
    p.save(target);
    EXPECT_EQ(temps(), decoy_temps) << "the next save leaves only the look-alikes";
    for (const auto& d : decoys) EXPECT_TRUE(fs::exists(tmp.path / d)) << d;
    EXPECT_TRUE(fs::is_directory(tmp.path / ".deck.pptx.saving-Dir123"));
    EXPECT_EQ(pptx::Presentation(target).slides().size(), slides);
}

TEST(Saving, KilledSavesLeaveTheTargetAndTheNextSaveTidiesUp) {
    TempDir tmp;
    // The helper spells out the temp prefix for this very file name, so the target has to be
    // called deck.pptx.
    const std::string target = tmp / "deck.pptx";
    pptx::Presentation p;
    p.slides().add_slide(p.slide_layouts()[0]);
    // The helper compares against an existing target, so a complete save has to come first.
    p.save(target);
    killed_saves_leave_the_target(p, tmp, target);
}

// The same for a real deck, most of whose parts go in as the source held them.
TEST(Saving, KilledSavesOfARealDeckLeaveItAsItWas) {
    const fs::path deck = corpus_dir() / "poi-ca.ubc.cs.people__emhill_presentations_HowWeRefactor.pptx";
    if (!fs::exists(deck)) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    const std::string target = tmp / "deck.pptx";
    // Opened from the corpus but saved to the temp folder, so the corpus file itself is never the
    // target of a save.
    pptx::Presentation p(deck.string());
    // One small change means that one slide differs while most of the deck can be passed through
    // as it was read.
    p.slides()[0].set_name("changed");
    p.save(target);
    killed_saves_leave_the_target(p, tmp, target);
}

// Another save of the same deck still running (its temp file locked) keeps
// its temp file; once that save is gone, the next one tidies it away.
TEST(Saving, TheTempFileOfASaveStillRunningStays) {
    TempDir tmp;
    const std::string target = tmp / "deck.pptx";
    pptx::Presentation p;
    p.slides().add_slide(p.slide_layouts()[0]);
    // The name has the target's prefix and six letters and digits, so it looks just like a temp
    // file that a save could remove; the lock alone sets it apart.
    const fs::path running = tmp.path / ".deck.pptx.saving-Run123";
    write_file(running, "half written");
    // A flock lock belongs to the open file, not to the process. The save below opens the file
    // separately and meets the lock even though it runs in this same process.
    const int fd = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    p.save(target);
    EXPECT_TRUE(fs::exists(running)) << "the temp file of a running save was taken away";
    EXPECT_EQ(read_file(running), "half written");

    ::close(fd);
    // Closing the descriptor released the lock, so the same file now counts as left over and goes.
    p.save(target);
    EXPECT_FALSE(fs::exists(running));
    EXPECT_EQ(pptx::Presentation(target).slides().size(), 1u);
}

TEST(Saving, AReadOnlyFolderLeavesTheTargetAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop us";
    TempDir tmp;
    pptx::Presentation p;
    p.slides().add_slide(p.slide_layouts()[0]);
    std::string good = tmp / "good.pptx";
    p.save(good);
    std::string original = read_file(good);
    // The deck is changed so that a save that got through in spite of the folder would alter the
    // file.
    p.slides().add_slide(p.slide_layouts()[1]);
    // The folder can still be listed and entered but takes no new files. good.pptx itself stays
    // writable, so the expected failure shows that a save needs to create a file beside its
    // target.
    fs::permissions(tmp.path, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(p.save(good), pptx::Error);
    // Write access comes back before the test ends, because removing the folder's contents needs
    // it.
    fs::permissions(tmp.path, fs::perms::owner_all);
    EXPECT_EQ(read_file(good), original);
}

TEST(Opening, MissingFileAndFolderFailClearly) {
    TempDir tmp;
    // A missing path and a folder both have to end in the library's own error type, so callers
    // need to catch just that one.
    EXPECT_THROW(pptx::Presentation(tmp / "absent.pptx"), pptx::Error);
    EXPECT_THROW(pptx::Presentation(tmp.path.string()), pptx::Error);
}

}  // namespace

namespace {

// Reads an attribute straight from the cell's XML. One that is absent comes back as an empty
// string, so the checks against "" below mean that it was removed.
std::string attr(const pptx::Cell& c, const char* a) { return c.node_->x.attribute(a).value(); }

TEST(Tables, MergedCellsFollowInsertsAndRemovals) {
    pptx::Presentation p;
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    auto t = s.shapes().add_table(2, 3, Inches(1), Inches(1), Inches(6), Inches(2)).table();
    // Row 0: cells 0-1 merged across; column 2: rows 0-1 merged down.
    t.cell(0, 0).set_text("wide");
    // The merges are written by hand: the first cell of a merge carries the span, and each cell it
    // covers carries a continuation mark.
    t.cell(0, 0).node_->x.append_attribute("gridSpan") = "2";
    t.cell(0, 1).node_->x.append_attribute("hMerge") = "1";
    t.cell(0, 2).set_text("tall");
    t.cell(0, 2).node_->x.append_attribute("rowSpan") = "2";
    t.cell(1, 2).node_->x.append_attribute("vMerge") = "1";

    t.add_column(1);  // inside the wide cell: it grows
    // The new column falls between the two merged cells, so the span goes from 2 to 3 and the
    // inserted cell becomes a continuation.
    EXPECT_EQ(attr(t.cell(0, 0), "gridSpan"), "3");
    EXPECT_EQ(attr(t.cell(0, 1), "hMerge"), "1");
    t.remove_column(0);  // the wide cell's origin goes: its text moves on
    EXPECT_EQ(t.cell(0, 0).text(), "wide");
    // One of three columns is gone, so the span is 2. The next cell has taken over as the first
    // one and must lose its continuation mark.
    EXPECT_EQ(attr(t.cell(0, 0), "gridSpan"), "2");
    EXPECT_EQ(attr(t.cell(0, 0), "hMerge"), "");

    t.add_row(1);  // inside the tall cell: it grows
    // The tall cell is at column 2, after one column was added and one removed. The new row falls
    // inside it, so its span grows from 2 to 3.
    EXPECT_EQ(attr(t.cell(0, 2), "rowSpan"), "3");
    EXPECT_EQ(attr(t.cell(1, 2), "vMerge"), "1");
    // The row with the tall cell's text goes, so the cell below takes over the text and the
    // remaining span of 3 - 1 = 2.
    t.remove_row(0);
    EXPECT_EQ(t.cell(0, 2).text(), "tall");
    EXPECT_EQ(attr(t.cell(0, 2), "rowSpan"), "2");
    EXPECT_EQ(attr(t.cell(0, 2), "vMerge"), "");
    t.remove_row(1);  // a continuation goes: the merge shrinks
    // A span of 1 is no merge, so the attribute is dropped and not written as 1.
    EXPECT_EQ(attr(t.cell(0, 2), "rowSpan"), "");
    EXPECT_EQ(t.rows(), 1u);
    // The last row cannot be removed, which keeps a table from ending up with no rows.
    EXPECT_THROW(t.remove_row(0), pptx::Error);
}

}  // namespace
