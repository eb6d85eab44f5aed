// Copying a shape's embedded sound out of the saved deck file, off the GUI
// thread, into the temp folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/mywin.h"

namespace embedded_audio {

// "ppt/slides/" + the reference, as a relative path: "/" and "\" both split,
// empty and "." segments go, ".." drops the name before it (or stays).
std::string member_name(const std::string& target_ref);

// The part of a member name after its last "/"; empty when that is no usable
// file name ("", "." or "..").
std::string file_name(const std::string& member);

// The worker's body. Reads the member for `target_ref` (none: the shape has
// no readable sound) from the zip at `deck`, writes it into `temp_folder` and
// names the file in `state` once it is written in full. Ends with pro = 101,
// also after a failure; throws nothing.
void openfile(const std::string& deck, const std::optional<std::string>& target_ref,
              const std::string& temp_folder, const std::shared_ptr<ExtractionState>& state);

}  // namespace embedded_audio
