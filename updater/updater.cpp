// Placeholder until the update checker lands.
#include "updater/updater.h"

namespace updater {
std::optional<std::string> run(const std::string&, const std::string&, int) { return std::nullopt; }
}  // namespace updater
