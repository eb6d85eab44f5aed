// "Audio Positioning." from the editor: the worker plays the slide as it was
// when asked, whatever the user does to the document meanwhile, and two
// requests run side by side.
#include "editor_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t IN = 914400;

class PositioningRequest : public fixture::Editor {};

TEST_F(PositioningRequest, PlaysTheSlideAsItWasWhenAskedAndRequestsOverlap) {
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
    guitest::pump(1000);
    win->start_positioning(slide);  // sees only "Renamed" now
    // The GUI thread never waits for a worker.
    EXPECT_LT(support::now() - start, 2.5);

    auto done = [](const std::vector<std::string>& l) {
        int n = 0;
        for (auto& s : l) n += s == "Finished.";
        return n == 2;
    };
    std::vector<std::string> lines;
    EXPECT_TRUE(guitest::pump_until(
        [&] {
            lines = support::spoken();
            return done(lines);
        },
        20000));
    // The first alone takes about 0.5 + 5 + 2 x 2.4 s and the second,
    // started a second later, 0.5 + 5 + 2.4 s: run one after the other they
    // would need about 19 s.
    EXPECT_LT(support::now() - start, 15.0);
    std::vector<std::string> names;
    for (auto& l : lines)
        if (l == "North" || l == "South" || l == "Renamed") names.push_back(l);
    EXPECT_EQ(names, (std::vector<std::string>{"North", "Renamed", "South"}));
}

}  // namespace
