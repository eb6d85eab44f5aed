// What the element actions need of the document layer: text frames of every
// shape, text edits that change only what changed, group members on the
// slide, deleting with the slide's animations, link targets and picture
// types; on decks written, saved and read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "support.h"

using namespace testsupport;
using pptx::Inches;

namespace {

namespace d = pptx::detail;

// A blank slide of a new deck, its placeholders removed.
pptx::Slide blank_slide(pptx::Presentation& p) {
    // The tests count shapes and look for free places, so a leftover placeholder would upset
    // results such as shapes().size() being 0 once the last added shape is deleted.
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    for (auto& ph : s.placeholders()) ph.delete_shape();
    return s;
}

// Puts raw markup straight into the shape tree, so a test controls exactly which elements and
// attributes exist. Ids come from the caller and have to differ within a slide, since animation
// targets name shapes by id.
void add_xml(const pptx::Slide& s, const std::string& shape_xml) {
    d::insert_fragment(s.shapes().node_->x, {}, shape_xml);
    // The tree was changed directly rather than through a library call, so the part is marked as
    // changed by hand. Saving relies on that mark to write the slide anew.
    s.part_->pkg->mark_dirty(s.part_->part);
}

// The slide's whole XML as it would be saved.
std::string slide_text(const pptx::Slide& s) {
    // The raw format adds no indentation or line breaks. Tests compare this text before and after
    // a call to prove that a read or a refused write left the tree as it was.
    std::ostringstream out;
    s.part_->pkg->xml(s.part_->part).save(out, "", pugi::format_raw);
    return out.str();
}

// With the default empty body the shape has no txBody element at all, which differs from having an
// empty one. The body goes after spPr, where the schema expects it, and the default transform is a
// 10 x 10 box at the origin.
std::string sp(unsigned id, const std::string& name, const std::string& body = "",
               const std::string& xfrm = "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></a:xfrm>") {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>" +
           body + "</p:sp>";
}

// All four numbers are EMU, 914400 to the inch, in the space of whatever holds the shape: the
// slide, or the child space of the enclosing group.
std::string xfrm(long x, long y, long cx, long cy) {
    return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) +
           "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

// The members are the finished XML of shapes or of further groups, simply joined together, so
// groups nest by passing one result into the next call.
std::string group(unsigned id, const std::string& name, const std::string& transform, const std::string& members) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>" + transform + "</p:grpSpPr>" + members + "</p:grpSp>";
}

// The first four numbers place the group in its parent's space, the last four give the child space
// that is stretched over that place. A member's x lands at x + (own - chx) * cx / chcx: with x
// 100, chx 0, cx 200 and chcx 50, an own x of 10 lands at 140.
std::string group_xfrm(long x, long y, long cx, long cy, long chx, long chy, long chcx, long chcy) {
    auto n = [](long v) { return std::to_string(v); };
    return "<a:xfrm><a:off x=\"" + n(x) + "\" y=\"" + n(y) + "\"/><a:ext cx=\"" + n(cx) + "\" cy=\"" + n(cy) +
           "\"/><a:chOff x=\"" + n(chx) + "\" y=\"" + n(chy) + "\"/><a:chExt cx=\"" + n(chcx) + "\" cy=\"" + n(chcy) +
           "\"/></a:xfrm>";
}

// Finds members inside groups too, because list_shapes descends into them. The first match wins,
// so names are kept unique per slide. A missing name throws, which ends the test there instead of
// letting it go on with an unusable shape.
pptx::Shape by_name(const pptx::Slide& s, const std::string& name) {
    for (auto& sh : pptx::list_shapes(s))
        if (sh.name() == name) return sh;
    throw std::runtime_error("no shape " + name);
}

// The shape is written without a txBody, saved and opened again, so the frame is asked of a shape
// as a deck file would deliver it. Reads have to report empty text without creating a body; the
// first write creates it.
TEST(TextFrames, EveryShapeHasOneAndABodyComesWithTheFirstWrite) {
    TempDir tmp;
    {
        pptx::Presentation p;
        auto s = blank_slide(p);
        add_xml(s, sp(10, "Bare"));
        p.save(tmp / "bare.pptx");
    }
    pptx::Presentation p(tmp / "bare.pptx");
    auto s = p.slides()[0];
    auto bare = by_name(s, "Bare");
    // Taken before the first read, so that a body added by has_text_frame, text or text_frame
    // would show up as a difference.
    const std::string before = slide_text(s);
    EXPECT_TRUE(bare.has_text_frame());
    EXPECT_EQ(bare.text(), "");
    EXPECT_TRUE(bare.text_frame().paragraphs().empty());
    EXPECT_EQ(slide_text(s), before) << "reading added a body";

    auto frame = bare.text_frame();
    auto copy = frame;  // made before the body exists: both must reach the one body
    frame.set_text("One\nTwo");
    // The copy was taken while no body existed. Had it remembered that absence, it would add a
    // second txBody or lose its paragraph, so both the joined text and the number of txBody
    // elements are checked.
    copy.add_paragraph().set_text("Three");
    EXPECT_EQ(bare.text(), "One\nTwo\nThree");
    EXPECT_EQ(d::children(bare.node_->x, "txBody").size(), 1u);
    p.save(tmp / "written.pptx");
    pptx::Presentation q(tmp / "written.pptx");
    EXPECT_EQ(by_name(q.slides()[0], "Bare").text(), "One\nTwo\nThree");

    // Pictures, tables and connectors still hold no text.
    auto table = q.slides()[0].shapes().add_table(1, 1, Inches(1), Inches(1), Inches(1), Inches(1));
    EXPECT_FALSE(table.has_text_frame());
    EXPECT_THROW(table.text_frame(), pptx::Error);
}

// The old run carries language, bold, a click link and a mouse-over link. New text takes over the
// first two but neither link, since nothing of the linked word is left in what was typed.
TEST(TextFrames, NewTextKeepsTheFirstRunsLookButNotItsLink) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = blank_slide(p);
    // The last argument makes the target external, an address outside the package. The returned id
    // is what r:id refers to in the markup below.
    std::string link = p.package().add_rel(s.part_->part, std::string(d::RT) + "hyperlink", "https://example.org/", true);
    add_xml(s, sp(10, "Linked", "<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"de-DE\" b=\"1\"><a:hlinkClick r:id=\"" + link +
                                    "\"/><a:hlinkMouseOver r:id=\"" + link + "\"/></a:rPr><a:t>old</a:t></a:r></a:p></p:txBody>"));
    auto shape = by_name(s, "Linked");
    // A line feed ends a paragraph and a vertical tab is a line break within one. The string
    // therefore gives three paragraphs: A, break, B; then an empty one; then C.
    shape.text_frame().set_text("A\vB\n\nC");
    p.save(tmp / "t.pptx");
    pptx::Presentation q(tmp / "t.pptx");
    auto back = by_name(q.slides()[0], "Linked");
    EXPECT_EQ(back.text(), "A\vB\n\nC");
    auto paragraphs = back.text_frame().paragraphs();
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(d::children(paragraphs[0].node_->x, "br").size(), 1u);  // a line break stays one
    for (auto& para : paragraphs)
        for (auto& run : para.runs()) {
            auto rpr = d::child(run.node_->x, "rPr");
            EXPECT_STREQ(rpr.attribute("b").value(), "1");
            EXPECT_STREQ(rpr.attribute("lang").value(), "de-DE");
            EXPECT_FALSE(run.hyperlink().address()) << run.text();
            EXPECT_FALSE(d::child(rpr, "hlinkMouseOver"));
        }
}

// A member at (100, 200) of size 300 x 400 inside a group that doubles its
// children and moves them by (1000, 2000), inside one that halves widths.
std::string nested_groups() {
    // The outer group maps 1000 x 1000 onto 500 x 1000, so only widths are halved. The inner
    // group's own place of (1000, 2000) is a place in the outer group's child space, not on the
    // slide.
    return group(20, "Outer", group_xfrm(5000, 0, 500, 1000, 0, 0, 1000, 1000),
                 group(21, "Inner", group_xfrm(1000, 2000, 2000, 2000, 0, 0, 1000, 1000),
                       sp(22, "Member", "", xfrm(100, 200, 300, 400)) + sp(23, "Other", "", xfrm(0, 0, 10, 10))));
}

// Checks both directions of the mapping: reading goes from the member outwards through each group,
// writing goes from the slide inwards and has to undo the groups in the opposite order.
TEST(GroupMembers, AreReadAndWrittenOnTheSlide) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = blank_slide(p);
    add_xml(s, nested_groups());
    auto m = by_name(s, "Member");
    // Inner: x 1000 + 2*100 = 1200, y 2000 + 2*200 = 2400; outer: x 5000 + 0.5*1200.
    EXPECT_EQ(m.left(), 5600);
    EXPECT_EQ(m.top(), 2400);
    // The width is doubled by the inner group and halved by the outer, 300 * 2 * 0.5 = 300. The
    // height is only doubled, 400 * 2 * 1 = 800.
    EXPECT_EQ(m.width(), 300);
    EXPECT_EQ(m.height(), 800);

    m.set_geometry(6000, 3000, 400, 1000);
    p.save(tmp / "g.pptx");
    pptx::Presentation q(tmp / "g.pptx");
    auto back = by_name(q.slides()[0], "Member");
    EXPECT_EQ(back.left(), 6000);
    EXPECT_EQ(back.top(), 3000);
    EXPECT_EQ(back.width(), 400);
    EXPECT_EQ(back.height(), 1000);
    // Stored in the inner group's own space.
    auto x = d::child(d::child(back.node_->x, "spPr"), "xfrm");
    // The left edge worked backwards: (6000 - 5000) / 0.5 = 2000 in the outer group's space, then
    // (2000 - 1000) / 2 = 500 in the inner one. The top is (3000 - 0) / 1 = 3000, then (3000 -
    // 2000) / 2 = 500.
    EXPECT_EQ(d::child(x, "off").attribute("x").as_llong(), 500);
    EXPECT_EQ(d::child(x, "off").attribute("y").as_llong(), 500);
    // Sizes take the scales but no offsets: 400 / 0.5 / 2 = 400 for the width and 1000 / 1 / 2 =
    // 500 for the height.
    EXPECT_EQ(d::child(x, "ext").attribute("cx").as_llong(), 400);
    EXPECT_EQ(d::child(x, "ext").attribute("cy").as_llong(), 500);

    // All or nothing: a place the member's own space cannot hold, or a bad
    // last value, writes nothing.
    const std::string before = slide_text(q.slides()[0]);
    // The slide value itself is at the limit, but the groups push the stored one past it: ((-M -
    // 5000) / 0.5 - 1000) / 2 = -M - 5500, where M is MAX_COORDINATE. The range therefore has to
    // be checked after the mapping as well.
    EXPECT_THROW(back.set_geometry(-pptx::MAX_COORDINATE, 0, 10, 10), pptx::Error);
    // Left, top and width are fine and only the height is bad. Writing the values one after
    // another would leave three of them changed, so all four have to be checked before the first
    // is stored.
    EXPECT_THROW(back.set_geometry(1, 2, 3, -1), pptx::Error);
    EXPECT_EQ(slide_text(q.slides()[0]), before);

    // The free-place search sees the member where it lies on the slide.
    pptx::Presentation r;
    auto s2 = blank_slide(r);
    add_xml(s2, group(30, "G", group_xfrm(914400 * 4, 914400 * 4, 914400 * 2, 914400 * 2, 0, 0, 914400, 914400),
                      sp(31, "M", "", xfrm(0, 0, 914400, 914400))));
    // On the slide: 4..6 inches both ways; its own numbers (0..1 inch) would not block (1, 1).
    auto place = pptx::occupied(s2, 1, 1);
    // The answer is the place that was asked for, 914400 EMU being one inch, so nothing was found
    // in the way there.
    EXPECT_EQ(place[0].emu(), 914400);
    EXPECT_EQ(place[1].emu(), 914400);
}

// An extent of 0 over a child extent of 50 gives a scale of 0. Every own x then reads as the
// group's left, 100 + 10 * 0 / 50 = 100, and every width as 0. No own value could give a left of
// 200, so writing has to fail rather than divide by zero.
TEST(GroupMembers, AGroupWithoutSizeCannotPlaceItsMembers) {
    pptx::Presentation p;
    auto s = blank_slide(p);
    add_xml(s, group(20, "Flat", group_xfrm(100, 100, 0, 0, 0, 0, 50, 50), sp(21, "M", "", xfrm(10, 10, 5, 5))));
    auto m = by_name(s, "M");
    EXPECT_EQ(m.left(), 100);
    EXPECT_EQ(m.width(), 0);
    const std::string before = slide_text(s);
    EXPECT_THROW(m.set_left(200), pptx::Error);
    EXPECT_EQ(slide_text(s), before);
}

// A member at (1001, 2003) of size 3001 x 4001 in groups nested around it,
// innermost first, each scaling by num/den and moving its members.
struct Scale {
    // Slide size over own size for one level: 2 and 1 double the members, 1 and 3 shrink them to a
    // third.
    long num, den;
};
// Each pass wraps the XML built so far, which is why the first scale ends up innermost. Group ids
// count up from 40 and stay clear of the member's 50 for up to ten levels.
std::string nested_member(const std::vector<Scale>& scales) {
    std::string xml = sp(50, "Deep", "", xfrm(1001, 2003, 3001, 4001));
    unsigned id = 40;
    for (const auto& sc : scales) {
        // The factor of 100000 keeps the ratio while giving the groups real sizes. The uneven
        // offsets keep positions off round numbers: at a scale of 2 to 1 the own x of 1001 lands
        // at 914407 + (1001 - 13) * 2 = 916383.
        xml = group(id, "G" + std::to_string(id), group_xfrm(914407, 457203, sc.num * 100000, sc.num * 100000, 13, 29, sc.den * 100000, sc.den * 100000), xml);
        ++id;
    }
    return xml;
}

// Stored values are whole numbers, so an enlarging group cannot reach every slide value. The test
// fixes how near a typed place has to come, and that saving what was read back never drifts.
TEST(GroupMembers, ATypedPlaceReadsBackAsTypedWhereTheGroupsAllowAndASecondSaveMovesNothing) {
    TempDir tmp;
    struct Case {
        const char* what;
        std::vector<Scale> scales;
        // True where the scales multiply to 1 or less, as in 1/2 * 1/3 * 2/3 = 1/9: neighbouring
        // own values are then at most one slide unit apart. At 528 they are 528 units apart and
        // most slide values fall in between.
        bool exact;  // whether some own value reads as any slide value
    } cases[] = {
        {"three groups that keep sizes", {{1, 1}, {1, 1}, {1, 1}}, true},
        {"three shrinking groups", {{1, 2}, {1, 3}, {2, 3}}, true},
        {"three groups in odd ratios", {{2, 3}, {3, 4}, {5, 7}}, true},
        {"three enlarging groups", {{3, 2}, {5, 4}, {7, 5}}, false},
        {"a doubling group three deep", {{2, 1}, {1, 1}, {1, 1}}, false},
        {"a group 528 times its members", {{528, 1}}, false},
    };
    const std::array<std::int64_t, 4> typed = {Inches(2).emu(), Inches(1.5).emu(), Inches(1).emu(), Inches(0.5).emu()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pptx::Presentation p;
        auto s = blank_slide(p);
        add_xml(s, nested_member(c.scales));
        auto m = by_name(s, "Deep");
        // Captures the shape by reference and reads it anew on each call, so it shows whatever the
        // stored numbers give at that moment.
        auto place = [&] { return std::array<std::int64_t, 4>{m.left(), m.top(), m.width(), m.height()}; };
        auto save_as_read = [&] {
            auto r = place();
            m.set_geometry(r[0], r[1], r[2], r[3]);
        };
        // Saving the place the deck gave it, unchanged, moves nothing.
        const std::string as_opened = slide_text(s);
        // Reading rounds, so several own values can share one slide value; at 1/9 about nine do.
        // Mapping the read value back could pick another of them, so an unchanged place has to
        // leave the stored numbers alone.
        save_as_read();
        EXPECT_EQ(slide_text(s), as_opened);

        m.set_geometry(typed[0], typed[1], typed[2], typed[3]);
        const auto read = place();
        // The scales of nested groups multiply. Three enlarging groups give 3/2 * 5/4 * 7/5 =
        // 2.625, the same for both axes because each group is square in both spaces.
        double scale = 1;
        for (const auto& sc : c.scales) scale *= static_cast<double>(sc.num) / static_cast<double>(sc.den);
        for (int i = 0; i < 4; ++i) {
            if (c.exact) {
                EXPECT_EQ(read[i], typed[i]) << i;
            } else {
                // The nearest own value is at most half a step away. For 2.625 that is 1.3125,
                // allowed as 2 after rounding up; for 528 it is 264.
                EXPECT_LE(std::llabs(read[i] - typed[i]), static_cast<std::int64_t>(std::ceil(scale / 2))) << i;
            }
        }
        // No own value next to the one stored reads nearer the typed left.
        auto off = d::child(d::child(d::child(m.node_->x, "spPr"), "xfrm"), "off");
        const long long own = off.attribute("x").as_llong();
        for (long long other : {own - 1, own + 1}) {
            // Writes the neighbour straight into the attribute, past set_geometry, so that
            // m.left() reports what that stored value would read as.
            off.attribute("x").set_value(other);
            EXPECT_GE(std::llabs(m.left() - typed[0]), std::llabs(read[0] - typed[0]));
        }
        // Puts the stored value back, since the checks below compare the slide with the place read
        // before the neighbours were tried.
        off.attribute("x").set_value(own);

        // The second "Save." of what the screen then shows moves nothing.
        const std::string saved = slide_text(s);
        // What is written now is the place as read, which in the enlarging cases may differ from
        // the typed one. A second rounding must not move the shape further.
        save_as_read();
        EXPECT_EQ(slide_text(s), saved);
        p.save(tmp / "g.pptx");
        pptx::Presentation q(tmp / "g.pptx");
        auto back = by_name(q.slides()[0], "Deep");
        // The extra parentheses keep the commas of the array type and its braces from being taken
        // as separate macro arguments.
        EXPECT_EQ((std::array<std::int64_t, 4>{back.left(), back.top(), back.width(), back.height()}), read);
    }
}

// A slide whose main sequence animates shapes 10 and 11, which shape 10 also
// triggers as an interactive sequence, with build entries for both.
std::string timing() {
    // One click step: three nested time nodes around a set behaviour that makes the shape visible.
    // The ids are formed by adding a digit, so effect 3 uses 3, 31, 32 and 33, and none meets the
    // 1, 2 and 9 used outside.
    auto effect = [](int id, int spid) {
        std::string t = std::to_string(spid), n = std::to_string(id);
        return "<p:par><p:cTn id=\"" + n + "\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst><p:childTnLst>"
               "<p:par><p:cTn id=\"" + n + "1\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>"
               "<p:par><p:cTn id=\"" + n + "2\" presetID=\"1\" presetClass=\"entr\" presetSubtype=\"0\" fill=\"hold\" grpId=\"0\" "
               "nodeType=\"clickEffect\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst><p:set><p:cBhvr>"
               "<p:cTn id=\"" + n + "3\" dur=\"1\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst></p:cTn>"
               "<p:tgtEl><p:spTgt spid=\"" + t + "\"/></p:tgtEl><p:attrNameLst><p:attrName>style.visibility</p:attrName>"
               "</p:attrNameLst></p:cBhvr><p:to><p:strVal val=\"visible\"/></p:to></p:set></p:childTnLst></p:cTn></p:par>"
               "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>";
    };
    // Shape 10 appears in four roles: target of a main effect, start condition and next condition
    // of the interactive sequence, and build entry. That sequence animates shape 11, so deleting
    // its trigger has to remove an effect belonging to a shape that stays.
    return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\"><p:childTnLst>"
           "<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\"><p:childTnLst>" +
           effect(3, 10) + effect(4, 11) +
           "</p:childTnLst></p:cTn><p:prevCondLst><p:cond evt=\"onPrev\" delay=\"0\"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond>"
           "</p:prevCondLst><p:nextCondLst><p:cond evt=\"onNext\" delay=\"0\"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond>"
           "</p:nextCondLst></p:seq>"
           "<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"9\" restart=\"whenNotActive\" fill=\"hold\" evtFilter=\"cancelBubble\" "
           "nodeType=\"interactiveSeq\"><p:stCondLst><p:cond evt=\"onClick\" delay=\"0\"><p:tgtEl><p:spTgt spid=\"10\"/></p:tgtEl>"
           "</p:cond></p:stCondLst><p:endSync evt=\"end\" delay=\"0\"><p:rtn val=\"all\"/></p:endSync><p:childTnLst>" +
           effect(5, 11) +
           "</p:childTnLst></p:cTn><p:nextCondLst><p:cond evt=\"onClick\" delay=\"0\"><p:tgtEl><p:spTgt spid=\"10\"/></p:tgtEl>"
           "</p:cond></p:nextCondLst></p:seq>"
           "</p:childTnLst></p:cTn></p:par></p:tnLst><p:bldLst><p:bldP spid=\"10\" grpId=\"0\"/><p:bldP spid=\"11\" grpId=\"0\"/>"
           "</p:bldLst></p:timing>";
}

// Gathers the shape ids named by effects, triggers and build entries alike. Being a set, it tells
// whether a shape is still mentioned anywhere, not how often.
std::set<std::string> targets(const pptx::Slide& s) {
    std::set<std::string> out;
    auto root = s.part_->pkg->xml(s.part_->part).document_element();
    for (auto x : root.select_nodes("//*[local-name()='spTgt' or local-name()='bldP']"))
        out.insert(x.node().attribute("spid").value());
    return out;
}

// A reference to a deleted shape must not stay behind in the timing. Shapes are deleted one by
// one, and after each step the test checks what had to go and what had to stay.
TEST(Deleting, TakesTheAnimationsOfTheShapeAndOfAnEmptiedGroup) {
    TempDir tmp;
    {
        pptx::Presentation p;
        auto s = blank_slide(p);
        add_xml(s, sp(10, "Trigger", "<p:txBody><a:bodyPr/><a:p/></p:txBody>"));
        add_xml(s, group(12, "Pair", group_xfrm(0, 0, 10, 10, 0, 0, 10, 10), sp(11, "Animated") + sp(13, "Partner")));
        auto root = p.package().xml(s.part_->part).document_element();
        // The slide schema puts timing ahead of extLst, hence that child as the place to insert
        // at. The part needs no further mark as changed, because add_xml has already set it.
        d::insert_fragment(root, d::child(root, "extLst"), timing());
        p.save(tmp / "anim.pptx");
    }
    pptx::Presentation p(tmp / "anim.pptx");
    auto s = p.slides()[0];
    // Makes sure the timing survived saving and opening; otherwise the later checks for missing
    // targets would pass without proving anything.
    ASSERT_EQ(targets(s), (std::set<std::string>{"10", "11"}));

    by_name(s, "Trigger").delete_shape();
    // Its effect and the sequence it triggers are gone; the other shape's effect stays.
    EXPECT_EQ(targets(s), (std::set<std::string>{"11"}));
    // The handle is fetched once and used again after the later deletions, which change this same
    // tree in place.
    auto root = p.package().xml(s.part_->part).document_element();
    EXPECT_TRUE(root.select_nodes("//*[local-name()='cTn'][@nodeType='interactiveSeq']").empty());
    // Three click effects were written. The one on shape 10 and the one inside the interactive
    // sequence are gone, leaving the main sequence's effect on shape 11.
    EXPECT_EQ(root.select_nodes("//*[local-name()='cTn'][@nodeType='clickEffect']").size(), 1u);

    // The group's last member takes the group and the rest of the timing with it.
    by_name(s, "Animated").delete_shape();
    // Only Partner is listed, since list_shapes gives the members and not the group around them.
    // The group itself stays as long as it has a member.
    EXPECT_EQ(pptx::list_shapes(s).size(), 1u);
    by_name(s, "Partner").delete_shape();
    EXPECT_EQ(s.shapes().size(), 0u);
    EXPECT_TRUE(targets(s).empty());
    // The list element has to go along with its last entry, because the schema does not allow an
    // empty bldLst. The same holds for the childTnLst checked below.
    EXPECT_FALSE(d::child(d::child(root, "timing"), "bldLst"));
    // What is left is what real decks hold without animations: a bare root.
    auto tm = root.select_node("//*[local-name()='cTn'][@nodeType='tmRoot']").node();
    ASSERT_TRUE(tm);
    EXPECT_FALSE(d::child(tm, "childTnLst"));
    p.save(tmp / "deleted.pptx");
    pptx::Presentation q(tmp / "deleted.pptx");
    EXPECT_EQ(q.slides()[0].shapes().size(), 0u);
}

// Deleting climbs upwards: when a group loses its last member it goes too, and then the group
// around it if that is now empty. As long as Other is there, neither group may be touched.
TEST(Deleting, AGroupMemberLeavesTheOtherMembers) {
    pptx::Presentation p;
    auto s = blank_slide(p);
    add_xml(s, nested_groups());
    by_name(s, "Member").delete_shape();
    ASSERT_EQ(pptx::list_shapes(s).size(), 1u);
    EXPECT_EQ(pptx::list_shapes(s)[0].name(), "Other");
    EXPECT_EQ(s.shapes().size(), 1u);  // the outer group, holding the inner one
    by_name(s, "Other").delete_shape();
    EXPECT_EQ(s.shapes().size(), 0u);  // both groups went with their last member
}

TEST(Links, ExternalTargetsAreToldFromPartsOfTheDeck) {
    pptx::Presentation p;
    auto s = blank_slide(p);
    // Gives the deck a second slide, so that the jump to slide2.xml below leads to another slide
    // of the deck.
    auto other = p.slides().add_slide(p.slide_layouts()[6]);
    (void)other;
    auto& pkg = p.package();
    auto* part = s.part_->part;
    const std::string hl = std::string(d::RT) + "hyperlink";
    std::string web = pkg.add_rel(part, hl, "https://example.org/", true);
    std::string file = pkg.add_rel(part, hl, "notes/plan.docx", true);
    std::string program = pkg.add_rel(part, hl, "file:///usr/bin/xterm", true);
    // Without the last argument the relationship is internal and its target is a part, named
    // relative to the slide's own folder. That difference is what is_external has to report.
    std::string slide = pkg.add_rel(part, std::string(d::RT) + "slide", "slide2.xml");
    struct Case {
        const char* name;
        std::string rid, action;
        pptx::PP_ACTION want;
        bool external;
    } cases[] = {
        {"web", web, "", pptx::PP_ACTION::HYPERLINK, true},
        {"file", file, "ppaction://hlinkfile", pptx::PP_ACTION::OPEN_FILE, true},
        {"program", program, "ppaction://program", pptx::PP_ACTION::RUN_PROGRAM, true},
        {"slide", slide, "ppaction://hlinksldjump", pptx::PP_ACTION::NAMED_SLIDE, false},
    };
    unsigned id = 10;
    for (auto& c : cases) {
        // An empty action leaves the attribute out altogether, so the web link has to be
        // recognised from its relationship alone.
        std::string a = c.action.empty() ? "" : " action=\"" + c.action + "\"";
        add_xml(s, "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id++) + "\" name=\"" + c.name + "\"><a:hlinkClick r:id=\"" +
                       c.rid + "\"" + a + "/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>");
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = by_name(s, c.name).click_action();
        EXPECT_EQ(action.action(), c.want);
        EXPECT_TRUE(action.hyperlink().address());
        EXPECT_EQ(action.hyperlink().is_external(), c.external);
    }
    // A run link without an address reads as no link, without failing.
    add_xml(s, sp(20, "Runs", "<p:txBody><a:bodyPr/><a:p><a:r><a:rPr><a:hlinkClick r:id=\"\"/></a:rPr><a:t>x</a:t></a:r>"
                              "<a:r><a:rPr><a:hlinkClick r:id=\"rId404\"/></a:rPr><a:t>y</a:t></a:r></a:p></p:txBody>"));
    // Two ways to have no address: an r:id that is empty, and one that names a relationship the
    // slide does not have.
    auto runs_shape = by_name(s, "Runs");
    for (auto& run : runs_shape.text_frame().paragraphs()[0].runs()) {
        // The same class that reads a shape's click action is given the run's properties here.
        // Both it and the run's own hyperlink have to cope with the bad id.
        pptx::ActionSetting a(run.get_or_add_rPr(), runs_shape);
        EXPECT_EQ(a.action(), pptx::PP_ACTION::NONE);
        EXPECT_FALSE(a.hyperlink().address());
        EXPECT_FALSE(run.hyperlink().address());
    }
}

TEST(Pictures, TheExtensionComesFromTheContentTypeAlone) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = blank_slide(p);
    auto& pkg = p.package();
    auto* part = s.part_->part;
    struct Case {
        const char* part_name;
        const char* type;
        const char* ext;
    } cases[] = {
        {"ppt/media/a.png", "image/png", "png"},   {"ppt/media/b.jpg", "image/jpeg", "jpeg"},
        {"ppt/media/c.jpg", "Image/JPG", "jpeg"},  {"ppt/media/d.gif", "image/gif", "gif"},
        {"ppt/media/e.bmp", "image/bmp", "bmp"},   {"ppt/media/f.tif", "image/tiff", "tiff"},
        {"ppt/media/g.emf", "image/x-emf", "emf"}, {"ppt/media/h.exe", "application/octet-stream", ""},
        {"ppt/media/i.png", "image/x-unknown", ""},
    };
    unsigned id = 10;
    for (auto& c : cases) {
        pkg.add_part(c.part_name, c.type, "bytes");
        // Skips the ten characters of "ppt/media/", so ppt/media/a.png becomes ../media/a.png, as
        // seen from the slide's folder.
        std::string rid = pkg.add_rel(part, std::string(d::RT) + "image", std::string("../media/") + (c.part_name + 10));
        add_xml(s, "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id++) + "\" name=\"" + c.part_name +
                       "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"" + rid +
                       "\"/></p:blipFill><p:spPr/></p:pic>");
    }
    // The picture is linked through r:link to an external target, so the package holds no bytes
    // for it. The image still exists but has no data, type or extension, and its filename is only
    // the last piece of the path.
    std::string link = pkg.add_rel(part, std::string(d::RT) + "image", "../../x/../evil/pic.png", true);
    add_xml(s, "<p:pic><p:nvPicPr><p:cNvPr id=\"40\" name=\"linked\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
               "<a:blip r:link=\"" + link + "\"/></p:blipFill><p:spPr/></p:pic>");
    for (auto& c : cases) {
        auto img = by_name(s, c.part_name).image();
        ASSERT_TRUE(img) << c.part_name;
        EXPECT_EQ(img->ext, c.ext) << c.part_name;
        // Five is the length of "bytes", the content given to each part, so the data comes back
        // whole.
        EXPECT_EQ(img->blob.size(), 5u);
    }
    auto linked = by_name(s, "linked").image();
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->blob.empty());
    EXPECT_EQ(linked->ext, "");
    EXPECT_EQ(linked->content_type, "");
    EXPECT_EQ(linked->filename, "pic.png");
}

// ---- text edits: only what changed ----

std::string xml_of(pugi::xml_node n) {
    // A missing node gives an empty string, so two paragraphs that both lack an element such as
    // pPr compare as equal.
    std::ostringstream out;
    if (n) n.print(out, "", pugi::format_raw);
    return out.str();
}

// The nodes are handles into the live document. They need the presentation to stay open and show
// later edits, which is why callers turn them into strings before editing.
std::vector<pugi::xml_node> paragraph_nodes(const pptx::Shape& s) {
    std::vector<pugi::xml_node> v;
    for (auto& p : s.text_frame().paragraphs()) v.push_back(p.node_->x);
    return v;
}

// Starts with one line, so empty text is one empty line, and a closing line feed adds another.
// Vertical tabs stay inside their line. With joined as the exact reverse, a line's index is also
// its paragraph's index.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n') out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + lines[i];
    return s;
}

// The properties of every run of a paragraph, in order.
std::vector<std::string> run_looks(pugi::xml_node p) {
    // Looks only at r elements, passing over fields and breaks. A run without properties still
    // adds an empty string, so the length of the result is the number of runs.
    std::vector<std::string> v;
    for (auto r : d::children(p, "r")) v.push_back(xml_of(d::child(r, "rPr")));
    return v;
}

// A shape of a corpus deck, found by its slide's part and its name.
pptx::Shape corpus_shape(pptx::Presentation& p, const std::string& part, const std::string& name) {
    // Goes by the part's name rather than the slide's position, since the order of slides in a
    // deck need not follow the numbers in their file names.
    for (std::size_t i = 0; i < p.slides().size(); ++i)
        if (p.slides()[i].part_->part->name == part) return by_name(p.slides()[i], name);
    throw std::runtime_error("no slide " + part);
}

// One line of a corpus shape edited, saved and read back: every other
// paragraph is the XML it was, the edited one keeps its properties, its
// end and the look of each of its runs.
TEST(TextEdits, AWordEditedInACorpusListKeepsEveryOtherParagraph) {
    const fs::path deck = corpus_dir() / "poi-2411-Performance_Up.pptx";
    if (!fs::exists(deck)) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    // Rectangle 3 of that slide: a list in three levels (sizes 28, 24 and 20 pt).
    const std::string part = "ppt/slides/slide33.xml", shape = "Rectangle 3";
    struct Case {
        std::size_t line;
        std::string from, to;  // the edit of that line
    } cases[] = {
        {8, "my.cnf", "my.cnf now"},           // a word appended to the last line, of three runs
        {6, "large", "big"},                   // a word of the third level changed
        {0, "Tomcat", "Tomcat 9"},             // the first line
        {2, "Use APR", "Use the APR"},         // a word put in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        pptx::Presentation p(deck.string());
        auto target = corpus_shape(p, part, shape);
        std::vector<std::string> before;
        for (auto n : paragraph_nodes(target)) before.push_back(xml_of(n));
        auto lines = lines_of(target.text());
        // The cases index lines by number, up to 8, so a deck with other content has to stop here.
        ASSERT_EQ(lines.size(), 9u);
        const auto at = lines[c.line].find(c.from);
        ASSERT_NE(at, std::string::npos);
        lines[c.line].replace(at, c.from.size(), c.to);
        const std::string typed = joined(lines);
        const auto old_paragraph = paragraph_nodes(target)[c.line];
        // Kept as text before the edit, because set_text may change this very node.
        const std::string old_ppr = xml_of(d::child(old_paragraph, "pPr")), old_end = xml_of(d::child(old_paragraph, "endParaRPr"));
        const auto old_looks = run_looks(old_paragraph);

        target.text_frame().set_text(typed);
        p.save(tmp / "edited.pptx");
        pptx::Presentation back(tmp / "edited.pptx");
        auto edited = corpus_shape(back, part, shape);
        EXPECT_EQ(edited.text(), typed);
        const auto after = paragraph_nodes(edited);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            if (i != c.line) {
                EXPECT_EQ(xml_of(after[i]), before[i]) << "paragraph " << i;
            }
        EXPECT_EQ(xml_of(d::child(after[c.line], "pPr")), old_ppr);
        EXPECT_EQ(xml_of(d::child(after[c.line], "endParaRPr")), old_end);
        // Equal lists mean equal numbers of runs too: the typed words went into a run that was
        // there, without splitting one or adding another.
        EXPECT_EQ(run_looks(after[c.line]), old_looks);
    }
}

// (target, look) of every linked run of a shape, in order.
std::vector<std::pair<std::string, std::string>> links_of(const pptx::Shape& s) {
    // Takes in only runs whose link resolves to an address. The look includes the r:id, so
    // comparing two results also checks that the relationship ids are the same.
    std::vector<std::pair<std::string, std::string>> v;
    for (auto& p : s.text_frame().paragraphs())
        for (auto& r : p.runs())
            if (auto a = r.hyperlink().address()) v.emplace_back(*a, xml_of(d::child(r.node_->x, "rPr")));
    return v;
}

TEST(TextEdits, AOneCharacterEditInACorpusTextBoxKeepsItsLinks) {
    const fs::path deck = corpus_dir() / "poi-with_japanese.pptx";
    if (!fs::exists(deck)) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    // Rectangle 3: a footnote mark of two linked runs after plain text, a
    // linked line, bold and italic words, Gothic letters outside the BMP.
    struct Case {
        std::size_t line;
        std::string from, to;
    } cases[] = {
        {1, "here[", "here!["},                   // between plain text and a link
        {1, "Footnote", "Footnotes"},             // inside the plain run
        {12, "hyperlink", "hyperlinks"},          // the end of a linked line
        {2, "Bold ", "Bold, "},                   // after the bold word
        {18, "\xF0\x90\x8C\xB2", "\xF0\x90\x8C\xB3"},  // one four-byte letter for another
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        pptx::Presentation p(deck.string());
        auto target = corpus_shape(p, "ppt/slides/slide1.xml", "Rectangle 3");
        const auto links = links_of(target);
        // Two for the footnote mark and one for the linked line. The links_of comparison below
        // would mean little if the deck held none.
        ASSERT_EQ(links.size(), 3u);
        std::vector<std::string> before;
        for (auto n : paragraph_nodes(target)) before.push_back(xml_of(n));
        auto lines = lines_of(target.text());
        const auto at = lines[c.line].find(c.from);
        ASSERT_NE(at, std::string::npos);
        // The two Gothic letters differ only in their last byte, B2 against B3. An edit that
        // compared single bytes would split the character between kept and new text and leave
        // broken UTF-8.
        lines[c.line].replace(at, c.from.size(), c.to);
        const std::string typed = joined(lines);

        target.text_frame().set_text(typed);
        p.save(tmp / "edited.pptx");
        pptx::Presentation back(tmp / "edited.pptx");
        auto edited = corpus_shape(back, "ppt/slides/slide1.xml", "Rectangle 3");
        EXPECT_EQ(edited.text(), typed);
        // Compares targets and looks but not the text of the linked runs, since one case lengthens
        // it from hyperlink to hyperlinks.
        EXPECT_EQ(links_of(edited), links);
        const auto after = paragraph_nodes(edited);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            if (i != c.line) {
                EXPECT_EQ(xml_of(after[i]), before[i]) << "paragraph " << i;
            }
    }
}

// A paragraph in short: its properties (P0.. as the fixture's paragraph of
// that number had them, "-" for none), then each run as its text and look
// ({b} bold, the size in points, L linked), a field as #text, a break as /.
std::string summary(pugi::xml_node p, const std::vector<std::string>& pprs) {
    // A result starting with "?" means the paragraph has properties that match none of the
    // fixture's. The check for empty properties matters because a fixture paragraph without pPr
    // also puts an empty string into the list.
    std::string ppr = xml_of(d::child(p, "pPr")), out = "?";
    if (ppr.empty()) out = "-";
    for (std::size_t i = 0; i < pprs.size(); ++i)
        if (!ppr.empty() && ppr == pprs[i]) out = "P" + std::to_string(i);
    out += "|";
    for (auto c = p.first_child(); c; c = c.next_sibling()) {
        const auto l = d::local(c);
        auto rpr = d::child(c, "rPr");
        // The size is stored in hundredths of a point, so 1400 shows as 14. A bold linked run of
        // 14 points gives b14L, and one with none of these gives an empty pair of braces.
        std::string look = std::string(rpr.attribute("b").as_bool() ? "b" : "") +
                           (rpr.attribute("sz") ? std::to_string(rpr.attribute("sz").as_int() / 100) : "") +
                           (d::child(rpr, "hlinkClick") ? "L" : "");
        if (l == "r") out += d::text_of(d::child(c, "t")) + "{" + look + "}";
        else if (l == "fld") out += "#" + d::text_of(d::child(c, "t"));
        else if (l == "br") out += "/";
    }
    return out;
}

// Each case types new text over the same five paragraphs and states the full result. Properties
// have to follow the text they belonged to, not the paragraph's position.
TEST(TextEdits, EachParagraphKeepsWhatTheEditLeftOfIt) {
    TempDir tmp;
    // LINK stands in for the relationship id, which is known only once a case has made its own
    // deck.
    const std::vector<std::string> fixture = {
        "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" sz=\"1400\" b=\"1\"/><a:t>Heading</a:t></a:r>"
        "<a:endParaRPr lang=\"en-US\" sz=\"1400\"/></a:p>",
        "<a:p><a:pPr lvl=\"1\"/><a:r><a:rPr lang=\"en-US\" sz=\"1400\"/><a:t>Sub point</a:t></a:r></a:p>",
        "<a:p><a:pPr><a:buNone/></a:pPr><a:endParaRPr lang=\"en-US\" sz=\"1200\"/></a:p>",  // a spacer
        "<a:p><a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t>Bold</a:t></a:r><a:r><a:rPr lang=\"en-US\"/><a:t> plain </a:t></a:r>"
        "<a:r><a:rPr lang=\"en-US\"><a:hlinkClick r:id=\"LINK\"/></a:rPr><a:t>link</a:t></a:r></a:p>",
        "<a:p><a:pPr algn=\"r\"/><a:r><a:rPr lang=\"en-US\"/><a:t>Page </a:t></a:r><a:fld id=\"{B6F15528-21DE-4FAA-801E-634DDDAF4B2B}\" "
        "type=\"slidenum\"><a:rPr lang=\"en-US\"/><a:t>3</a:t></a:fld></a:p>",
    };
    const std::string original = "Heading\nSub point\n\nBold plain link\nPage 3";
    // The five paragraphs as summary gives them while untouched, in fixture order; a case spells
    // out only those it changes. B has no paragraph properties, hence its dash.
    const std::string H = "P0|Heading{b14}", S = "P1|Sub point{14}", E = "P2|", B = "-|Bold{b} plain {}link{L}", F = "P4|Page {}#3";
    // New text takes its look from what it replaces or adjoins: a line on top follows Heading, and
    // text in the spacer gets the 12 points of its end properties. Links are stricter: "links"
    // still holds the old word and stays linked, while "web" shares nothing of that run and
    // becomes plain, though "Strong" in place of "Bold" stays bold.
    struct Case {
        const char* what;
        std::string typed;
        std::vector<std::string> read;
        std::vector<std::size_t> untouched;  // fixture paragraphs left as they were
    } cases[] = {
        {"a word of a sub-point", "Heading\nSub idea\n\nBold plain link\nPage 3", {H, "P1|Sub idea{14}", E, B, F}, {0, 2, 3, 4}},
        {"a line after a sub-point", "Heading\nSub point\nNew point\n\nBold plain link\nPage 3",
         {H, S, "P1|New point{14}", E, B, F}, {0, 1, 2, 3, 4}},
        {"a line on top", "Intro\n" + original, {"P0|Intro{b14}", H, S, E, B, F}, {0, 1, 2, 3, 4}},
        {"the spacer removed", "Heading\nSub point\nBold plain link\nPage 3", {H, S, B, F}, {0, 1, 3, 4}},
        {"the spacer filled", "Heading\nSub point\nfilled\nBold plain link\nPage 3", {H, S, "P2|filled{12}", B, F}, {0, 1, 3, 4}},
        {"the bold word retyped", "Heading\nSub point\n\nStrong plain link\nPage 3", {H, S, E, "-|Strong{b} plain {}link{L}", F}, {0, 1, 2, 4}},
        {"typed inside a run", "Heading\nSub point\n\nBold plainer link\nPage 3", {H, S, E, "-|Bold{b} plainer {}link{L}", F}, {0, 1, 2, 4}},
        {"typed before the link", "Heading\nSub point\n\nBold plain !link\nPage 3", {H, S, E, "-|Bold{b} plain !{}link{L}", F}, {0, 1, 2, 4}},
        {"typed after the link", "Heading\nSub point\n\nBold plain links\nPage 3", {H, S, E, "-|Bold{b} plain {}links{L}", F}, {0, 1, 2, 4}},
        {"the link's text retyped", "Heading\nSub point\n\nBold plain web\nPage 3", {H, S, E, "-|Bold{b} plain {}web{}", F}, {0, 1, 2, 4}},
        {"a line break typed", "Heading\nSub point\n\nBold plain\vlink\nPage 3", {H, S, E, "-|Bold{b} plain{}/link{L}", F}, {0, 1, 2, 4}},
        {"a line broken before the link", "Heading\nSub point\n\nBold plain \nlink\nPage 3", {H, S, E, "-|Bold{b} plain {}", "-|link{L}", F},
         {0, 1, 2, 4}},
        {"two lines joined", "HeadingSub point\n\nBold plain link\nPage 3", {"P0|Heading{b14}Sub point{14}", E, B, F}, {2, 3, 4}},
        {"text after the field", "Heading\nSub point\n\nBold plain link\nPage 3 of 9", {H, S, E, B, "P4|Page {}#3 of 9{}"}, {0, 1, 2, 3}},
        {"the field retyped", "Heading\nSub point\n\nBold plain link\nPage 4", {H, S, E, B, "P4|Page 4{}"}, {0, 1, 2, 3}},
        {"everything cleared", "", {"P0|"}, {}},
        {"everything rewritten", "x\ny", {"P0|x{b14}", "P1|y{14}"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pptx::Presentation p;
        auto s = blank_slide(p);
        const std::string link = p.package().add_rel(s.part_->part, std::string(d::RT) + "hyperlink", "https://example.org/", true);
        std::string body = "<p:txBody><a:bodyPr/><a:lstStyle/>";
        for (auto& para : fixture) body += para;
        add_xml(s, sp(10, "Box", body.replace(body.find("LINK"), 4, link) + "</p:txBody>"));
        auto box = by_name(s, "Box");
        ASSERT_EQ(box.text(), original);
        std::vector<std::string> pprs, before;
        // The comparison texts are taken from the parsed slide rather than from the fixture
        // strings, so they are written out the same way as those read back later and hold the real
        // link id.
        for (auto n : paragraph_nodes(box)) {
            pprs.push_back(xml_of(d::child(n, "pPr")));
            before.push_back(xml_of(n));
        }
        box.text_frame().set_text(c.typed);
        p.save(tmp / "t.pptx");
        pptx::Presentation q(tmp / "t.pptx");
        auto back = by_name(q.slides()[0], "Box");
        EXPECT_EQ(back.text(), c.typed);
        std::vector<std::string> read, after;
        for (auto n : paragraph_nodes(back)) {
            read.push_back(summary(n, pprs));
            after.push_back(xml_of(n));
        }
        EXPECT_EQ(read, c.read);
        // Searches all paragraphs rather than one index, because added or removed lines shift the
        // positions. With a line on top, the old paragraph 0 is found at 1.
        for (auto k : c.untouched)
            EXPECT_NE(std::find(after.begin(), after.end(), before[k]), after.end()) << "paragraph " << k << " was rewritten";
        for (auto& r : back.text_frame().paragraphs())
            for (auto& run : r.runs())
                if (d::child(d::child(run.node_->x, "rPr"), "hlinkClick")) {
                    // The summary shows only that a link element is there; this checks that its id
                    // still leads to the address after saving.
                    EXPECT_EQ(run.hyperlink().address(), "https://example.org/");
                }
    }
    // The same text again changes nothing: the slide is not even written anew.
    pptx::Presentation q(tmp / "t.pptx");
    // The file is the one left by the last case, two lines of text. It is opened anew so that its
    // slide starts without the changed mark that set_text must not set.
    auto box = by_name(q.slides()[0], "Box");
    box.text_frame().set_text(box.text());
    EXPECT_FALSE(q.slides()[0].part_->part->dirty);
}

}  // namespace
