// The steps of start-up and exit that touch the file system: portable mode,
// the temp folder and settings.dat. Each step is best effort and never throws.
#pragma once

#include <memory>
#include <string>

namespace pptx {
class Presentation;
}

namespace startup {

// Starts opening the deck named on the command line while the toolkit starts.
void open_ahead(const std::string& path);

// The deck at `path`: the one opened ahead when it is that file (once),
// else opened now. Throws what opening throws.
std::shared_ptr<pptx::Presentation> open_presentation(const std::string& path);

// Portable mode when an entry "temp" (file or folder) exists in the working
// directory: sets portable and temppath of g. Otherwise, when temppath is the
// shared state's default, makes the folders above it.
void choose_temp_folder();

// Creates the folder's last level when it is missing; failures are ignored.
void make_temp_folder(const std::string& folder);

// settings.dat inside the temp folder of g.
std::string settings_path();

// Reads summary and volume of g from the file when it exists.
void read_settings(const std::string& path);

// Writes "True|0.5" style content, without a line end.
void write_settings(const std::string& path);

// Deletes every file of the folder (sub-folders stay, failures are skipped).
void empty_folder(const std::string& folder);

// Parses a decimal number with white space around it; false when it is no
// finite number.
bool parse_number(const std::string& text, double& out);

}  // namespace startup
