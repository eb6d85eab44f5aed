// Placeholder until the speech layer lands.
#include "speech/speech.h"

namespace speech {
void say(const std::string&, bool) {}
}  // namespace speech
