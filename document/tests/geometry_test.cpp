// The flat element list and the free-place search.
#include <gtest/gtest.h>

#include "internal.h"
#include "pptx/geometry.h"
#include "support.h"

using namespace testsupport;
using pptx::Inches;

namespace {

// Picks the layout by name, not by index, so the tests don't depend on the order of layouts in the
// default deck. ListShapes relies on the new slide holding no shapes, and checks that before
// adding its own.
pptx::Slide blank_slide(pptx::Presentation& p) {
    for (std::size_t i = 0; i < p.slide_layouts().size(); ++i)
        if (p.slide_layouts()[i].name() == "Blank") return p.slides().add_slide(p.slide_layouts()[i]);
    throw std::runtime_error("no blank layout");
}

// The name goes in twice, as the shape's name and as its text, and is not escaped, so it must be
// plain XML-safe text.
std::string sp(int id, const std::string& name) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></a:xfrm></p:spPr>"
           "<p:txBody><a:bodyPr/><a:p><a:r><a:t>" + name + "</a:t></a:r></a:p></p:txBody></p:sp>";
}
std::string pic(int id, const std::string& name) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill/><p:spPr/></p:pic>";
}
// `members` is finished markup for zero or more sibling elements, so calls nest: a grp() inside a
// grp() makes a group within a group, and "" makes an empty one.
std::string grp(int id, const std::string& name, const std::string& members) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + members + "</p:grpSp>";
}

// Writes straight into the shape tree's XML, past the public API. Successive calls must leave the
// fragments in call order, since the expected name lists depend on it.
void add_xml(pptx::Slide& s, const std::string& xml) {
    auto tree = s.shapes();
    pptx::detail::insert_fragment(tree.node_->x, {}, xml);
}

std::vector<std::string> names(const std::vector<pptx::Shape>& v) {
    std::vector<std::string> out;
    for (auto& s : v) out.push_back(s.name());
    return out;
}

TEST(ListShapes, FlattensGroupsDepthFirstAndSkipsGroupsThemselves) {
    pptx::Presentation p;
    auto s = blank_slide(p);
    EXPECT_TRUE(pptx::list_shapes(s).empty());
    add_xml(s, sp(2, "before"));
    add_xml(s, grp(3, "outer", pic(4, "picture") + grp(5, "inner", sp(6, "box a") + sp(7, "box b"))) );
    add_xml(s, grp(8, "empty", ""));
    add_xml(s, sp(9, "after"));
    EXPECT_EQ(names(pptx::list_shapes(s)), (std::vector<std::string>{"before", "picture", "box a", "box b", "after"}));
    // Direct access counts a group as one entry: "before" is 0, "outer" 1, "empty" 2 and "after"
    // 3.
    auto outer = s.shapes()[1];
    ASSERT_TRUE(outer.is_group());
    // Two direct members, the picture and "inner", against three leaves once list_shapes opens
    // "inner" as well.
    EXPECT_EQ(outer.shapes().size(), 2u);
    EXPECT_EQ(names(pptx::list_shapes(outer)), (std::vector<std::string>{"picture", "box a", "box b"}));
    EXPECT_THROW(s.shapes()[0].shapes(), pptx::Error);
    EXPECT_FALSE(outer.has_audio());
}

// The two branches hold differently named shapes, so the listed name tells which one was read.
TEST(ListShapes, ReadsTheFallbackOfAlternateContent) {
    pptx::Presentation p;
    auto s = blank_slide(p);
    add_xml(s,
            "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
            "<mc:Choice Requires=\"p14\">" + sp(2, "newer") + "</mc:Choice><mc:Fallback>" + pic(3, "older") +
                "</mc:Fallback></mc:AlternateContent>");
    EXPECT_EQ(names(pptx::list_shapes(s)), (std::vector<std::string>{"older"}));
    pptx::list_shapes(s)[0].delete_shape();  // both branches go: nothing shows the shape any more
    EXPECT_TRUE(pptx::list_shapes(s).empty());
    // An empty list alone would also result if just the fallback were deleted, so this looks for
    // the wrapper element itself. A null xml_node means that none was found.
    EXPECT_EQ(pptx::detail::descendant(s.shapes().node_->x, "AlternateContent"), pugi::xml_node());
}

struct Box {
    double l, t, w, h;
};
// All measures are in inches; `w` and `h` are the size of the box to place, not of a shape on the
// slide.
struct OccupiedCase {
    const char* what;
    std::vector<Box> shapes;
    double w, h;
    double want_l, want_t;
};

class Occupied : public ::testing::TestWithParam<OccupiedCase> {};

TEST_P(Occupied, FindsTheDocumentedPlace) {
    const auto& c = GetParam();
    pptx::Presentation p;
    auto s = blank_slide(p);
    for (auto& b : c.shapes) s.shapes().add_shape("rect", Inches(b.l), Inches(b.t), Inches(b.w), Inches(b.h));
    auto r = pptx::occupied(s, c.w, c.h);
    EXPECT_EQ(r[0].emu(), Inches(c.want_l).emu()) << c.what;
    EXPECT_EQ(r[1].emu(), Inches(c.want_t).emu()) << c.what;
}

// The expected values fit a search from (1, 1) in steps of 2 inches right and down. With the shape
// at 3 to 5, a 2x2 box has a corner on it at 1, 3 and 5, so 7 is the first free place. The 4x4 box
// encloses its shape without a corner in it, so it stays at 1. Under the 40x40 shape, top needs 20
// steps to reach 41, while left returns to 1 on step 15 and stands at 11 on step 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, Occupied,
    ::testing::Values(OccupiedCase{"empty slide", {}, 2, 2, 1, 1},
                      OccupiedCase{"one big shape", {{0, 0, 10, 7.5}}, 2, 2, 9, 9},
                      OccupiedCase{"corners touching count as hits", {{3, 3, 2, 2}}, 2, 2, 7, 7},
                      OccupiedCase{"a shape inside the new box is no hit", {{3, 3, 1, 1}}, 4, 4, 1, 1},
                      OccupiedCase{"left edge wraps after 29", {{0, 0, 40, 40}}, 2, 2, 11, 41}));

TEST(OccupiedResult, IsInWholeEmu) {
    pptx::Presentation p;
    auto s = blank_slide(p);
    auto r = pptx::occupied(s, 2, 2);
    EXPECT_EQ(r[0].emu(), 914400);
    EXPECT_EQ(r[1].emu(), 914400);
    EXPECT_DOUBLE_EQ(r[0].inches(), 1.0);
}

// Six tenths of an EMU must become 1, and its negative -1, where truncation would give 0 for both.
// 1e300 fits no integer type and has to throw instead of being converted.
TEST(InchesTest, RoundsToTheNearestEmu) {
    EXPECT_EQ(Inches(1).emu(), 914400);
    EXPECT_EQ(Inches(0.5).emu(), 457200);
    EXPECT_EQ(Inches(1.0 / 914400 * 0.6).emu(), 1);
    EXPECT_EQ(Inches(-1.0 / 914400 * 0.6).emu(), -1);
    EXPECT_EQ(pptx::Emu(457200).inches(), 0.5);
    EXPECT_THROW(Inches(1e300), pptx::Error);
}

}  // namespace
