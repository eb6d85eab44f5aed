// Row texts of the presentation editor's two lists. No GUI here, so that the
// test tools read a deck exactly as the lists show it.
#pragma once

#include <cstddef>
#include <string>

#include "pptx/pptx.h"

namespace slides {

// Row text of slide `index` in the slides list: its name, or "Slide <index+1>".
std::string slide_row_text(const pptx::Slide& slide, std::size_t index);

// The kind words of an element ("link, text, link" ...), trailing commas and
// blanks removed, or "nothing. Cause: It is either empty or unsupported.".
// Reads run actions through get_or_add_rPr, so it adds empty run properties.
std::string kinds_text(const pptx::Shape& shape);

// Row text of an element in the slide-elements list, in summary or full mode.
// Builds the kinds text in either mode, so it adds run properties as well.
std::string element_description(const pptx::Shape& shape, bool summary);

}  // namespace slides
