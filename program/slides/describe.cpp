// Placeholder until the element descriptions land.
#include "slides/describe.h"

namespace slides {
std::string slide_row_text(const pptx::Slide&, std::size_t index) {
    return "Slide " + std::to_string(index + 1);
}
std::string kinds_text(const pptx::Shape&) { return ""; }
std::string element_description(const pptx::Shape&, bool) { return ""; }
}  // namespace slides
