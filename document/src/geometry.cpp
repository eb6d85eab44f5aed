// The flat element list of a slide and the free-place search for new elements.
#include "pptx/geometry.h"

namespace pptx {

namespace {

void flatten(const ShapeTree& tree, std::vector<Shape>& out) {
    for (auto& s : tree.all()) {
        if (s.shape_type_number() == 6) flatten(s.shapes(), out);
        else out.push_back(s);
    }
}

}  // namespace

std::vector<Shape> list_shapes(const Slide& slide) {
    std::vector<Shape> out;
    flatten(slide.shapes(), out);
    return out;
}

std::vector<Shape> list_shapes(const Shape& group) {
    std::vector<Shape> out;
    flatten(group.shapes(), out);
    return out;
}

std::array<Length, 2> occupied(const Slide& slide, double width, double height) {
    struct Box {
        std::int64_t l, t, r, b;
    };
    // The boxes are read once per call: the slide does not change during the search,
    // and a shape reaching far down would otherwise mean one listing per 2 inches.
    std::vector<Box> boxes;
    for (auto& s : list_shapes(slide)) {
        std::int64_t l = s.left(), t = s.top();
        boxes.push_back(Box{l, t, l + s.width(), t + s.height()});
    }
    Length L = Inches(1), T = Inches(1);
    while (true) {
        std::int64_t R = Inches(L.inches() + width).emu();
        std::int64_t B = Inches(T.inches() + height).emu();
        bool hit = false;
        for (auto& b : boxes) {
            bool tl = L.emu() >= b.l && L.emu() <= b.r && T.emu() >= b.t && T.emu() <= b.b;
            bool br = R >= b.l && R <= b.r && B >= b.t && B <= b.b;
            if (tl || br) {
                hit = true;
                break;
            }
        }
        if (!hit) return {L, T};
        L = Inches(L.inches() + 2);
        if (L.inches() > 30) L = Inches(1);
        T = Inches(T.inches() + 2);
    }
}

}  // namespace pptx
