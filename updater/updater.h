// Start-up check for a newer version. Asks the endpoint named by a setting and
// only tells; never downloads or runs anything, never fails start-up.
#pragma once

#include <optional>
#include <string>

namespace updater {

// Newer version text when one is published, else nothing. VANDREL_UPDATE_URL
// or the settings file (update_url=...) names the endpoint; empty: no check.
std::optional<std::string> run(const std::string& product, const std::string& version,
                               int portable);

}  // namespace updater
