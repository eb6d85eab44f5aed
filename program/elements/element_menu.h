// The element context menu's entries for one shape.
#pragma once

#include <string>
#include <vector>

#include "pptx/pptx.h"

namespace element_menu {

// The labels the menu offers for `shape`, in menu order. Reading the click
// actions of its text runs gives each run without properties an empty
// properties element, so the document changes.
std::vector<std::string> entries(const pptx::Shape& shape);

}  // namespace element_menu
