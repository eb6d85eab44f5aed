// What the element actions need of the document layer: text frames of every
// shape, group members on the slide, deleting with the slide's animations,
// link targets and picture types; on decks written, saved and read back.
#include <gtest/gtest.h>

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
    auto s = p.slides().add_slide(p.slide_layouts()[6]);
    for (auto& ph : s.placeholders()) ph.delete_shape();
    return s;
}

void add_xml(const pptx::Slide& s, const std::string& shape_xml) {
    d::insert_fragment(s.shapes().node_->x, {}, shape_xml);
    s.part_->pkg->mark_dirty(s.part_->part);
}

// The slide's whole XML as it would be saved.
std::string slide_text(const pptx::Slide& s) {
    std::ostringstream out;
    s.part_->pkg->xml(s.part_->part).save(out, "", pugi::format_raw);
    return out.str();
}

std::string sp(unsigned id, const std::string& name, const std::string& body = "",
               const std::string& xfrm = "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></a:xfrm>") {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>" +
           body + "</p:sp>";
}

std::string xfrm(long x, long y, long cx, long cy) {
    return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) +
           "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

std::string group(unsigned id, const std::string& name, const std::string& transform, const std::string& members) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>" + transform + "</p:grpSpPr>" + members + "</p:grpSp>";
}

std::string group_xfrm(long x, long y, long cx, long cy, long chx, long chy, long chcx, long chcy) {
    auto n = [](long v) { return std::to_string(v); };
    return "<a:xfrm><a:off x=\"" + n(x) + "\" y=\"" + n(y) + "\"/><a:ext cx=\"" + n(cx) + "\" cy=\"" + n(cy) +
           "\"/><a:chOff x=\"" + n(chx) + "\" y=\"" + n(chy) + "\"/><a:chExt cx=\"" + n(chcx) + "\" cy=\"" + n(chcy) +
           "\"/></a:xfrm>";
}

pptx::Shape by_name(const pptx::Slide& s, const std::string& name) {
    for (auto& sh : pptx::list_shapes(s))
        if (sh.name() == name) return sh;
    throw std::runtime_error("no shape " + name);
}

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
    const std::string before = slide_text(s);
    EXPECT_TRUE(bare.has_text_frame());
    EXPECT_EQ(bare.text(), "");
    EXPECT_TRUE(bare.text_frame().paragraphs().empty());
    EXPECT_EQ(slide_text(s), before) << "reading added a body";

    auto frame = bare.text_frame();
    auto copy = frame;  // made before the body exists: both must reach the one body
    frame.set_text("One\nTwo");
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

TEST(TextFrames, NewTextKeepsTheFirstRunsLookButNotItsLink) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = blank_slide(p);
    std::string link = p.package().add_rel(s.part_->part, std::string(d::RT) + "hyperlink", "https://example.org/", true);
    add_xml(s, sp(10, "Linked", "<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"de-DE\" b=\"1\"><a:hlinkClick r:id=\"" + link +
                                    "\"/><a:hlinkMouseOver r:id=\"" + link + "\"/></a:rPr><a:t>old</a:t></a:r></a:p></p:txBody>"));
    auto shape = by_name(s, "Linked");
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
    return group(20, "Outer", group_xfrm(5000, 0, 500, 1000, 0, 0, 1000, 1000),
                 group(21, "Inner", group_xfrm(1000, 2000, 2000, 2000, 0, 0, 1000, 1000),
                       sp(22, "Member", "", xfrm(100, 200, 300, 400)) + sp(23, "Other", "", xfrm(0, 0, 10, 10))));
}

TEST(GroupMembers, AreReadAndWrittenOnTheSlide) {
    TempDir tmp;
    pptx::Presentation p;
    auto s = blank_slide(p);
    add_xml(s, nested_groups());
    auto m = by_name(s, "Member");
    // Inner: x 1000 + 2*100 = 1200, y 2000 + 2*200 = 2400; outer: x 5000 + 0.5*1200.
    EXPECT_EQ(m.left(), 5600);
    EXPECT_EQ(m.top(), 2400);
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
    EXPECT_EQ(d::child(x, "off").attribute("x").as_llong(), 500);
    EXPECT_EQ(d::child(x, "off").attribute("y").as_llong(), 500);
    EXPECT_EQ(d::child(x, "ext").attribute("cx").as_llong(), 400);
    EXPECT_EQ(d::child(x, "ext").attribute("cy").as_llong(), 500);

    // All or nothing: a place the member's own space cannot hold, or a bad
    // last value, writes nothing.
    const std::string before = slide_text(q.slides()[0]);
    EXPECT_THROW(back.set_geometry(-pptx::MAX_COORDINATE, 0, 10, 10), pptx::Error);
    EXPECT_THROW(back.set_geometry(1, 2, 3, -1), pptx::Error);
    EXPECT_EQ(slide_text(q.slides()[0]), before);

    // The free-place search sees the member where it lies on the slide.
    pptx::Presentation r;
    auto s2 = blank_slide(r);
    add_xml(s2, group(30, "G", group_xfrm(914400 * 4, 914400 * 4, 914400 * 2, 914400 * 2, 0, 0, 914400, 914400),
                      sp(31, "M", "", xfrm(0, 0, 914400, 914400))));
    // On the slide: 4..6 inches both ways; its own numbers (0..1 inch) would not block (1, 1).
    auto place = pptx::occupied(s2, 1, 1);
    EXPECT_EQ(place[0].emu(), 914400);
    EXPECT_EQ(place[1].emu(), 914400);
}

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

// A slide whose main sequence animates shapes 10 and 11, which shape 10 also
// triggers as an interactive sequence, with build entries for both.
std::string timing() {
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

std::set<std::string> targets(const pptx::Slide& s) {
    std::set<std::string> out;
    auto root = s.part_->pkg->xml(s.part_->part).document_element();
    for (auto x : root.select_nodes("//*[local-name()='spTgt' or local-name()='bldP']"))
        out.insert(x.node().attribute("spid").value());
    return out;
}

TEST(Deleting, TakesTheAnimationsOfTheShapeAndOfAnEmptiedGroup) {
    TempDir tmp;
    {
        pptx::Presentation p;
        auto s = blank_slide(p);
        add_xml(s, sp(10, "Trigger", "<p:txBody><a:bodyPr/><a:p/></p:txBody>"));
        add_xml(s, group(12, "Pair", group_xfrm(0, 0, 10, 10, 0, 0, 10, 10), sp(11, "Animated") + sp(13, "Partner")));
        auto root = p.package().xml(s.part_->part).document_element();
        d::insert_fragment(root, d::child(root, "extLst"), timing());
        p.save(tmp / "anim.pptx");
    }
    pptx::Presentation p(tmp / "anim.pptx");
    auto s = p.slides()[0];
    ASSERT_EQ(targets(s), (std::set<std::string>{"10", "11"}));

    by_name(s, "Trigger").delete_shape();
    // Its effect and the sequence it triggers are gone; the other shape's effect stays.
    EXPECT_EQ(targets(s), (std::set<std::string>{"11"}));
    auto root = p.package().xml(s.part_->part).document_element();
    EXPECT_TRUE(root.select_nodes("//*[local-name()='cTn'][@nodeType='interactiveSeq']").empty());
    EXPECT_EQ(root.select_nodes("//*[local-name()='cTn'][@nodeType='clickEffect']").size(), 1u);

    // The group's last member takes the group and the rest of the timing with it.
    by_name(s, "Animated").delete_shape();
    EXPECT_EQ(pptx::list_shapes(s).size(), 1u);
    by_name(s, "Partner").delete_shape();
    EXPECT_EQ(s.shapes().size(), 0u);
    EXPECT_TRUE(targets(s).empty());
    EXPECT_FALSE(d::child(d::child(root, "timing"), "bldLst"));
    // What is left is what real decks hold without animations: a bare root.
    auto tm = root.select_node("//*[local-name()='cTn'][@nodeType='tmRoot']").node();
    ASSERT_TRUE(tm);
    EXPECT_FALSE(d::child(tm, "childTnLst"));
    p.save(tmp / "deleted.pptx");
    pptx::Presentation q(tmp / "deleted.pptx");
    EXPECT_EQ(q.slides()[0].shapes().size(), 0u);
}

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
    auto other = p.slides().add_slide(p.slide_layouts()[6]);
    (void)other;
    auto& pkg = p.package();
    auto* part = s.part_->part;
    const std::string hl = std::string(d::RT) + "hyperlink";
    std::string web = pkg.add_rel(part, hl, "https://example.org/", true);
    std::string file = pkg.add_rel(part, hl, "notes/plan.docx", true);
    std::string program = pkg.add_rel(part, hl, "file:///usr/bin/xterm", true);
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
    auto runs_shape = by_name(s, "Runs");
    for (auto& run : runs_shape.text_frame().paragraphs()[0].runs()) {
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
        std::string rid = pkg.add_rel(part, std::string(d::RT) + "image", std::string("../media/") + (c.part_name + 10));
        add_xml(s, "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id++) + "\" name=\"" + c.part_name +
                       "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"" + rid +
                       "\"/></p:blipFill><p:spPr/></p:pic>");
    }
    std::string link = pkg.add_rel(part, std::string(d::RT) + "image", "../../x/../evil/pic.png", true);
    add_xml(s, "<p:pic><p:nvPicPr><p:cNvPr id=\"40\" name=\"linked\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
               "<a:blip r:link=\"" + link + "\"/></p:blipFill><p:spPr/></p:pic>");
    for (auto& c : cases) {
        auto img = by_name(s, c.part_name).image();
        ASSERT_TRUE(img) << c.part_name;
        EXPECT_EQ(img->ext, c.ext) << c.part_name;
        EXPECT_EQ(img->blob.size(), 5u);
    }
    auto linked = by_name(s, "linked").image();
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->blob.empty());
    EXPECT_EQ(linked->ext, "");
    EXPECT_EQ(linked->content_type, "");
    EXPECT_EQ(linked->filename, "pic.png");
}

}  // namespace
