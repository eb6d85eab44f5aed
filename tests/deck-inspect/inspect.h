// What deck-inspect prints: a deck as the editor's two lists show it.
#pragma once

#include <string>

#include "pptx/pptx.h"

namespace deck_inspect {

// One JSON document: the slide count, and for each slide its row in the
// slides list, its layout's name and, for each entry of the element list, its
// name, both element descriptions and its place and size in EMU, and for a
// chart its type, titles, categories and series. Describing
// adds run properties to the deck, as listing it in the editor does.
//
// A failure while reading one slide or element is recorded in that entry's
// "error" and counted in the top-level "errors"; the rest is still listed.
std::string inspect(pptx::Presentation& prs);

// Runs the command line `deck-inspect DECK [--save OUT]`; returns the exit
// status. `out` gets the JSON document, `err` a one-line reason on failure
// (then `out` stays empty).
int run(int argc, const char* const* argv, std::string& out, std::string& err);

}  // namespace deck_inspect
