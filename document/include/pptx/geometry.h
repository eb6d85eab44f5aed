// Slide-level helpers shared by the screens: the flat element list and the
// free-place search for new elements.
#pragma once

#include <array>
#include <vector>

#include "pptx/pptx.h"

namespace pptx {

// Shapes in document order, every group replaced by its members, depth first.
std::vector<Shape> list_shapes(const Slide& slide);
std::vector<Shape> list_shapes(const Shape& group);

// Left and top of a place for a new box of `width` x `height` inches: the first
// candidate at (1, 1) inch whose top-left and bottom-right corners lie in no
// listed shape's box; each miss moves 2 inches right (back to 1 past 30) and down.
std::array<Length, 2> occupied(const Slide& slide, double width, double height);

}  // namespace pptx
