// The element context menu: its entries for one shape, and the rules for the
// links it follows.
#pragma once

#include <string>
#include <vector>

#include "pptx/pptx.h"

namespace element_menu {

enum class Action {
    delete_shape,
    reposition,
    link,
    text,
    jump_previous,
    jump_next,
    jump_first,
    jump_last,
    show_image,
    chart,
    play_audio,
    table,
};

// One entry as the menu offers it. The entry chosen is carried out from this,
// never from its label read back: a label may hold anything a deck's link does.
struct Entry {
    Action action;
    std::string label;    // UTF-8, as shown
    std::string address;  // the link's address, for Action::link
    bool operator==(const Entry&) const = default;
};

// The entries for `shape`, in menu order. Reading the click actions of its
// text runs gives each run without properties an empty properties element,
// so the document changes.
std::vector<Entry> entries(const pptx::Shape& shape);

// What following a link's address comes to.
struct LinkDecision {
    enum Kind { open, ask, refuse } kind;
    std::string target;  // what is opened: the address, or a file path resolved
};
// Web and mail addresses open at once; any other scheme or a file only after
// the user agrees, a relative file against the deck's folder; an empty address
// or one that could pass for an option is refused.
LinkDecision decide_link(const std::string& address, const std::string& deck_folder);

}  // namespace element_menu
