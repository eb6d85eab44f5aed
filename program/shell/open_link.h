// Opening a link or a file with the desktop's default handler.
#pragma once

#include <functional>
#include <string>

namespace links {

// Hands a web address or a file path to the desktop's default handler as one
// argument, without a shell, and returns at once. False when no handler
// could be started.
bool open_with_desktop(const std::string& target);

// What open() goes through. Tests put a recorder here; an empty function
// brings the desktop's handler back.
using Opener = std::function<bool(const std::string& target)>;
void set_opener(Opener opener);
bool open(const std::string& target);

}  // namespace links
