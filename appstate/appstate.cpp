/*
 * Builds the process-wide state object with its starting values, among them a temp folder worked
 * out from the environment. The constructor runs when the library is loaded, so a variable changed
 * later does not alter temppath. Working out the path creates no folder; make_default_temp_parents
 * does that for the levels above it, deriving the path afresh.
 */
#include "appstate.h"

#include <cstdlib>
#include <filesystem>

extern "C" {
APPSTATE_API AppState vandrel_appstate{};
}

std::string default_temp_folder() {
    namespace fs = std::filesystem;
#if defined(_WIN32)
    const char* base = std::getenv("LOCALAPPDATA");
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    return (root / "Vandrel Presentation" / "temp").string();
#else
    fs::path root;
    // A variable set to nothing counts as unset, since it would give a path relative to the
    // working directory. With just HOME=/home/u the result is /home/u/.cache/vandrel-presentation.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        root = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        root = fs::path(home) / ".cache";
    else
        root = fs::temp_directory_path();
    return (root / "vandrel-presentation").string();
#endif
}

void make_default_temp_parents() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::path(default_temp_folder()).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
}

AppState::AppState()
    : version("1.0.0"),
      temppath(default_temp_folder()),
      summary(false),
      shapes{
          {"Rectangle.", "rect"},
          {"Rounded rectangle.", "roundRect"},
          {"Oval.", "ellipse"},
          {"Triangle.", "triangle"},
          {"Right triangle.", "rtTriangle"},
          {"Diamond.", "diamond"},
          {"Pentagon.", "pentagon"},
          {"Hexagon.", "hexagon"},
          {"Right arrow.", "rightArrow"},
          {"Left arrow.", "leftArrow"},
          {"Up arrow.", "upArrow"},
          {"Down arrow.", "downArrow"},
          {"Five-point star.", "star5"},
          {"Heart.", "heart"},
          {"Smiley face.", "smileyFace"},
          {"Cloud.", "cloud"},
      } {
    volume.store(0.5);
}
