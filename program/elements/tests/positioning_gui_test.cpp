// "Audio Positioning." from the editor: the worker plays the slide as it was
// when asked, whatever the user does to the document meanwhile, and a new
// request stops the sequence that runs before its own begins.
#include "editor_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t IN = 914400;

class PositioningRequest : public fixture::Editor {};

TEST_F(PositioningRequest, PlaysTheSlideAsItWasWhenAskedAndANewRequestStopsTheOneBefore) {
    {
        pptx::Presentation prs;
        auto s = prs.slides().add_slide(support::blank_layout(prs));
        for (auto& ph : s.placeholders()) ph.delete_shape();
        s.shapes().add_shape("rect", pptx::Emu(0), pptx::Emu(0), pptx::Emu(IN), pptx::Emu(IN))
            .set_name("North");
        s.shapes()
            .add_shape("ellipse", pptx::Emu(2 * IN), pptx::Emu(2 * IN), pptx::Emu(IN), pptx::Emu(IN))
            .set_name("South");
        prs.save(deck.string());
    }
    open(deck);
    support::clear_spoken();
    const double start = support::now();
    auto slide = g.prs->slides()[0];
    win->start_positioning(slide);
    // The user goes on: renames one shape and deletes the other.
    auto shapes = pptx::list_shapes(slide);
    shapes[0].set_name("Renamed");
    shapes[1].delete_shape();
    // The GUI thread never waits for a worker.
    EXPECT_LT(support::now() - start, 0.5);

    std::vector<std::string> lines;
    auto heard = [&](const std::string& text) {
        return guitest::pump_until(
            [&] {
                lines = support::spoken();
                return !lines.empty() && lines.back() == text;
            },
            15000);
    };
    // The first sequence plays the slide as it was: its first shape by its old name.
    ASSERT_TRUE(heard("North")) << ::testing::PrintToString(lines);
    win->start_positioning(slide);  // sees only "Renamed" now, and stops the first
    ASSERT_TRUE(heard("Finished.")) << ::testing::PrintToString(lines);
    guitest::pump(3000);  // nothing of the first comes after
    lines = support::spoken();
    const std::string intro =
        "You will now hear sounds representing positioning of the shapes on this slide. The heigher "
        "the pitch, the closer they are to the top of the screen.";
    EXPECT_EQ(lines, (std::vector<std::string>{intro, "North", intro, "Renamed", "Finished."}));
}

}  // namespace
